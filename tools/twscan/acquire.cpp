// Acquisition: capability settings, then native, memory or file transfers page after page.
#include "acquire.h"

#include <cstdio>
#include <cstring>

#include "capability_text.h"
#include "image_files.h"

namespace {

// TWRC_CHECKSTATUS, a value the source accepted but changed, counts as success. Any other code is
// printed with the source's condition code and yields false.
bool Report(TwainClient& client, const char* what, TW_UINT16 rc)
{
    if (rc == TWRC_SUCCESS || rc == TWRC_CHECKSTATUS)
        return true;
    TW_UINT16 cc = client.Condition();
    std::fprintf(stderr, "twscan: %s failed: %s, condition %s (%u)\n", what, ReturnCodeName(rc), ConditionName(cc), cc);
    return false;
}

// The fraction is in 1/65536 units. For example, Whole 300 and Frac 32768 give 300.5.
double Fix32(const TW_FIX32& f) { return f.Whole + f.Frac / 65536.0; }

// Copies the four bytes Fix32Bits packs straight into the structure, so both must use the same
// layout.
TW_FIX32 ToFix32(double v)
{
    TW_UINT32 bits = Fix32Bits(v);
    TW_FIX32 f;
    std::memcpy(&f, &bits, 4);
    return f;
}

enum class Outcome { Done, Cancelled, Failed };

// A cancel the user asked for comes without a condition; one with a condition
// is the source refusing the page (a scan too large for it, a job that could
// not start), reported as the failure it is.
Outcome CancelOrRefusal(TwainClient& client, const char* what)
{
    TW_UINT16 cc = client.Condition();
    if (cc == TWCC_SUCCESS)
        return Outcome::Cancelled;
    std::fprintf(stderr, "twscan: %s failed: %s, condition %s (%u)\n", what, ReturnCodeName(TWRC_CANCEL),
                 ConditionName(cc), cc);
    return Outcome::Failed;
}

// A completed native transfer returns TWRC_XFERDONE and a DIB handle that the application frees
// here on every path. TWRC_SUCCESS is not a finished transfer, so it is reported as a failure.
Outcome NativeTransfer(TwainClient& client, Image& image)
{
    TW_HANDLE dib = nullptr;
    TW_UINT16 rc = client.Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib);
    if (rc == TWRC_CANCEL)
        return CancelOrRefusal(client, "native transfer");
    if (rc != TWRC_XFERDONE) {
        Report(client, "native transfer", rc == TWRC_SUCCESS ? TW_UINT16(TWRC_FAILURE) : rc);
        if (dib)
            GlobalFree(dib);
        return Outcome::Failed;
    }
    std::string error;
    const void* p = GlobalLock(dib);
    // The DIB is parsed while locked, then unlocked and freed whether or not parsing succeeded.
    bool ok = p && ImageFromDib(p, GlobalSize(dib), image, error);
    GlobalUnlock(dib);
    GlobalFree(dib);
    if (!ok)
        std::fprintf(stderr, "twscan: the source delivered a bad image: %s\n", error.c_str());
    return ok ? Outcome::Done : Outcome::Failed;
}

