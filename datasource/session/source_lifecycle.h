// Load and unload of the data source module: what the library entry point
// does at process attach and detach.
#ifndef K240_SESSION_SOURCE_LIFECYCLE_H
#define K240_SESSION_SOURCE_LIFECYCLE_H

#include <windows.h>

// Records the module, fills the fixed identity, sets up the localised texts
// and binds the filter library. Returns false when the load must fail.
bool AttachSource(HINSTANCE module);

// Releases everything the source holds, also when the application never
// closed it. `processEnding`: the process is exiting, so only what the
// system does not reclaim by itself is touched.
void DetachSource(bool processEnding);

#endif  // K240_SESSION_SOURCE_LIFECYCLE_H
