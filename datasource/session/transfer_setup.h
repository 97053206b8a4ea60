// What the transfer setups remember for the transfers: the image size a
// memory transfer was set up for, and the default transfer file name.
#ifndef K240_SESSION_TRANSFER_SETUP_H
#define K240_SESSION_TRANSFER_SETUP_H

#include <cstdint>

// Width and height DAT_SETUPMEMXFER last reported (after rotation); 0, 0
// before the first setup.
struct MemoryTransferSetup {
    uint32_t width;
    uint32_t height;
};
const MemoryTransferSetup& LastMemoryTransferSetup();

struct ScanSession;

// Bytes of one delivered line of `width` pixels in a memory transfer.
uint32_t MemoryTransferRowBytes(uint32_t width, const ScanSession& session);

#endif  // K240_SESSION_TRANSFER_SETUP_H
