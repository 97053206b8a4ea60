// Small helpers of the registry store: the two keys of the source, values
// read only when their type and size are exactly what is expected, and
// little-endian packing of the stored records.
#ifndef K240_SETTINGS_REGISTRY_VALUES_H
#define K240_SETTINGS_REGISTRY_VALUES_H

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "settings/scan_session.h"

constexpr DWORD kRegistryVersion = 9;

// Paths of the main key and the favourites key (texts 1072 and 1074).
std::string MainKeyPath();
std::string FavoritesKeyPath();

// Opens or creates a key under HKEY_CURRENT_USER; null on failure.
HKEY OpenUserKey(const std::string& path, REGSAM access);
HKEY CreateUserKey(const std::string& path, REGSAM access);
// Deletes a key and its values; a key that does not exist counts as deleted.
bool DeleteUserKey(const std::string& path);

// A REG_DWORD value of exactly four bytes.
bool ReadDword(HKEY key, const char* name, DWORD* value);
bool WriteDword(HKEY key, const char* name, DWORD value);
// A REG_BINARY value of exactly `size` bytes into `data`; false for any
// other type or size (nothing past what was read is ever looked at).
bool ReadBinaryExact(HKEY key, const char* name, void* data, DWORD size);
// A REG_BINARY value of any size up to `limit` bytes.
bool ReadBinary(HKEY key, const char* name, DWORD limit, std::vector<uint8_t>* data);
bool WriteBinary(HKEY key, const char* name, const void* data, DWORD size);

// "name" followed by the slot in two digits ("UserSet03").
std::string SlotValueName(const char* name, int slot);

// Little-endian fields of a stored record.
void PutI16(uint8_t* at, int16_t value);
void PutI32(uint8_t* at, int32_t value);
void PutF64(uint8_t* at, double value);
void PutRect(uint8_t* at, const AreaRect& rect);
int16_t GetI16(const uint8_t* at);
int32_t GetI32(const uint8_t* at);
double GetF64(const uint8_t* at);
AreaRect GetRect(const uint8_t* at);

#endif  // K240_SETTINGS_REGISTRY_VALUES_H
