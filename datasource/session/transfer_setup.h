// The image size a memory transfer was set up for (the acquisition keeps the
// last one), and the row size of a memory transfer.
#ifndef K240_SESSION_TRANSFER_SETUP_H
#define K240_SESSION_TRANSFER_SETUP_H

#include <cstdint>

// Width and height a DAT_SETUPMEMXFER reported (after rotation).
struct MemoryTransferSetup {
    uint32_t width;
    uint32_t height;
};

struct ScanSession;

// Bytes of one delivered line of `width` pixels in a memory transfer.
uint32_t MemoryTransferRowBytes(uint32_t width, const ScanSession& session);

#endif  // K240_SESSION_TRANSFER_SETUP_H
