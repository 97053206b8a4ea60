// Marks of the running scan job that outlive one band: whether the next band
// is the job's first, and the raw dump file open while RawDataSave is on.
// The device link resets them when a scan is given up.
#ifndef K240_DEVICE_SCAN_JOB_MARKS_H
#define K240_DEVICE_SCAN_JOB_MARKS_H

#include <windows.h>

struct ScanJobMarks {
    int firstBand;        // 1 from the start of a job until its first band is read
    HANDLE rawDumpFile;   // INVALID_HANDLE_VALUE while no dump is written
};

ScanJobMarks& CurrentScanJob();

// Closes the raw dump file when one is open.
void CloseRawDump();

#endif  // K240_DEVICE_SCAN_JOB_MARKS_H
