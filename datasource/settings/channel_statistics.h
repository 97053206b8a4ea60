// Histograms of the preview image for the level editor.
#ifndef K240_SETTINGS_CHANNEL_STATISTICS_H
#define K240_SETTINGS_CHANNEL_STATISTICS_H

#include <windows.h>

#include "settings/scan_dialog_settings.h"

// Fills the four histograms of `settings` from `image`, a movable block with
// a 40-byte header and 24-bit rows (blue, green, red; padded to 4 bytes),
// either direction. Each bin is clipped to 2 % of the samples that reach its
// histogram. False, histograms cleared, for a block that is not such an image.
bool ComputeChannelStatistics(ScanDialogSettings* settings, HGLOBAL image);

#endif  // K240_SETTINGS_CHANNEL_STATISTICS_H
