// The scan switches and their reading from the registry.
#include "device/registry_switches.h"

#include <string>

#include "device/library_paths.h"
#include "resources/resource.h"

namespace {

// In field order: hardware grey, bit reverse and sRGB on; raw dumps off.
constexpr ScanSwitches kDefaultSwitches = {1, 1, 1, 0};

ScanSwitches gSwitches = kDefaultSwitches;

void ReadSwitch(HKEY key, const char* name, int* value)
{
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    // A missing value, or one longer than four bytes (the query then fails), leaves the switch
    // unchanged.
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS) return;
    if (type != REG_DWORD || size != sizeof data) return;
    *value = data != 0 ? 1 : 0;
}

}  // namespace

ScanSwitches& CurrentScanSwitches()
{
    // A reference, so callers can change the switches directly.
    return gSwitches;
}

void ResetScanSwitches()
{
    // Used to drop the values of an earlier read before reading again.
    gSwitches = kDefaultSwitches;
}

void ReadDeviceSwitches(HKEY mainKey)
{
    // Each switch is read alone; a missing one keeps its current value.
    ReadSwitch(mainKey, "UseHardwareGrayScale", &gSwitches.useHardwareGrayScale);
    ReadSwitch(mainKey, "MonoBitReverse", &gSwitches.monoBitReverse);
}

void ReadOutputSwitches(HKEY mainKey)
{
    ReadSwitch(mainKey, "Convert to sRGB", &gSwitches.convertToSrgb);
    ReadSwitch(mainKey, "RawDataSave", &gSwitches.rawDataSave);
}

int LoadScanSwitches()
{
    std::string path = LocalizedText(IDS_REGISTRY_MAIN_KEY);
    HKEY key = nullptr;
    // The key path comes from the text table; an empty path or a failed open returns 0 with
    // nothing read.
    if (path.empty() || RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    ReadDeviceSwitches(key);
    ReadOutputSwitches(key);
    // Closed only after both groups are read.
    RegCloseKey(key);
    return 1;
}
