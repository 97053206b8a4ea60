// The source reads "Convert to sRGB" with its default scan mode when its
// dialog opens, and keeps it for the life of its load; a run without the
// dialog takes the value the last opening read.
#include "srgb_switch.h"

#include <windows.h>

namespace {

const char kMainKey[] = "SOFTWARE\\Veltrac\\Veltrac Orvane K240\\TwainDriver";
const char kSwitch[] = "Convert to sRGB";
const char kVersion[] = "RegVer";
const char kScanMode[] = "DefaultScanMode";
constexpr DWORD kSettingsVersion = 9;
constexpr DWORD kScanModeBytes = 64;

// Reads a value in two calls: the first gets its size and type, the second reads into a buffer of
// that size; false when the value is missing or either call fails.
bool ReadValue(HKEY key, const char* name, DWORD* type, std::vector<unsigned char>* data)
{
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    data->assign(size, 0);
    return RegQueryValueExA(key, name, nullptr, type, data->data(), &size) == ERROR_SUCCESS;
}

bool WriteDword(HKEY key, const char* name, DWORD value)
{
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
           ERROR_SUCCESS;
}

// Dispatches the thread's window messages for at least `ms` milliseconds, sleeping 1 ms between
// passes, so the source's dialog can be created and run while this thread waits; the unsigned
// subtraction still works when GetTickCount wraps.
void PumpFor(DWORD ms)
{
    const DWORD start = GetTickCount();
    MSG message;
    do {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(1);
    } while (GetTickCount() - start < ms);
}

}  // namespace

bool SrgbSwitch::Set(TwainClient& client, bool on, std::string& error)
{
    HKEY key = nullptr;
    // Only the first Set records the three values and whether the key existed, so Restore returns
    // to the state before any Set however many times Set runs; a missing value is recorded as
    // absent so that Restore deletes it.
    if (!saved_) {
        keyExisted_ = RegOpenKeyExA(HKEY_CURRENT_USER, kMainKey, 0, KEY_READ, &key) == ERROR_SUCCESS;
        for (const char* name : {kSwitch, kVersion, kScanMode}) {
            SavedValue value;
            value.name = name;
            DWORD type = 0;
            value.present = keyExisted_ && ReadValue(key, name, &type, &value.data);
            value.type = type;
            values_.push_back(value);
        }
        if (key)
            RegCloseKey(key);
        saved_ = true;
    }
    // Creates the key when it is missing, which is why Restore then deletes the whole tree.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kMainKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        error = "cannot open the source's settings key";
        return false;
    }
    DWORD type = 0;
    std::vector<unsigned char> data;
    bool ok = WriteDword(key, kSwitch, on ? 1 : 0);
    // A missing version is written; a version of another type, size or number ends the call with
    // an error instead of being overwritten.
    if (ok && !ReadValue(key, kVersion, &type, &data)) {
        ok = WriteDword(key, kVersion, kSettingsVersion);
    } else if (ok && (type != REG_DWORD || data.size() != sizeof(DWORD) ||
                      *reinterpret_cast<const DWORD*>(data.data()) != kSettingsVersion)) {
        // The source would delete settings of another version.
        error = "the prefix holds the source's settings of another version";
        ok = false;
    }
    // A scan mode that is missing, not binary or not exactly 64 bytes is replaced with zeros.
    if (ok && (!ReadValue(key, kScanMode, &type, &data) || type != REG_BINARY || data.size() != kScanModeBytes)) {
        // Zeros: the dialog puts every field it cannot use back to its default.
        const std::vector<unsigned char> zeros(kScanModeBytes, 0);
        ok = RegSetValueExA(key, kScanMode, 0, REG_BINARY, zeros.data(), kScanModeBytes) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
    // The switch may already be written when a later step fails; Restore puts it back.
    if (!ok) {
        if (error.empty())
            error = "cannot write the source's settings";
        return false;
    }

    if (!client.OpenSource("")) {
        error = client.LastError();
        return false;
    }
    // The dialog is shown modeless so that it opens and reads the settings; after 50 ms of message
    // pumping it is disabled, and pumped again so that the source can handle the close.
    TW_USERINTERFACE ui{TRUE, FALSE, client.Window()};
    const TW_UINT16 rc = client.Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
    if (rc == TWRC_SUCCESS) {
        PumpFor(50);
        TW_USERINTERFACE off{FALSE, FALSE, client.Window()};
        client.Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &off);
        PumpFor(50);
    } else {
        error = std::string("the source's dialog did not open: ") + ReturnCodeName(rc);
    }
    // The source is closed whether or not its dialog opened; the result says only whether it did.
    client.DisableAndClose();
    return rc == TWRC_SUCCESS;
}

void SrgbSwitch::Restore()
{
    if (!saved_)
        return;
    // Cleared first, so the destructor's call after an explicit Restore does nothing and a later
    // Set saves afresh.
    saved_ = false;
    if (!keyExisted_) {
        // The key did not exist before the first Set, so the whole tree is deleted, including
        // anything the source added under it.
        RegDeleteTreeA(HKEY_CURRENT_USER, kMainKey);
        values_.clear();
        return;
    }
    HKEY key = nullptr;
    // Each recorded value is written back with its old type and bytes, or deleted if it was
    // absent; if the key cannot be opened nothing is put back, but the record is still cleared.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kMainKey, 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
        for (const SavedValue& value : values_) {
            if (value.present)
                RegSetValueExA(key, value.name, 0, value.type, value.data.data(),
                               static_cast<DWORD>(value.data.size()));
            else
                RegDeleteValueA(key, value.name);
        }
        RegCloseKey(key);
    }
    values_.clear();
}
