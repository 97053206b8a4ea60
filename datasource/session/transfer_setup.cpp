// DAT_SETUPMEMXFER and DAT_SETUPFILEXFER.
#include "session/transfer_setup.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "device/device_link.h"
#include "session/acquisition.h"
#include "session/handlers.h"
#include "session/source_state.h"
#include "session/transfer_dib.h"
#include "settings/scan_session.h"

namespace {

constexpr uint32_t kSmallestPreferredBuffer = 60000;
constexpr uint32_t kDefaultBandBudget = 262144;

// Row size and buffer sizes follow the image as delivered; rotation 1 or 2 exchanges width and
// height first.
void SetupMemory(pTW_SETUPMEMXFER setup) {
    const ScanSession& session = gScanSession;
    uint32_t width = session.imageWidth;
    uint32_t height = session.imageLength;
    if (session.rotation == 1 || session.rotation == 2) std::swap(width, height);

    // The floor of 1 prevents division by zero below.
    const uint32_t line = std::max<uint32_t>(
        MemoryTransferRowBytes(width, session), 1);
    const uint32_t budget = DeviceBandBudget() ? DeviceBandBudget() : kDefaultBandBudget;
    // The largest whole number of rows that fits the budget. With 3000-byte rows and a budget of
    // 262144 this is 87 rows, or 261000 bytes.
    const uint32_t preferred = line * (budget / line);
    // For a small preferred size the minimum is three rows. Otherwise both minimum and preferred
    // are one row or 60000 bytes, whichever is larger; the example above gives 60000 for both.
    if (preferred <= kSmallestPreferredBuffer) {
        setup->MinBufSize = 3 * line;
        setup->Preferred = preferred;
    } else {
        setup->MinBufSize = std::max(line, kSmallestPreferredBuffer);
        setup->Preferred = setup->MinBufSize;
    }
    setup->MaxBufSize = TWON_DONTCARE32;
    // Kept for the memory transfer, which uses it as the size of its debug copy.
    TheAcquisition().memorySetup() = MemoryTransferSetup{width, height};
}

// This module's path with its extension replaced by "tmp"; empty when it
// does not fit.
void DefaultTransferFileName(char (&name)[kTransferFileNameSize]) {
    // Cleared first, so every early return leaves an empty name.
    name[0] = '\0';
    char path[MAX_PATH + 1] = {};
    DWORD length = GetModuleFileNameA(SourceModule(), path, MAX_PATH);
    // A length of MAX_PATH or more is taken as a truncated path.
    if (length == 0 || length >= MAX_PATH) return;
    char* slash = strrchr(path, '\\');
    char* dot = strrchr(path, '.');
    // A dot counts as the extension only if it comes after the last backslash. "C:\a.b\src" has
    // none, so the stem is the whole path.
    size_t stem = (dot && (!slash || dot > slash)) ? size_t(dot - path) : length;
    // The stem, ".tmp" and the terminator must all fit.
    if (stem + 4 >= sizeof name) return;
    memcpy(name, path, stem);
    memcpy(name + stem, ".tmp", 5);
}

// Copies at most 255 characters and always terminates.
void CopyFileName(char* destination, const char* source) {
    // strnlen limits the read when the source has no terminator within the field.
    size_t length = strnlen(source, kTransferFileNameSize - 1);
    memcpy(destination, source, length);
    destination[length] = '\0';
}

void FillFileSetup(pTW_SETUPFILEXFER setup, const char* name) {
    // The whole field is zeroed so no earlier bytes remain after the terminator.
    memset(setup->FileName, 0, sizeof setup->FileName);
    CopyFileName(setup->FileName, name);
    setup->Format = TWFF_BMP;
    setup->VRefNum = -1;
}

}  // namespace

uint32_t MemoryTransferRowBytes(uint32_t width, const ScanSession& session) {
    return PaddedLineBytes(width, int16_t(DibBitCount(session)));
}

TwReturnCode HandleSetupMemXfer(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                                TW_MEMREF pData) {
    (void)pOrigin;
    (void)dg;
    (void)dat;
    if (msg != MSG_GET) return Fail(TWCC_BADPROTOCOL);
    SetupMemory(static_cast<pTW_SETUPMEMXFER>(pData));
    return TWRC_SUCCESS;
}

TwReturnCode HandleSetupFileXfer(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                                 TW_MEMREF pData) {
    (void)pOrigin;
    (void)dg;
    (void)dat;
    pTW_SETUPFILEXFER setup = static_cast<pTW_SETUPFILEXFER>(pData);
    // Shared by MSG_GETDEFAULT and MSG_RESET.
    char defaultName[kTransferFileNameSize];
    switch (msg) {
        case MSG_GET:
            FillFileSetup(setup, gScanSession.transferFileName);
            return TWRC_SUCCESS;
        case MSG_GETDEFAULT:
            DefaultTransferFileName(defaultName);
            FillFileSetup(setup, defaultName);
            return TWRC_SUCCESS;
        case MSG_SET:
            // Only BMP is accepted. The stored name is the file the image-file transfer later
            // creates.
            if (setup->Format != TWFF_BMP) return Fail(TWCC_BADPROTOCOL);
            CopyFileName(gScanSession.transferFileName, setup->FileName);
            return TWRC_SUCCESS;
        case MSG_RESET:
            DefaultTransferFileName(defaultName);
            // MSG_RESET both stores the default name and reports it back.
            CopyFileName(gScanSession.transferFileName, defaultName);
            FillFileSetup(setup, defaultName);
            return TWRC_SUCCESS;
        default:
            return Fail(TWCC_BADPROTOCOL);
    }
}
