// Capability negotiation: the handler of DG_CONTROL / DAT_CAPABILITY.
#ifndef K240_SESSION_CAPABILITIES_H
#define K240_SESSION_CAPABILITIES_H

#include "twain/twain.h"

// Answers MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT and MSG_QUERYSUPPORT with a
// container the application frees, and MSG_SET and MSG_RESET by changing
// the scan session. pData is the TW_CAPABILITY. The dispatch has admitted
// the message in the current state. A failure leaves the session unchanged
// and returns TWRC_FAILURE with the condition code set.
TwReturnCode HandleCapability(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                              TW_MEMREF pData);

#endif  // K240_SESSION_CAPABILITIES_H
