// Driving the data source page by page: negotiation (twscan's), the three
// transfers with their own timing, the memcpy floor and the simulator's
// configuration for a run.
#include "page_runs.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "acquire.h"
#include "median.h"
#include "options.h"
#include "simulator_config.h"

namespace {

// A wall-clock timer on the performance counter, started at construction; ElapsedMs may be read
// any number of times.
class Stopwatch {
public:
    Stopwatch() { QueryPerformanceCounter(&start_); }
    double ElapsedMs() const
    {
        LARGE_INTEGER now, frequency;
        QueryPerformanceCounter(&now);
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(now.QuadPart - start_.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
    }

private:
    LARGE_INTEGER start_;
};

// The floors: copying the delivered bytes once more, into memory that has
// already been touched (only the copy is timed), and into a new movable
// block (its pages are touched for the first time by the copy, as those of
// every new DIB are).
class MemcpyFloor {
public:
    explicit MemcpyFloor(int copies) : copies_(copies) {}
    // Each of `copies` rounds times one copy into target_ and one into a new GlobalAlloc block.
    // The medians of the two become memcpyMs and freshMemcpyMs, and imageBytes is set to size.
    void Time(const uint8_t* bytes, size_t size, PageTiming& page)
    {
        // target_ only grows and is filled with 1 when it does, so its pages are touched before
        // the first timed copy.
        if (target_.size() < size)
            target_.resize(size, 1);
        std::vector<double> touched, fresh;
        for (int i = 0; i < copies_; ++i) {
            Stopwatch watch;
            std::memcpy(target_.data(), bytes, size);
            touched.push_back(watch.ElapsedMs());
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
            void* target = block ? GlobalLock(block) : nullptr;
            // A failed allocation or lock skips that round's fresh copy, leaving fewer samples for
            // its median.
            if (target) {
                Stopwatch freshWatch;
                std::memcpy(target, bytes, size);
                fresh.push_back(freshWatch.ElapsedMs());
                GlobalUnlock(block);
            }
            if (block)
                GlobalFree(block);
        }
        page.imageBytes = size;
        page.memcpyMs = Median(touched);
        page.freshMemcpyMs = Median(fresh);
    }

private:
    int copies_;
    // target_ is kept across pages, so later pages copy into memory that has already been touched.
    std::vector<uint8_t> target_;
};

// The calling thread's CPU time (user and kernel), in ms.
double ThreadCpuMs()
{
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user))
        return 0;
    const auto ticks = [](const FILETIME& t) {
        return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    // FILETIME counts 100 ns units, so dividing by 1e4 gives ms: 25,000,000 ticks is 2,500 ms.
    return (ticks(kernel) + ticks(user)) / 1e4;
}

// The time to write `size` bytes to a new file with one call (created,
// written, closed), as a file transfer's least.
double OneCallWriteMs(const std::string& path, const uint8_t* bytes, size_t size)
{
    Stopwatch watch;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Returns 0 when the file cannot be created. The deletion after the timing is not counted.
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    DWORD written = 0;
    WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr);
    CloseHandle(file);
    const double ms = watch.ElapsedMs();
    DeleteFileA(path.c_str());
    return ms;
}

std::string TempFolder()
{
    char folder[MAX_PATH];
    // GetTempPathA returns the size it needs when the buffer is too small, so any result not below
    // sizeof folder falls back to the current folder. Either way the folder ends in a separator.
    DWORD size = GetTempPathA(sizeof folder, folder);
    return size > 0 && size < sizeof folder ? std::string(folder) : std::string(".\\");
}

// Reads the condition code right after the call that failed, before any other call to the source.
std::string Failure(TwainClient& client, const char* what, TW_UINT16 rc)
{
    TW_UINT16 cc = client.Condition();
    return std::string(what) + ": " + ReturnCodeName(rc) + ", condition " + ConditionName(cc);
}

struct ImageShape {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
};

