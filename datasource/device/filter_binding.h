// Binding of the filter library (FilterLib.dll beside the module): loaded and
// initialised when the data source is loaded, released when it is unloaded.
// Without it the device link refuses to open.
#ifndef K240_DEVICE_FILTER_BINDING_H
#define K240_DEVICE_FILTER_BINDING_H

#include "records/filter_library.h"

// The library's entries; all null while it is not loaded.
struct FilterBinding {
    FgfCreateProc create;
    FgfRunProc run;
    FgfReleaseProc release;
    FgfZoomAndDelBackProc zoomAndDelBack;
    FgfFullToGrayProc fullToGray;
    MonocromeNoiseReductionProc noiseReduction;  // looked up, never called
    ProcessNIEProc processNie;                   // looked up, never called; may be missing
};

// Loads the library from the module's folder, looks up its entries and
// creates its instance with the module's folder. The library stays loaded
// only when every required entry is there and the creation succeeds.
// Returns true when it is loaded; a failure leaves everything null.
bool LoadFilterLibrary();

// Releases the instance and unloads the library; harmless when not loaded.
void ReleaseFilterLibrary();

// The current entries (all null when the library is not loaded).
const FilterBinding& FilterEntries();

#endif  // K240_DEVICE_FILTER_BINDING_H
