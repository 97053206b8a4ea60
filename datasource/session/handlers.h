// The triplet handlers of the control and image dispatch tables (except the
// capability handler, declared in session/capabilities.h). Each runs after
// the dispatch has admitted its message in the current state and checked
// that pData is present; it does the content and returns a TWRC_* code.
#ifndef K240_SESSION_HANDLERS_H
#define K240_SESSION_HANDLERS_H

#include "twain/twain.h"

// Control group.
TwReturnCode HandleIdentity(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                           TW_MEMREF pData);
TwReturnCode HandleUserInterface(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                                TW_MEMREF pData);
TwReturnCode HandleStatus(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                         TW_MEMREF pData);
TwReturnCode HandlePendingXfers(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                               TW_MEMREF pData);
TwReturnCode HandleXferGroup(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                            TW_MEMREF pData);
TwReturnCode HandleSetupMemXfer(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                               TW_MEMREF pData);
TwReturnCode HandleSetupFileXfer(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                                TW_MEMREF pData);

// Image group and the transfer setups.
TwReturnCode HandleImageInfo(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                            TW_MEMREF pData);
TwReturnCode HandleImageLayout(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                              TW_MEMREF pData);
TwReturnCode HandleImageMemXfer(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                               TW_MEMREF pData);
TwReturnCode HandleImageNativeXfer(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                                  TW_MEMREF pData);
TwReturnCode HandleImageFileXfer(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                                TW_MEMREF pData);
TwReturnCode HandlePalette8(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                           TW_MEMREF pData);

#endif  // K240_SESSION_HANDLERS_H