// Pixel rows of a packed DIB (header, colour table, rows): offset and size,
// or false when the block is too small for them.
bool DibPixels(const uint8_t* dib, size_t size, size_t& offset, size_t& bytes, ImageShape& shape)
{
    BITMAPINFOHEADER header;
    if (size < sizeof header)
        return false;
    std::memcpy(&header, dib, sizeof header);
    const int bits = header.biBitCount;
    // Colour table entries come from biClrUsed when it is set, else 2^bits up to 8 bits, and none
    // above that. An 8-bit page has 256 entries of 4 bytes, so with a 40-byte header its rows
    // start at 1064.
    const size_t entries = header.biClrUsed ? header.biClrUsed : bits <= 8 ? (size_t(1) << bits) : 0;
    // A negative height, which marks top-down rows, is taken as its magnitude.
    shape = {header.biWidth, header.biHeight < 0 ? -header.biHeight : header.biHeight, bits};
    offset = header.biSize + entries * sizeof(RGBQUAD);
    // Rows are padded to 4 bytes: 2481 pixels at 24 bits give (59544 + 31) / 32 * 4 = 7444 bytes
    // per row, one more than 2481 * 3.
    bytes = (static_cast<size_t>(shape.width) * bits + 31) / 32 * 4 * static_cast<size_t>(shape.height);
    return offset + bytes <= size;
}

// Only the MSG_GET that delivers the DIB is timed, in wall and thread CPU time. The application
// owns the returned handle and frees it on every path.
bool NativePage(TwainClient& client, MemcpyFloor* floor, PageTiming& page, ImageShape& shape, std::string& error)
{
    TW_HANDLE dib = nullptr;
    const double cpu = ThreadCpuMs();
    Stopwatch watch;
    TW_UINT16 rc = client.Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib);
    page.transferMs = watch.ElapsedMs();
    page.cpuMs = ThreadCpuMs() - cpu;
    if (rc != TWRC_XFERDONE || !dib) {
        error = Failure(client, "native transfer", rc);
        if (dib)
            GlobalFree(dib);
        return false;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(GlobalLock(dib));
    size_t offset = 0, size = 0;
    // The check is bounded by the block's full size. The floor copies only the pixel rows, not the
    // header or the colour table.
    bool ok = bytes && DibPixels(bytes, GlobalSize(dib), offset, size, shape);
    if (ok) {
        if (floor)
            floor->Time(bytes + offset, size, page);
        page.imageBytes = size;
    } else {
        error = "the source delivered a DIB too small for its header";
    }
    GlobalUnlock(dib);
    GlobalFree(dib);
    return ok;
}

// `strip` and `image`: the application's buffers, kept from page to page.
bool MemoryPage(TwainClient& client, MemcpyFloor* floor, PageTiming& page, ImageShape& shape, std::string& error,
                std::vector<uint8_t>& strip, std::vector<uint8_t>& image)
{
    TW_IMAGEINFO info{};
    TW_SETUPMEMXFER setup{};
    // The image size and the source's strip sizes are asked first. The strip is max(Preferred,
    // MinBufSize) bytes, and it is kept across pages together with the image.
    TW_UINT16 rc = client.Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info);
    if (rc == TWRC_SUCCESS)
        rc = client.Call(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup);
    // A width or length of zero or less is refused here, since the image is sized from them.
    if (rc != TWRC_SUCCESS || info.ImageWidth <= 0 || info.ImageLength <= 0) {
        error = Failure(client, "DAT_IMAGEINFO / DAT_SETUPMEMXFER", rc);
        return false;
    }
    shape = {static_cast<int>(info.ImageWidth), static_cast<int>(info.ImageLength), info.BitsPerPixel};
    strip.resize(std::max<TW_UINT32>(setup.Preferred, setup.MinBufSize));
    image.clear();
    // Each DAT_IMAGEMEMXFER fills the strip once: TWRC_SUCCESS means more strips follow, and
    // TWRC_XFERDONE ends the page. Transfer and CPU times add up over the strips.
    for (;;) {
        TW_IMAGEMEMXFER xfer{};
        xfer.Compression = TWON_DONTCARE16;
        // The fields the source fills are set to TWON_DONTCARE. The application owns the strip
        // memory and passes it as a pointer.
        xfer.BytesPerRow = xfer.Columns = xfer.Rows = xfer.XOffset = xfer.YOffset = xfer.BytesWritten = TWON_DONTCARE32;
        xfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
        xfer.Memory.Length = static_cast<TW_UINT32>(strip.size());
        xfer.Memory.TheMem = strip.data();
        const double cpu = ThreadCpuMs();
        Stopwatch watch;
        rc = client.Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
        page.transferMs += watch.ElapsedMs();
        page.cpuMs += ThreadCpuMs() - cpu;
        if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) {
            error = Failure(client, "memory transfer", rc);
            return false;
        }
        // The application's side: the strip into its image, outside the timing.
        const size_t rowBytes = xfer.BytesPerRow;
        // The image is sized on the first strip of each page, from the source's BytesPerRow and
        // the image length.
        if (image.empty())
            image.resize(rowBytes * static_cast<size_t>(shape.height));

        // A strip lands at its YOffset row. The copy is clipped to the strip's size, and it is
        // skipped when it would run past the image.
        const size_t at = static_cast<size_t>(xfer.YOffset) * rowBytes;
        const size_t bytes = std::min<size_t>(static_cast<size_t>(xfer.Rows) * rowBytes, strip.size());
        if (at + bytes <= image.size())
            std::memcpy(image.data() + at, strip.data(), bytes);
        if (rc == TWRC_XFERDONE)
            break;
    }
    if (floor)
        floor->Time(image.data(), image.size(), page);
    page.imageBytes = image.size();
    return true;
}

