// The memory transfer keeps its image between calls; these let the other
// transfer code and the session end it.
#ifndef K240_SESSION_TRANSFER_MEMORY_H
#define K240_SESSION_TRANSFER_MEMORY_H

// Drops an image whose strips the application stopped asking for: closes
// the progress window, ends the scan job with the abort command and frees
// the strip buffer. Harmless when no image is in progress.
void AbandonMemoryTransfer();

// Whether an image has delivered strips and not ended yet.
bool MemoryTransferInProgress();

#endif  // K240_SESSION_TRANSFER_MEMORY_H
