// Registry access and record packing shared by the default scan mode and the
// favourites.
#include "settings/registry_values.h"

#include <cstdio>
#include <cstring>

#include "device/library_paths.h"
#include "resources/resource.h"

// The path is a localised text; when it is empty, OpenUserKey, CreateUserKey and DeleteUserKey
// refuse it instead of acting on HKEY_CURRENT_USER itself.
std::string MainKeyPath() { return LocalizedText(IDS_REGISTRY_MAIN_KEY); }

std::string FavoritesKeyPath() { return LocalizedText(IDS_REGISTRY_FAVORITES_KEY); }

HKEY OpenUserKey(const std::string& path, REGSAM access) {
    HKEY key = nullptr;
    if (path.empty() || RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, access, &key) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

// An existing key is opened rather than replaced; the caller owns the returned handle and closes
// it.
HKEY CreateUserKey(const std::string& path, REGSAM access) {
    HKEY key = nullptr;
    if (path.empty() || RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                        access, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

bool DeleteUserKey(const std::string& path) {
    if (path.empty()) return false;
    LONG result = RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str());
    // A missing key counts as deleted, so deleting twice still succeeds.
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

bool ReadDword(HKEY key, const char* name, DWORD* value) {
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    // A value longer than four bytes fails here because the buffer is too small; a shorter one
    // fails the size test below.
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS)
        return false;
    if (type != REG_DWORD || size != sizeof data) return false;
    *value = data;
    return true;
}

bool WriteDword(HKEY key, const char* name, DWORD value) {
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
           ERROR_SUCCESS;
}

// Passing `size` as the limit refuses a longer value before any buffer is allocated, and the
// equality test refuses a shorter one.
bool ReadBinaryExact(HKEY key, const char* name, void* data, DWORD size) {
    std::vector<uint8_t> bytes;
    if (!ReadBinary(key, name, size, &bytes) || bytes.size() != size) return false;
    memcpy(data, bytes.data(), size);
    return true;
}

bool ReadBinary(HKEY key, const char* name, DWORD limit, std::vector<uint8_t>* data) {
    DWORD type = 0;
    DWORD size = 0;
    // The first call asks only for type and size, so an oversized value is refused before
    // allocating.
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    if (type != REG_BINARY || size > limit) return false;
    data->assign(size, 0);
    if (size == 0) return true;
    // The value may change between the two calls: only what the second read
    // reports is kept.
    DWORD read = size;
    if (RegQueryValueExA(key, name, nullptr, &type, data->data(), &read) != ERROR_SUCCESS) return false;
    // If the value grew between the calls, the query itself fails for lack of room.
    if (type != REG_BINARY || read > size) return false;
    data->resize(read);
    return true;
}

bool WriteBinary(HKEY key, const char* name, const void* data, DWORD size) {
    return RegSetValueExA(key, name, 0, REG_BINARY, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

std::string SlotValueName(const char* name, int slot) {
    char text[64];
    // Slot 3 gives "03". A slot of 100 or more gets three digits, and a name too long for the
    // 64-byte buffer is cut.
    snprintf(text, sizeof text, "%s%02d", name, slot);
    return text;
}

// The value is written byte by byte, so the layout is little-endian on any host and needs no
// alignment. For example, -2 becomes FE FF.
void PutI16(uint8_t* at, int16_t value) {
    uint16_t v = uint16_t(value);
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}

void PutI32(uint8_t* at, int32_t value) {
    uint32_t v = uint32_t(value);
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}

// The double's bit pattern is stored as a little-endian 64-bit integer.
void PutF64(uint8_t* at, double value) {
    uint64_t v = 0;
    memcpy(&v, &value, sizeof v);
    for (int i = 0; i < 8; ++i) at[i] = uint8_t(v >> (8 * i));
}

// The rectangle takes sixteen bytes: left, top, right and bottom at offsets 0, 4, 8 and 12, as
// GetRect reads them.
void PutRect(uint8_t* at, const AreaRect& rect) {
    PutI32(at, rect.left);
    PutI32(at + 4, rect.top);
    PutI32(at + 8, rect.right);
    PutI32(at + 12, rect.bottom);
}

// This reverses PutI16: FE FF gives 0xFFFE, which converts back to -2.
int16_t GetI16(const uint8_t* at) { return int16_t(uint16_t(at[0] | (at[1] << 8))); }

int32_t GetI32(const uint8_t* at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(at[i]) << (8 * i);
    return int32_t(v);
}

double GetF64(const uint8_t* at) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t(at[i]) << (8 * i);
    double value;
    memcpy(&value, &v, sizeof value);
    return value;
}

AreaRect GetRect(const uint8_t* at) { return {GetI32(at), GetI32(at + 4), GetI32(at + 8), GetI32(at + 12)}; }
