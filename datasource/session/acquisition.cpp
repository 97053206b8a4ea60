// The end of an acquisition, whatever state it is left from.
#include "session/acquisition.h"

#include "session/transfer_job.h"
#include "session/transfer_memory.h"

void EndAcquisition(AcquisitionEnd reason) {
    AbandonMemoryTransfer();
    EndTransferScanning(reason != AcquisitionEnd::BatchDone);
}
