// The process-wide marks of the scan job.
#include "device/scan_job_marks.h"

namespace {
ScanJobMarks gScanJob = {0, INVALID_HANDLE_VALUE};
}

ScanJobMarks& CurrentScanJob()
{
    return gScanJob;
}

void CloseRawDump()
{
    if (gScanJob.rawDumpFile == INVALID_HANDLE_VALUE) return;
    CloseHandle(gScanJob.rawDumpFile);
    gScanJob.rawDumpFile = INVALID_HANDLE_VALUE;
}
