// DAT_IMAGEFILEXFER: the whole image scanned into the BMP file named by
// DAT_SETUPFILEXFER, each strip written at its place in the bottom-up rows.
#include <windows.h>

#include "session/acquisition.h"
#include "session/handlers.h"
#include "session/source_state.h"
#include "session/transfer_dib.h"
#include "session/transfer_job.h"

namespace {

constexpr int32_t kStripLines = 100;

// The transfer file, removed again unless the image in it is complete: a
// header claiming a whole image over missing rows would pass for one.
class OpenFile {
public:
    explicit OpenFile(const char* name)
        : name_(name),
          handle_(CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_FLAG_RANDOM_ACCESS, nullptr)) {}
    ~OpenFile() {
        if (handle_ == INVALID_HANDLE_VALUE) return;
        CloseHandle(handle_);
        if (!kept_) DeleteFileA(name_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    HANDLE get() const { return handle_; }
    void Keep() { kept_ = true; }
    bool Write(const void* data, DWORD size) {
        DWORD written = 0;
        return WriteFile(handle_, data, size, &written, nullptr) && written == size;
    }

private:
    const char* name_;
    HANDLE handle_;
    bool kept_ = false;
};

// File header, information header and colour table. Returns the bytes
// before the pixel rows, 0 when they cannot be written.
uint32_t WriteHeaders(OpenFile* file, uint32_t* fileSize) {
    const ScanSession& session = gScanSession;
    const uint32_t entries = ColourTableEntries(session.pixelType);
    const uint32_t headerAndTable = kInfoHeaderSize + entries * sizeof(RGBQUAD);
    BITMAPFILEHEADER fileHeader;
    FillFileHeader(headerAndTable, session.imageSize, &fileHeader);
    BITMAPINFOHEADER info;
    FillInfoHeader(session, &info);
    RGBQUAD table[256] = {};
    FillColourTable(session.pixelType, table);
    if (!file->Write(&fileHeader, kFileHeaderSize) || !file->Write(&info, kInfoHeaderSize) ||
        !file->Write(table, entries * sizeof(RGBQUAD))) {
        return 0;
    }
    *fileSize = fileHeader.bfSize;
    return kFileHeaderSize + headerAndTable;
}

// Pads the end of the file up to the size its header gives; the last
// row's padding may never have been written.
bool PadToSize(OpenFile* file, uint32_t fileSize) {
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file->get(), &size)) return false;
    if (size.QuadPart >= LONGLONG(fileSize)) return true;
    const DWORD missing = DWORD(LONGLONG(fileSize) - size.QuadPart);
    static const uint8_t kZeros[16] = {};
    LARGE_INTEGER end = {};
    if (!SetFilePointerEx(file->get(), end, nullptr, FILE_END)) return false;
    for (DWORD left = missing; left > 0;) {
        DWORD chunk = left < sizeof kZeros ? left : DWORD(sizeof kZeros);
        if (!file->Write(kZeros, chunk)) return false;
        left -= chunk;
    }
    return true;
}

bool ReserveStrips(StripBuffer* buffer) {
    for (int32_t lines = kStripLines; lines > 0; lines /= 2) {
        if (buffer->Reserve(lines)) return true;
    }
    return false;
}

// The job's strips into the file: TWRC_XFERDONE, TWRC_CANCEL or TWRC_FAILURE.
TwReturnCode ScanIntoFile(OpenFile* file, uint32_t pixelOffset) {
    StripBuffer buffer;
    if (!ReserveStrips(&buffer)) return Fail(TWCC_LOWMEMORY);
    BandDestination destination = DestinationForSession(BandTarget::File, DibBitCount(gScanSession));
    destination.file = file->get();
    destination.pixelOffset = pixelOffset;
    return PlaceAllStrips(&buffer, &destination, false);
}

TwReturnCode TransferIntoFile() {
    OpenFile file(gScanSession.transferFileName);
    if (file.get() == INVALID_HANDLE_VALUE) return Fail(TWCC_LOWMEMORY);
    uint32_t fileSize = 0;
    const uint32_t pixelOffset = WriteHeaders(&file, &fileSize);
    if (pixelOffset == 0) return Fail(TWCC_LOWMEMORY);

    ScanRequest request;
    if (!TheAcquisition().BuildRequest(&request)) return TWRC_FAILURE;
    TwReturnCode rc = TheAcquisition().StartJob(request);
    if (rc != TWRC_SUCCESS) return rc;
    if (!TheAcquisition().OpenProgress(request)) return TWRC_FAILURE;
    const bool rotated = gScanSession.rotation == 1 || gScanSession.rotation == 2;
    rc = JobMatchesSession(rotated) ? ScanIntoFile(&file, pixelOffset) : Fail(TWCC_OPERATIONERROR);
    if (rc == TWRC_XFERDONE && !PadToSize(&file, fileSize)) rc = Fail(TWCC_LOWMEMORY);
    TheAcquisition().CloseProgress(rc == TWRC_XFERDONE);
    if (rc == TWRC_XFERDONE) file.Keep();
    return rc;
}

}  // namespace

TwReturnCode HandleImageFileXfer(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                                 TW_MEMREF pData) {
    (void)pOrigin;
    (void)dg;
    (void)dat;
    (void)pData;
    if (msg != MSG_GET) return Fail(TWCC_BADPROTOCOL);
    if (DibBitCount(gScanSession) == 48) return Fail(TWCC_OPERATIONERROR);

    const TwReturnCode rc = TransferIntoFile();
    if (rc != TWRC_FAILURE) SetTwainState(kState7);
    const ImageEnd end = rc == TWRC_XFERDONE ? ImageEnd::Done
                         : rc == TWRC_CANCEL ? ImageEnd::Cancelled
                                             : ImageEnd::Failed;
    TheAcquisition().FinishImage(end);
    return rc;
}