bool FilePage(TwainClient& client, MemcpyFloor* floor, const std::string& path, PageTiming& page, ImageShape& shape,
              std::string& error)
{
    TW_SETUPFILEXFER setup{};
    // snprintf truncates a path longer than FileName allows, and the source is asked for a BMP
    // there.
    std::snprintf(setup.FileName, sizeof setup.FileName, "%s", path.c_str());
    setup.Format = TWFF_BMP;
    TW_UINT16 rc = client.Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup);
    if (rc != TWRC_SUCCESS) {
        error = Failure(client, "DAT_SETUPFILEXFER", rc);
        return false;
    }
    const double cpu = ThreadCpuMs();
    Stopwatch watch;
    // Only the file transfer call is timed; reading the file back comes afterwards.
    rc = client.Call(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr);
    page.transferMs = watch.ElapsedMs();
    page.cpuMs = ThreadCpuMs() - cpu;
    if (rc != TWRC_XFERDONE) {
        error = Failure(client, "file transfer", rc);
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    // The whole file is read and then deleted, so the next page can use the same name.
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    DeleteFileA(path.c_str());
    size_t offset = 0, size = 0;
    // The DIB starts after the 14-byte BITMAPFILEHEADER. A file no larger than that, or too small
    // for its rows, is an error.
    if (file.size() <= sizeof(BITMAPFILEHEADER) ||
        !DibPixels(file.data() + sizeof(BITMAPFILEHEADER), file.size() - sizeof(BITMAPFILEHEADER), offset, size,
                   shape)) {
        error = "the source's file cannot be read back: " + path;
        return false;
    }
    if (floor) {
        floor->Time(file.data() + sizeof(BITMAPFILEHEADER) + offset, size, page);
        // writeMs is taken only with a floor, by writing the whole file, headers included, to a
        // side file in one call.
        page.writeMs = OneCallWriteMs(path + ".copy", file.data(), file.size());
    }
    page.imageBytes = size;
    return true;
}

// The simulator of this run: the chart on the glass and `sheets` charts in
// the feeder, no latency. A fresh device state lets the feeder start full.
bool ConfigureSimulator(const std::string& path, int sheets)
{
    // With sheets 3 this writes "feeder=chart;chart;chart". With 0 it writes no feeder line, for
    // scans from the glass.
    std::string text = "# scan_throughput: written for each run\nglass=chart\nlatency_ms=0\n";
    if (sheets > 0) {
        text += "feeder=chart";
        for (int i = 1; i < sheets; ++i)
            text += ";chart";
        text += "\n";
    }
    return UseSimulatorConfig(path, text);
}

