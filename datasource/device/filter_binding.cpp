// Loading, checking and releasing the filter library.
#include "device/filter_binding.h"

#include <windows.h>

#include <string>

#include "device/library_paths.h"
#include "resources/resource.h"

namespace {

// Loaded library handle; null whenever no library is kept loaded, and tested by
// ReleaseFilterLibrary.
HMODULE gFilterLibrary;
FilterBinding gFilter;

// Entry named by text `nameId`; null when the text or the entry is missing.
FARPROC EntryByText(HMODULE library, UINT nameId)
{
    std::string name = LocalizedText(nameId);
    return name.empty() ? nullptr : GetProcAddress(library, name.c_str());
}

}  // namespace

bool LoadFilterLibrary()
{
    // A second load first drops the instance and library of an earlier one, so nothing is leaked
    // and a failed reload leaves every entry null.
    ReleaseFilterLibrary();
    HMODULE library = LoadCompanionLibrary(IDS_FILTER_LIBRARY);
    if (!library) return false;

    // Value-initialised, so an entry that is not found stays null.
    FilterBinding entries{};
    entries.create = reinterpret_cast<FgfCreateProc>(EntryByText(library, IDS_FGF_CREATE));
    entries.run = reinterpret_cast<FgfRunProc>(EntryByText(library, IDS_FGF_RUN));
    entries.release = reinterpret_cast<FgfReleaseProc>(EntryByText(library, IDS_FGF_RELEASE));
    entries.zoomAndDelBack = reinterpret_cast<FgfZoomAndDelBackProc>(EntryByText(library, IDS_FGF_ZOOM_AND_DEL_BACK));
    entries.fullToGray = reinterpret_cast<FgfFullToGrayProc>(EntryByText(library, IDS_FGF_FULL_TO_GRAY));
    // These two entries are looked up by fixed export names rather than by names from the text
    // table.
    entries.noiseReduction =
        reinterpret_cast<MonocromeNoiseReductionProc>(GetProcAddress(library, "MonocromeNoiseReduction"));
    entries.processNie = reinterpret_cast<ProcessNIEProc>(GetProcAddress(library, "ProcessNIE"));

    // processNie is not in this check, so a library without it still loads.
    bool complete = entries.create && entries.run && entries.zoomAndDelBack && entries.fullToGray &&
                    entries.release && entries.noiseReduction;
    std::string folder = ModuleFolder();
    // The short-circuit calls create only when every required entry and the folder exist; create
    // returning 0 counts as a failure.
    if (!complete || folder.empty() || entries.create(folder.c_str()) == 0) {
        FreeLibrary(library);
        return false;
    }
    // The globals are set only after creation succeeds.
    gFilterLibrary = library;
    gFilter = entries;
    return true;
}

void ReleaseFilterLibrary()
{
    if (!gFilterLibrary) return;
    // The instance is released before FreeLibrary, while the entry's code is still mapped.
    gFilter.release();
    FreeLibrary(gFilterLibrary);
    gFilterLibrary = nullptr;
    // Nulls every entry so later FilterEntries callers see the library as absent.
    gFilter = FilterBinding{};
}

const FilterBinding& FilterEntries()
{
    return gFilter;
}