// Reads the image info and the buffer limits, then asks for strips until the source says the
// transfer is done.
Outcome MemoryTransfer(TwainClient& client, Image& image)
{
    TW_IMAGEINFO info{};
    if (!Report(client, "DAT_IMAGEINFO", client.Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info)))
        return Outcome::Failed;
    TW_SETUPMEMXFER setup{};
    if (!Report(client, "DAT_SETUPMEMXFER", client.Call(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup)))
        return Outcome::Failed;
    if (info.ImageWidth <= 0 || info.BitsPerPixel <= 0) {
        std::fprintf(stderr, "twscan: the source reports an empty image (%dx%d)\n", static_cast<int>(info.ImageWidth),
                     static_cast<int>(info.ImageLength));
        return Outcome::Failed;
    }
    image.width = info.ImageWidth;
    // A length of 0 or below means unknown, so the height starts at 0 and grows with the strips.
    image.height = info.ImageLength > 0 ? info.ImageLength : 0;
    image.bitsPerPixel = info.BitsPerPixel;
    image.bgr = false;
    // Rows are stored unpadded. For example, 2550 pixels at 1 bit take (2550 + 7) / 8 = 320 bytes.
    image.stride = (static_cast<size_t>(image.width) * image.bitsPerPixel + 7) / 8;
    image.dpiX = Fix32(info.XResolution);
    image.dpiY = Fix32(info.YResolution);
    // Rows are kept as strips arrive: the announced size is only a claim, and
    // a source may refuse the page before its first strip.
    TW_UINT32 bufferSize = setup.Preferred ? setup.Preferred : setup.MaxBufSize;
    // Takes the preferred size, else the maximum, never below the minimum, and 65536 bytes if all
    // three are 0.
    if (bufferSize < setup.MinBufSize)
        bufferSize = setup.MinBufSize;
    std::vector<uint8_t> buffer(bufferSize ? bufferSize : 65536);
    for (;;) {
        TW_IMAGEMEMXFER strip{};
        // Fields marked don't-care are filled in by the source. The application owns the buffer
        // and passes it as a plain pointer.
        strip.Compression = TWON_DONTCARE16;
        strip.BytesPerRow = strip.Columns = strip.Rows = strip.XOffset = strip.YOffset = strip.BytesWritten =
            TWON_DONTCARE32;
        strip.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
        strip.Memory.Length = static_cast<TW_UINT32>(buffer.size());
        strip.Memory.TheMem = buffer.data();
        TW_UINT16 rc = client.Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip);
        if (rc == TWRC_CANCEL)
            return CancelOrRefusal(client, "memory transfer");
        if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) {
            Report(client, "memory transfer", rc);
            return Outcome::Failed;
        }
        // Strips without rows are skipped. Each row lands at its YOffset, and image.height grows
        // to cover the furthest row seen.
        if (strip.Rows && strip.BytesPerRow) {
            size_t end = static_cast<size_t>(strip.YOffset) + strip.Rows;
            if (end > static_cast<size_t>(image.height)) // a source that did not know the length
                image.height = static_cast<int>(end);
            if (image.rows.size() < image.stride * end)
                image.rows.resize(image.stride * end);
            // Stops at the first row the buffer cannot fully hold. Each row copy is cut to the
            // stride, so a shorter source row leaves the rest of that row zero.
            for (TW_UINT32 r = 0; r < strip.Rows && (r + 1) * static_cast<size_t>(strip.BytesPerRow) <= buffer.size(); ++r)
                std::memcpy(image.rows.data() + (strip.YOffset + r) * image.stride, buffer.data() + r * strip.BytesPerRow,
                            std::min<size_t>(image.stride, strip.BytesPerRow));
        }
        if (rc == TWRC_XFERDONE)
            return Outcome::Done;
    }
}

// Only a target ending in .bmp is written straight by the source. Any other target gets a BMP at
// target + ".tmp.bmp", which is read into image and deleted.
Outcome FileTransfer(TwainClient& client, const std::string& target, Image& image, bool& written)
{
    char full[MAX_PATH];
    std::string bmp = target;
    bool direct = bmp.size() > 4 && _stricmp(bmp.c_str() + bmp.size() - 4, ".bmp") == 0;
    if (!direct)
        bmp += ".tmp.bmp";
    GetFullPathNameA(bmp.c_str(), MAX_PATH, full, nullptr);
    TW_SETUPFILEXFER setup{};
    // snprintf cuts the path to fit the fixed FileName field.
    std::snprintf(setup.FileName, sizeof setup.FileName, "%s", full);
    setup.Format = TWFF_BMP;
    if (!Report(client, "DAT_SETUPFILEXFER", client.Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup)))
        return Outcome::Failed;
    TW_UINT16 rc = client.Call(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr);
    if (rc != TWRC_XFERDONE) {
        Outcome outcome = Outcome::Failed;
        if (rc == TWRC_CANCEL)
            outcome = CancelOrRefusal(client, "file transfer");
        else
            Report(client, "file transfer", rc == TWRC_SUCCESS ? TW_UINT16(TWRC_FAILURE) : rc);
        DeleteFileA(full); // whatever the source began is no page
        return outcome;
    }
    // written tells TransferPages the page file exists already and must not be written again.
    if (direct) {
        written = true;
        return Outcome::Done;
    }
    // Another format was asked for: read the source's BMP back and convert it.
    HANDLE f = CreateFileA(full, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    std::vector<uint8_t> bytes;
    if (f != INVALID_HANDLE_VALUE) {
        bytes.resize(GetFileSize(f, nullptr));
        DWORD got = 0;
        if (!ReadFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) || got != bytes.size())
            bytes.clear();
        CloseHandle(f);
    }
    DeleteFileA(full);
    std::string error;
    // The DIB begins after the BITMAPFILEHEADER, so a file no longer than that header has no
    // image.
    if (bytes.size() <= sizeof(BITMAPFILEHEADER) ||
        !ImageFromDib(bytes.data() + sizeof(BITMAPFILEHEADER), bytes.size() - sizeof(BITMAPFILEHEADER), image, error)) {
        std::fprintf(stderr, "twscan: the source's file %s cannot be read back: %s\n", full, error.c_str());
        return Outcome::Failed;
    }
    return Outcome::Done;
}

} // namespace

