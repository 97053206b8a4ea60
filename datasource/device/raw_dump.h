// The raw dump of a scan (RawDataSave on): the device's data as received,
// written to TWAIN_RAW.PBM, .PGM or .PPM beside the module. The file stays
// open from the first band until the scan is stopped (AbortScan).
#ifndef K240_DEVICE_RAW_DUMP_H
#define K240_DEVICE_RAW_DUMP_H

#include <cstddef>
#include <cstdint>

// Creates the dump for a scan in `deviceMode` with device lines of
// `deviceLineBytes` and `deviceLines` lines, and writes its header. Modes
// without a dump format write nothing. A file that cannot be created is
// skipped silently: the dump is a diagnostic.
void BeginRawDump(int16_t deviceMode, uint32_t deviceLineBytes, int32_t deviceLines);

// Appends `lines` device lines as received; colour planes are interleaved
// to red-green-blue pixels. Does nothing without an open dump.
void AppendRawDump(const uint8_t* deviceLines, int32_t lines, uint32_t deviceLineBytes, int16_t deviceMode);

// Frees the interleaving buffer.
void ReleaseRawDumpBuffer();

#endif  // K240_DEVICE_RAW_DUMP_H
