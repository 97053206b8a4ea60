// Switching between the document glass and the feeder: each source keeps
// its own scan area and preview area.
#include "ui/dialog_messages.h"
#include "ui/page_common.h"
#include "ui/scan_pages.h"

void SelectPaperSource(ScanDialogSettings* settings, int source) {
    if (!settings) return;
    const bool fromGlass = settings->paperSource <= 0;
    (fromGlass ? settings->glassArea : settings->feederArea) = settings->area;
    (fromGlass ? settings->glassPreviewArea : settings->feederPreviewArea) = settings->previewArea;
    settings->paperSource = source;
    const bool toGlass = source <= 0;
    settings->area = toGlass ? settings->glassArea : settings->feederArea;
    settings->previewArea = toGlass ? settings->glassPreviewArea : settings->feederPreviewArea;
    // The preview sizes its scroll ranges to the new bed when it repaints.
    TellPreview(settings, UM_REPAINTPREVIEW);
    TellPreview(settings, UM_REPROCESS);
}