ScanOptions NegotiationFor(const BenchOptions& options, const ScanCase& scanCase, Mechanism mechanism, int count)
{
    ScanOptions o;
    o.pixelType = scanCase.pixelType;
    o.bitDepth = scanCase.bitDepth;
    o.bitDepthReduction = scanCase.bitDepthReduction;
    o.dpi = scanCase.dpi;
    o.haveArea = true;
    // area[2] and area[3] are the A4 width and length in inches. count comes from the caller: the
    // run's total from the feeder, or 1 on the glass.
    o.area[2] = 8.27;
    o.area[3] = 11.69;
    o.feeder = options.feeder ? 1 : 0;
    o.count = count;
    o.mech = mechanism == Mechanism::Native ? XferMech::Native
             : mechanism == Mechanism::Memory ? XferMech::Memory
                                              : XferMech::File;
    o.progress = options.progress;
    o.timeoutSeconds = 60;
    return o;
}

}  // namespace

// Returns the case name with " sRGB on" or " sRGB off" added only when srgb is 1 or 0; -1 gives
// the bare name.
std::string RunLabel(const CaseRun& run)
{
    std::string label = run.scanCase->name;
    if (run.srgb >= 0)
        label += run.srgb ? " sRGB on" : " sRGB off";
    return label;
}

void ProcessMemory(uint64_t& privateBytes, uint64_t& workingSet)
{
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    privateBytes = workingSet = 0;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof counters))
        return;
    // Wine leaves PrivateUsage 0 and counts the committed private bytes
    // in PagefileUsage.
    privateBytes = counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
    workingSet = counters.WorkingSetSize;
}

