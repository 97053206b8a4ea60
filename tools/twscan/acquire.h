// Negotiating the scan settings and receiving the pages.
#pragma once
#include "options.h"
#include "twain_client.h"

// MSG_SETs for every option the user gave; prints and returns false on the first refusal.
bool NegotiateSettings(TwainClient& client, const ScanOptions& options);
// Enables the source and transfers pages until none is pending; returns the exit code.
int AcquirePages(TwainClient& client, const ScanOptions& options);
// Transfers the announced pages until none is pending, numbering them from
// `page` + 1 (updated); returns the exit code.
int TransferPages(TwainClient& client, const ScanOptions& options, int& page);
