// Process-wide TWAIN state of the source: its state number, condition code,
// both identities and window handles, with the one helper a handler uses to
// fail (condition code and return code set together).
#ifndef K240_SESSION_SOURCE_STATE_H
#define K240_SESSION_SOURCE_STATE_H

#include <windows.h>

#include <cstdint>

#include "settings/source_module.h"
#include "twain/twain.h"

// TWAIN states held as the state number times 100.
constexpr int32_t kState3 = 300;  // source loaded, no application connected
constexpr int32_t kState4 = 400;  // open, capabilities negotiable
constexpr int32_t kState5 = 500;  // enabled, user interface shown
constexpr int32_t kState6 = 600;  // transfer ready
constexpr int32_t kState7 = 700;  // transferring

struct SourceState {
    TW_IDENTITY ownIdentity;
    TW_IDENTITY appIdentity;  // Id 0 while no application is connected
    int32_t state;
    TwConditionCode conditionCode;
    HWND scanDialog;      // main scan dialog, null while not shown
    HWND logoWindow;      // start-up logo window, null while not shown
    HWND parentWindow;    // the application's window handed over with MSG_ENABLEDS
};

extern SourceState gSource;

// Sets the condition code and returns TWRC_FAILURE: the one way a handler fails.
//   return Fail(TWCC_BADVALUE);
TwReturnCode Fail(TwConditionCode cc);

inline void SetConditionCode(TwConditionCode cc) { gSource.conditionCode = cc; }
inline void ClearConditionCode() { gSource.conditionCode = TWCC_SUCCESS; }
inline TwConditionCode CurrentConditionCode() { return gSource.conditionCode; }

inline int32_t TwainState() { return gSource.state; }
inline void SetTwainState(int32_t state) { gSource.state = state; }
inline bool ApplicationConnected() { return gSource.appIdentity.Id != 0; }

#endif  // K240_SESSION_SOURCE_STATE_H
