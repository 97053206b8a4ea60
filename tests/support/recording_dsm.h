// The recording source manager: a stand-in TWAIN_32.DLL that records every
// DSM_Entry call a data source makes, answers with a chosen return code and
// can call the test back while the source is still inside its own call.
#ifndef K240_TESTS_SUPPORT_RECORDING_DSM_H
#define K240_TESTS_SUPPORT_RECORDING_DSM_H

#include <windows.h>

#include <string>
#include <vector>

#include "twain/twain.h"

struct RecordedDsmCall {
    TW_IDENTITY origin;
    TW_IDENTITY dest;
    TW_UINT32 dg;
    TW_UINT16 dat;
    TW_UINT16 msg;
    int dataWasNull;
    int hookResult;  // what the test's hook answered during the call, 0 without hook
};

typedef int(WINAPI* RecordingDsmHook)(const RecordedDsmCall* call);

// Exports of the recording DLL besides DSM_Entry.
typedef void(WINAPI* RecordingDsmResetProc)(TW_UINT16 answer);
typedef int(WINAPI* RecordingDsmCountProc)();
typedef int(WINAPI* RecordingDsmGetProc)(int index, RecordedDsmCall* call);
typedef void(WINAPI* RecordingDsmSetHookProc)(RecordingDsmHook hook);

// The test's handle on the recording DLL, loaded from "recording\TWAIN_32.DLL"
// beside the test program before the data source is loaded, so the source's
// own LoadLibrary("TWAIN_32.DLL") finds this module.
class RecordingDsm {
public:
    RecordingDsm();
    ~RecordingDsm();
    RecordingDsm(const RecordingDsm&) = delete;
    RecordingDsm& operator=(const RecordingDsm&) = delete;

    bool loaded() const { return count_ != nullptr; }
    const std::string& loadError() const { return error_; }

    // Forgets what was recorded; later calls are answered with `answer`.
    void Reset(TW_UINT16 answer = TWRC_SUCCESS) { reset_(answer); }
    std::vector<RecordedDsmCall> Calls() const;
    void SetHook(RecordingDsmHook hook) { setHook_(hook); }

private:
    HMODULE module_ = nullptr;
    RecordingDsmResetProc reset_ = nullptr;
    RecordingDsmCountProc count_ = nullptr;
    RecordingDsmGetProc get_ = nullptr;
    RecordingDsmSetHookProc setHook_ = nullptr;
    std::string error_;
};

#endif  // K240_TESTS_SUPPORT_RECORDING_DSM_H
