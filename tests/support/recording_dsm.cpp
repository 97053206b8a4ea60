// Test-side access to the recording source manager DLL.
#include "support/recording_dsm.h"

#include "support/test_paths.h"

// The DLL is loaded by full path from the recording subfolder. On failure, every entry stays null
// and loaded() is false.
RecordingDsm::RecordingDsm() {
    std::string path = ProgramFolder() + "recording\\TWAIN_32.DLL";
    module_ = LoadLibraryA(path.c_str());
    if (!module_) {
        error_ = "cannot load " + path;
        return;
    }
    reset_ = reinterpret_cast<RecordingDsmResetProc>(GetProcAddress(module_, "RecordingDsm_Reset"));
    get_ = reinterpret_cast<RecordingDsmGetProc>(GetProcAddress(module_, "RecordingDsm_Get"));
    setHook_ =
        reinterpret_cast<RecordingDsmSetHookProc>(GetProcAddress(module_, "RecordingDsm_SetHook"));
    count_ = reinterpret_cast<RecordingDsmCountProc>(GetProcAddress(module_, "RecordingDsm_Count"));
    // Clearing count_ makes loaded() false even though some entries may have been found.
    if (!reset_ || !get_ || !setHook_ || !count_) {
        error_ = path + " lacks its recording entries";
        count_ = nullptr;
    }
}

// The hook is cleared before unloading, so the DLL keeps no pointer into test code.
RecordingDsm::~RecordingDsm() {
    if (setHook_) setHook_(nullptr);
    if (module_) FreeLibrary(module_);
}

// Requires loaded(). The count is read once, then each call is fetched by index.
std::vector<RecordedDsmCall> RecordingDsm::Calls() const {
    std::vector<RecordedDsmCall> calls(static_cast<size_t>(count_()));
    for (size_t i = 0; i < calls.size(); ++i) get_(int(i), &calls[i]);
    return calls;
}
