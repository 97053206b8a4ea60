// twscan --ui: the source's own dialog chooses the settings and starts the
// scans; the pages of each Scan are saved as without the dialog.
#pragma once
#include "options.h"
#include "twain_client.h"

// Enables the source with its user interface and runs the application's
// event loop until the source asks to close (or a script step closes it).
// Returns the exit code.
int AcquireWithDialog(TwainClient& client, const ScanOptions& options);
