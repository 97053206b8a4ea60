// The application side of a TWAIN session: talks to one source either through
// a source manager (TWAIN_32.DLL or another) or by loading a .ds directly.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "twain/twain.h"

class TwainClient {
public:
    TwainClient();
    ~TwainClient();
    TwainClient(const TwainClient&) = delete;
    TwainClient& operator=(const TwainClient&) = delete;

    // Loads the source manager and opens it (state 3), or loads the .ds directly.
    bool Start(const std::string& dsPath, const std::string& dsmName);
    std::vector<TW_IDENTITY> ListSources();
    bool OpenSource(const std::string& productName); // state 4
    // Sends one triplet to the open source; returns the TWRC_* code.
    TW_UINT16 Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    // The condition code of the last failure (asks DAT_STATUS).
    TW_UINT16 Condition();
    // Enables without user interface and pumps messages until the source
    // announces MSG_XFERREADY (true) or asks to close / times out (false).
    bool EnableAndWaitForTransfer(bool showProgress, int timeoutSeconds);
    void DisableAndClose();

    const TW_IDENTITY& Source() const { return source_; }
    HWND Window() const { return window_; }
    std::string LastError() const { return lastError_; }

private:
    bool PumpUntilAnnounced(int timeoutSeconds);

    HMODULE library_ = nullptr;
    DSMENTRYPROC dsmEntry_ = nullptr;
    DSENTRYPROC dsEntry_ = nullptr; // direct mode
    TW_IDENTITY app_{};
    TW_IDENTITY source_{};
    HWND window_ = nullptr;
    bool dsmOpen_ = false;
    bool sourceOpen_ = false;
    bool enabled_ = false;
    std::string lastError_;
};

const char* ReturnCodeName(TW_UINT16 rc);
const char* ConditionName(TW_UINT16 cc);
