// Registry helpers of the store tests: the source's two keys, raw values
// written and read back as a hostile or careful editor would.
#ifndef K240_TESTS_SETTINGS_STORE_TEST_SUPPORT_H
#define K240_TESTS_SETTINGS_STORE_TEST_SUPPORT_H

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "settings/source_module.h"

// kFavoritesKey lies under kMainKey, so deleting the main tree also removes the favorites.
inline const char kMainKey[] = "SOFTWARE\\Veltrac\\Veltrac Orvane K240\\TwainDriver";
inline const char kFavoritesKey[] = "SOFTWARE\\Veltrac\\Veltrac Orvane K240\\TwainDriver\\UserSettings";

// The second call removes the main key itself if the tree deletion leaves it. Both results are
// ignored, so a key that is already absent is not an error.
inline void DeleteStoreKeys() {
    RegDeleteTreeA(HKEY_CURRENT_USER, kMainKey);
    RegDeleteKeyA(HKEY_CURRENT_USER, kMainKey);
}

// Any failure to open counts as absence, whether the key is missing or read access is refused.
inline bool KeyExists(const char* path) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// RegCreateKeyExA also creates missing parent keys. Type and size are passed through unchecked, so
// a test can store a value of the wrong type or length. The function returns silently when the key
// cannot be created.
inline void SetRaw(const char* path, const std::string& name, DWORD type, const void* data, DWORD size) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExA(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}

// The DWORD is stored in host byte order as four bytes.
inline void SetDwordValue(const char* path, const std::string& name, DWORD value) {
    SetRaw(path, name, REG_DWORD, &value, sizeof value);
}

// Nothing happens when the key cannot be opened. A missing value is also ignored.
inline void DeleteValue(const char* path, const std::string& name) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    RegDeleteValueA(key, name.c_str());
    RegCloseKey(key);
}

// present stays false when the key or the value is missing or the second read fails. type and
// bytes then say nothing.
struct RawValue {
    bool present = false;
    DWORD type = 0;
    std::vector<uint8_t> bytes;
};

// Reads in two steps: the first query passes no buffer and only learns the size; the second fills
// a buffer of that size.
inline RawValue GetRaw(const char* path, const std::string& name) {
    RawValue value;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return value;
    DWORD size = 0;
    if (RegQueryValueExA(key, name.c_str(), nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
        value.bytes.resize(size);
        value.present = RegQueryValueExA(key, name.c_str(), nullptr, &value.type, value.bytes.data(), &size) ==
                        ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return value;
}

// Writes little-endian without bounds checks, so at + 4 must not exceed the size. Example: -2 at 0
// gives FE FF FF FF.
inline void Put32(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(uint32_t(value) >> (8 * i));
}
// Same layout in two bytes. Example: 0x0102 at 4 gives bytes[4] = 02 and bytes[5] = 01.
inline void Put16(std::vector<uint8_t>& bytes, size_t at, int16_t value) {
    bytes[at] = uint8_t(uint16_t(value));
    bytes[at + 1] = uint8_t(uint16_t(value) >> 8);
}
// Reverses Put32. The bytes FE FF FF FF read back as -2 through the final signed cast.
inline int32_t Get32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(bytes[at + i]) << (8 * i);
    return int32_t(v);
}

// Every test starts from no stored settings, with the program standing in for
// the module (its string table holds the key paths).
class StoreTest : public ::testing::Test {
protected:
    // The keys are deleted here and again in TearDown, so a test that failed midway, or an earlier
    // run, leaves nothing for the next test.
    void SetUp() override {
        SetSourceModule(GetModuleHandleA(nullptr));
        DeleteStoreKeys();
    }
    void TearDown() override { DeleteStoreKeys(); }
};

#endif  // K240_TESTS_SETTINGS_STORE_TEST_SUPPORT_H
