// The four process-wide switches of the scan engine and post-processing,
// kept in the main registry key of the source under HKEY_CURRENT_USER. The
// source only reads them; a missing value leaves its switch unchanged.
#ifndef K240_DEVICE_REGISTRY_SWITCHES_H
#define K240_DEVICE_REGISTRY_SWITCHES_H

#include <windows.h>

struct ScanSwitches {
    int useHardwareGrayScale;  // "UseHardwareGrayScale": grey scanned as grey by the device (1)
    int monoBitReverse;        // "MonoBitReverse": bilevel device bytes inverted (1)
    int convertToSrgb;         // "Convert to sRGB": colour translated to sRGB (1)
    int rawDataSave;           // "RawDataSave": debug dumps of raw data and bitmaps (0)
};

// The current values; the defaults until a read finds a value.
ScanSwitches& CurrentScanSwitches();

// Puts every switch back to its default.
void ResetScanSwitches();

// Read from an open main key: "UseHardwareGrayScale" and "MonoBitReverse"
// (the version check), "Convert to sRGB" and "RawDataSave" (the default scan
// mode). A value that is missing or not a REG_DWORD is skipped.
void ReadDeviceSwitches(HKEY mainKey);
void ReadOutputSwitches(HKEY mainKey);

// Opens the main key (text 1072) for reading and reads all four switches.
// Returns 1 when the key could be opened, else 0 (switches unchanged).
int LoadScanSwitches();

#endif  // K240_DEVICE_REGISTRY_SWITCHES_H