// Sets each wanted capability in table order and stops at the first refusal. Units come first, so
// the resolutions and the area that follow are taken in inches.
bool NegotiateSettings(TwainClient& client, const ScanOptions& o)
{
    struct Setting {
        bool wanted;
        TW_UINT16 cap;
        TW_UINT16 type;
        TW_UINT32 value;
    };
    const TW_UINT16 mech = o.mech == XferMech::Native ? TWSX_NATIVE : o.mech == XferMech::Memory ? TWSX_MEMORY : TWSX_FILE;
    const Setting settings[] = {
        // Resolutions and the area are given in inches.
        {o.dpi > 0 || o.haveArea, ICAP_UNITS, TWTY_UINT16, 0 /* TWUN_INCHES */},
        {true, ICAP_XFERMECH, TWTY_UINT16, mech},
        {o.feeder >= 0, CAP_FEEDERENABLED, TWTY_BOOL, static_cast<TW_UINT32>(o.feeder > 0)},
        {o.pixelType >= 0, ICAP_PIXELTYPE, TWTY_UINT16, static_cast<TW_UINT32>(o.pixelType)},
        {o.bitDepthReduction >= 0, ICAP_BITDEPTHREDUCTION, TWTY_UINT16, static_cast<TW_UINT32>(o.bitDepthReduction)},
        {o.bitDepth > 0, ICAP_BITDEPTH, TWTY_UINT16, static_cast<TW_UINT32>(o.bitDepth)},
        {o.dpi > 0, ICAP_XRESOLUTION, TWTY_FIX32, Fix32Bits(o.dpi)},
        {o.dpi > 0, ICAP_YRESOLUTION, TWTY_FIX32, Fix32Bits(o.dpi)},
        {o.scalePercent > 0, ICAP_XSCALING, TWTY_FIX32, Fix32Bits(o.scalePercent / 100.0)},
        {o.scalePercent > 0, ICAP_YSCALING, TWTY_FIX32, Fix32Bits(o.scalePercent / 100.0)},
        {o.count > 0, CAP_XFERCOUNT, TWTY_INT16, static_cast<TW_UINT32>(o.count)},
        {true, CAP_INDICATORS, TWTY_BOOL, static_cast<TW_UINT32>(o.progress)},
    };
    // Capabilities the table has no name for are reported as "MSG_SET".
    for (const Setting& s : settings) {
        if (!s.wanted)
            continue;
        const char* name = CapabilityName(s.cap);
        if (!Report(client, name ? name : "MSG_SET", SetOneValue(client, s.cap, s.type, s.value)))
            return false;
    }
    if (o.haveArea) {
        // The area is given as left, top, right, bottom, converted to fixed point.
        TW_IMAGELAYOUT layout{};
        layout.Frame.Left = ToFix32(o.area[0]);
        layout.Frame.Top = ToFix32(o.area[1]);
        layout.Frame.Right = ToFix32(o.area[2]);
        layout.Frame.Bottom = ToFix32(o.area[3]);
        if (!Report(client, "DAT_IMAGELAYOUT MSG_SET", client.Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout)))
            return false;
    }
    return true;
}

// Returns 1 if the source cannot be enabled or no transfer becomes ready in time. Otherwise the
// pages are numbered from 1.
int AcquirePages(TwainClient& client, const ScanOptions& o)
{
    if (!client.EnableAndWaitForTransfer(o.progress, o.timeoutSeconds)) {
        std::fprintf(stderr, "twscan: %s\n", client.LastError().c_str());
        return 1;
    }
    int page = 0;
    return TransferPages(client, o, page);
}

// Transfers one page per loop and keeps going while pages succeed and the source reports more
// pending. It returns 0 when done, 1 on failure and 3 on cancel, and leaves page at the last page
// tried.
int TransferPages(TwainClient& client, const ScanOptions& o, int& page)
{
    for (;;) {
        ++page;
        std::string path = PageFileName(o.outPattern, page);
        Image image;
        bool written = false;
        Outcome outcome = o.mech == XferMech::Native   ? NativeTransfer(client, image)
                          : o.mech == XferMech::Memory ? MemoryTransfer(client, image)
                                                       : FileTransfer(client, path, image, written);
        if (outcome == Outcome::Done && !written) {
            image.rows.resize(image.stride * image.height); // rows the source never sent stay 0
            std::string error;
            if (!WriteImage(image, path, error)) {
                std::fprintf(stderr, "twscan: %s\n", error.c_str());
                outcome = Outcome::Failed;
            }
        }
        TW_PENDINGXFERS pending{};
        // Every transfer, even a failed one, is ended here, and the count returned says whether
        // another page waits.
        TW_UINT16 rc = client.Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
        if (outcome == Outcome::Done) {
            if (written)
                std::printf("page %d: %s (written by the source)\n", page, path.c_str());
            else
                std::printf("page %d: %dx%d, %d bits per pixel, %g dpi -> %s\n", page, image.width, image.height,
                            image.bitsPerPixel, image.dpiX, path.c_str());
            std::fflush(stdout);
        }
        if (outcome != Outcome::Done || rc != TWRC_SUCCESS || pending.Count == 0) {
            // Pages still pending after a stop are discarded with MSG_RESET.
            if (rc == TWRC_SUCCESS && pending.Count != 0)
                client.Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
            if (outcome == Outcome::Cancelled) {
                std::fprintf(stderr, "twscan: page %d cancelled\n", page);
                return 3;
            }
            return outcome == Outcome::Failed ? 1 : 0;
        }
    }
}