// A batch run has no warm-up, takes options.batch pages, writes no stage records and has no memcpy
// floor. Otherwise warmup + pages pages are scanned, and the first warmup pages are dropped.
CaseRun RunScanCase(TwainClient& client, const BenchOptions& options, const ScanCase& scanCase, Mechanism mechanism,
                    bool batch)
{
    CaseRun run;
    run.scanCase = &scanCase;
    run.mechanism = mechanism;
    run.batch = batch;
    const int warmup = batch ? 0 : options.warmup;
    const int total = batch ? options.batch : options.warmup + options.pages;
    const bool stages = options.stages && !batch;
    const std::string folder = TempFolder();
    const std::string stageFile = folder + "scan_throughput_stages.txt";
    const std::string imageFile = folder + "scan_throughput_page.bmp";
    // The simulator is rewritten for every run, so the feeder holds exactly `total` charts; on the
    // glass it holds none.
    if (!ConfigureSimulator(folder + "scan_throughput_sim.cfg", options.feeder ? total : 0)) {
        run.error = "cannot write the simulator's configuration in " + folder;
        return run;
    }
    // An earlier run's stage file is removed so only this run's records are read. A null value
    // removes the variable when stages are off.
    DeleteFileA(stageFile.c_str());
    SetEnvironmentVariableA("K240_STAGE_TIMES", stages ? stageFile.c_str() : nullptr);

    MemcpyFloor copies(options.copies);
    MemcpyFloor* floor = batch ? nullptr : &copies;
    std::vector<uint8_t> strip, image;
    double applicationMs = 0;  // the benchmark's own work between the source's calls
    Stopwatch wall;
    // Each session on the glass gives one page; the feeder gives them all.
    // A session that ends before the run has its pages is followed by a new
    // one (the sessions column tells).
    const ScanOptions negotiation = NegotiationFor(options, scanCase, mechanism, options.feeder ? total : 1);
    int page = 0;
    while (page < total && run.error.empty()) {
        const int firstPage = page;
        ++run.sessions;
        // A source that will not open ends the run without DisableAndClose. Any later failure in
        // the session still reaches it.
        if (!client.OpenSource("")) {
            run.error = client.LastError();
            break;
        }
        if (!NegotiateSettings(client, negotiation)) {
            run.error = "the source refused the case's settings";
        } else if (!client.EnableAndWaitForTransfer(options.progress, negotiation.timeoutSeconds)) {
            run.error = client.LastError();
        }
        bool more = run.error.empty();
        while (more && page < total) {
            PageTiming timing;
            ImageShape shape;
            Stopwatch pageWatch;
            bool ok = mechanism == Mechanism::Native ? NativePage(client, floor, timing, shape, run.error)
                      : mechanism == Mechanism::Memory
                          ? MemoryPage(client, floor, timing, shape, run.error, strip, image)
                          : FilePage(client, floor, imageFile, timing, shape, run.error);
            // Whatever the page's call took beyond the transfer itself, such as reading files back
            // and the floor's copies, is the benchmark's own time, and it is later taken out of
            // the wall time.
            applicationMs += pageWatch.ElapsedMs() - timing.transferMs;
            TW_PENDINGXFERS pending{};
            Stopwatch watch;
            // MSG_ENDXFER is sent after a failed transfer too. Its time goes to endMs, and its
            // Count decides whether the session holds more pages.
            TW_UINT16 rc = client.Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
            timing.endMs = watch.ElapsedMs();
            if (ok && rc != TWRC_SUCCESS)
                run.error = Failure(client, "MSG_ENDXFER", rc);
            // A page counts only when both its transfer and MSG_ENDXFER succeeded. Warm-up pages
            // advance `page` but are not kept.
            if (ok && rc == TWRC_SUCCESS) {
                if (page >= warmup)
                    run.pages.push_back(timing);
                if (batch) {
                    uint64_t privateBytes = 0, workingSet = 0;
                    ProcessMemory(privateBytes, workingSet);
                    // The benchmark's strip and image capacities are subtracted, clamped at zero,
                    // so its own buffers are left out. privateAfterFirst is taken at the first
                    // kept page, which in a batch is the first page.
                    const uint64_t own = strip.capacity() + image.capacity();
                    privateBytes -= std::min(privateBytes, own);
                    workingSet -= std::min(workingSet, own);
                    if (run.pages.size() == 1)
                        run.privateAfterFirst = privateBytes;
                    run.privatePeak = std::max(run.privatePeak, privateBytes);
                    run.workingSetPeak = std::max(run.workingSetPeak, workingSet);
                }
                run.width = shape.width;
                run.height = shape.height;
                run.bitsPerPixel = shape.bitsPerPixel;
                ++page;
            }
            // A nonzero Count means another page waits; this includes TWAIN's -1 for an unknown
            // number.
            more = rc == TWRC_SUCCESS && pending.Count != 0;
            // Pages the run does not want, or cannot take after a failure, are
            // given back so that the source can be disabled and closed.
            if (more && (page == total || !run.error.empty())) {
                client.Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
                more = false;
            }
        }
        client.DisableAndClose();
        // Without this, a session that delivers nothing would make the outer loop open sessions
        // without end.
        if (run.error.empty() && page == firstPage)
            run.error = "a session delivered no page";
    }
    // For example, 12,000 ms of wall time with 1,500 ms of the benchmark's own work gives 10.5 s.
    run.wallSeconds = (wall.ElapsedMs() - applicationMs) / 1000.0;
    // Only the last page of a non-batch 24-bit memory run is kept, repacked without row padding:
    // rows of 7444 bytes, for instance, give 7443 bytes for 2481 pixels.
    if (!batch && mechanism == Mechanism::Memory && run.bitsPerPixel == 24 && !image.empty()) {
        const size_t rowBytes = image.size() / static_cast<size_t>(run.height);
        const size_t pixelBytes = static_cast<size_t>(run.width) * 3;
        run.colourPixels.resize(pixelBytes * static_cast<size_t>(run.height));
        for (int y = 0; y < run.height; ++y)
            std::memcpy(run.colourPixels.data() + pixelBytes * y, image.data() + rowBytes * y, pixelBytes);
    }
    SetEnvironmentVariableA("K240_STAGE_TIMES", nullptr);

    if (stages) {
        std::vector<StageRecord> records = ReadStageRecords(stageFile);
        // The source must have written one record for each page scanned, warm-up included. The
        // warm-up records are then dropped from the front.
        if (records.size() == static_cast<size_t>(page))
            run.stages.assign(records.begin() + std::min(page, warmup), records.end());
        else
            run.note = "the source wrote " + std::to_string(records.size()) + " stage records for " +
                       std::to_string(page) + " pages: no breakdown";
        DeleteFileA(stageFile.c_str());
    }
    return run;
}
