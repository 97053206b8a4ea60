// The triplet handlers of the control and image dispatch tables (except the
// capability handler, declared in session/capabilities.h). Each runs after
// the dispatch has admitted its message in the current state and checked
// that pData is present; it does the content and returns a TWRC_* code.
#ifndef K240_SESSION_HANDLERS_H
#define K240_SESSION_HANDLERS_H

#include "twain/twain.h"

// Control group.
TW_UINT16 HandleIdentity(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                        TW_MEMREF pData);
TW_UINT16 HandleUserInterface(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                             TW_MEMREF pData);
TW_UINT16 HandleStatus(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                      TW_MEMREF pData);
TW_UINT16 HandlePendingXfers(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                            TW_MEMREF pData);
TW_UINT16 HandleXferGroup(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                         TW_MEMREF pData);
TW_UINT16 HandleSetupMemXfer(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                            TW_MEMREF pData);
TW_UINT16 HandleSetupFileXfer(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                             TW_MEMREF pData);

// Image group and the transfer setups.
TW_UINT16 HandleImageInfo(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                         TW_MEMREF pData);
TW_UINT16 HandleImageLayout(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                           TW_MEMREF pData);
TW_UINT16 HandleImageMemXfer(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                            TW_MEMREF pData);
TW_UINT16 HandleImageNativeXfer(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                               TW_MEMREF pData);
TW_UINT16 HandleImageFileXfer(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                             TW_MEMREF pData);
TW_UINT16 HandlePalette8(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                        TW_MEMREF pData);

#endif  // K240_SESSION_HANDLERS_H
