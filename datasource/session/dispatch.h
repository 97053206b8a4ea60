// Routing of TWAIN triplets: the handler signature shared by both dispatch
// tables, and the entry the exported DS_Entry forwards to.
#ifndef K240_SESSION_DISPATCH_H
#define K240_SESSION_DISPATCH_H

#include "twain/twain.h"

// A handler receives the whole triplet; the state admission has already been
// checked when it runs, so it only does the content and returns a TWRC_* code.
typedef TwReturnCode (*TripletHandler)(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat,
                                       TW_UINT16 msg, TW_MEMREF pData);

// Everything DS_Entry does, callable without the export.
TwReturnCode DispatchTriplet(pTW_IDENTITY pOrigin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                             TW_MEMREF pData);

#endif  // K240_SESSION_DISPATCH_H
