// The recording source manager DLL (TWAIN_32.DLL in the tests' "recording"
// folder): DSM_Entry records each call and answers with the chosen code.
#include <vector>

#include "support/recording_dsm.h"

namespace {

// This state belongs to the loaded module and is shared by every DSM_Entry call.
std::vector<RecordedDsmCall> gCalls;
TW_UINT16 gAnswer = TWRC_SUCCESS;
RecordingDsmHook gHook = nullptr;

}  // namespace

// Missing identities are recorded as zeros. Only whether pData was null is kept, never its
// contents.
extern "C" TW_UINT16 WINAPI DSM_Entry(pTW_IDENTITY pOrigin, pTW_IDENTITY pDest, TW_UINT32 DG,
                                      TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData) {
    RecordedDsmCall call = {};
    if (pOrigin) call.origin = *pOrigin;
    if (pDest) call.dest = *pDest;
    call.dg = DG;
    call.dat = DAT;
    call.msg = MSG;
    call.dataWasNull = pData == nullptr;
    // The hook runs before this call is stored, so while it runs only earlier calls can be read
    // back.
    if (gHook) call.hookResult = gHook(&call);
    gCalls.push_back(call);
    return gAnswer;
}

// The hook is kept, and the new answer applies to later calls.
extern "C" void WINAPI RecordingDsm_Reset(TW_UINT16 answer) {
    gCalls.clear();
    gAnswer = answer;
}

extern "C" int WINAPI RecordingDsm_Count() { return int(gCalls.size()); }

// Returns 0 for an index out of range or a null buffer, leaving *call untouched.
extern "C" int WINAPI RecordingDsm_Get(int index, RecordedDsmCall* call) {
    if (index < 0 || size_t(index) >= gCalls.size() || !call) return 0;
    *call = gCalls[size_t(index)];
    return 1;
}

extern "C" void WINAPI RecordingDsm_SetHook(RecordingDsmHook hook) { gHook = hook; }
