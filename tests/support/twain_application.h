// A TWAIN application for tests: loads a data source module, drives its
// DS_Entry under one application identity and reads the condition code of
// every call, as an application behind a source manager would.
#ifndef K240_TESTS_SUPPORT_TWAIN_APPLICATION_H
#define K240_TESTS_SUPPORT_TWAIN_APPLICATION_H

#include <windows.h>

#include <ostream>
#include <string>

#include "twain/twain.h"

// Return code and condition code of one call, compared together.
struct Outcome {
    TW_UINT16 rc;
    TW_UINT16 cc;
    bool operator==(const Outcome& other) const { return rc == other.rc && cc == other.cc; }
    bool operator!=(const Outcome& other) const { return !(*this == other); }
};
std::ostream& operator<<(std::ostream& out, const Outcome& outcome);

constexpr Outcome kSuccess{TWRC_SUCCESS, TWCC_SUCCESS};
inline Outcome Failure(TW_UINT16 cc) { return Outcome{TWRC_FAILURE, cc}; }

// The Id a source manager assigned to the source at open.
constexpr TW_UINT32 kSourceId = 77;

class TwainApplication {
public:
    // Loads the module at `path` (the built source by default); `appId` is
    // this application's identity Id.
    explicit TwainApplication(const std::string& path = "", TW_UINT32 appId = 1);
    ~TwainApplication();
    TwainApplication(const TwainApplication&) = delete;
    TwainApplication& operator=(const TwainApplication&) = delete;

    bool loaded() const { return entry_ != nullptr; }
    const std::string& loadError() const { return error_; }
    HMODULE module() const { return module_; }
    void Unload();

    // DS_Entry as this application.
    TW_UINT16 Raw(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    // DS_Entry with any origin (another application, none).
    TW_UINT16 RawFrom(pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                      TW_MEMREF data);
    // DAT_STATUS MSG_GET as this application: the condition code.
    TW_UINT16 Status();
    // Raw followed by Status.
    Outcome Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);

    TW_IDENTITY QueryIdentity();  // DAT_IDENTITY MSG_GET (no source manager Id yet)
    Outcome Open();               // MSG_OPENDS with the identity and kSourceId
    Outcome Close();
    Outcome EnableWithoutUi();
    Outcome Disable();
    Outcome PendingTransfers(TW_UINT16 msg, TW_UINT16* count = nullptr);
    // MSG_PROCESSEVENT for `message`: return code and TWMessage.
    TW_UINT16 ProcessEvent(MSG* message, TW_UINT16* twMessage);

    TW_IDENTITY& identity() { return app_; }

private:
    HMODULE module_ = nullptr;
    DSENTRYPROC entry_ = nullptr;
    TW_IDENTITY app_{};
    std::string error_;
};

#endif  // K240_TESTS_SUPPORT_TWAIN_APPLICATION_H
