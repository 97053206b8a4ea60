// Operations, command blocks, faults and durable state of the simulated
// scanner. Command blocks are checked like a real device would: a bad block
// gets a check condition with an illegal-request sense, never a crash.
#include "devport/device_model.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devport/test_chart.h"
#include "imaging/image_files.h"

namespace {

// Sense reported for commands in the wrong order: a scan start without a window or while a scan
// runs, or a read without a scan or beyond its remaining data.
constexpr int32_t kSenseSequence = 0x52C00;

// 64-bit multiply-xor hash of the configuration identity and then its text. An extra step after
// each string marks where it ends, so the split between the two strings affects the result. Open
// uses it to tell whether saved state belongs to the same configuration.
uint64_t Fingerprint(const std::string& identity, const std::string& text)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const std::string& s) {
        for (unsigned char c : s) {
            h ^= c;
            h *= 1099511628211ull;
        }
        h ^= 0xFF;
        h *= 1099511628211ull;
    };
    mix(identity);
    mix(text);
    return h;
}

// Only these two kinds are counted against Open and Lock calls, through TakeOpFault. Every other
// kind is triggered by command blocks, in FaultHits.
bool IsOpFault(FaultKind kind) { return kind == FaultKind::Op1Fail || kind == FaultKind::Op4Fail; }

// Two uppercase hex digits per byte; used only for the log.
std::string Hex(const uint8_t* data, size_t n)
{
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02X", data[i]);
        s += b;
    }
    return s;
}

// The blank-separated words of `text`.
std::vector<std::string> Words(const std::string& text)
{
    // Splits on any whitespace. Empty or all-blank text gives no words.
    const char* blanks = " \t\n\v\f\r";
    std::vector<std::string> words;
    for (size_t start = text.find_first_not_of(blanks); start != std::string::npos;) {
        const size_t end = text.find_first_of(blanks, start);
        words.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? end : text.find_first_not_of(blanks, end);
    }
    return words;
}

}  // namespace

// One line of blank-separated key=value words after the tag, with fault states comma-separated.
// This is the format ParseState reads back.
std::string SerializeState(const DurableState& s, uint32_t processId)
{
    std::string out = "k240sim1 pid=" + std::to_string(processId) + " fp=" + std::to_string(s.fingerprint) +
                      " feeder=" + std::to_string(s.feederTaken) + " pages=" + std::to_string(s.pagesDone) +
                      " opens=" + std::to_string(s.opens) + " locks=" + std::to_string(s.locks) +
                      " reads=" + std::to_string(s.readsThisPage) + " faults=";
    for (size_t i = 0; i < s.faultState.size(); ++i)
        out += (i ? "," : "") + std::to_string(s.faultState[i]);
    return out;
}

// Fails when the tag is missing, when any word lacks '=', or when no pid word equals `processId`.
// Unknown keys are ignored, and a value that is not a number reads as 0. `state` is written only
// on success.
bool ParseState(const std::string& text, uint32_t processId, DurableState& state)
{
    const std::vector<std::string> words = Words(text);
    if (words.empty() || words[0] != "k240sim1")
        return false;
    DurableState s;
    bool pidMatches = false;
    for (size_t w = 1; w < words.size(); ++w) {
        const std::string& word = words[w];
        const size_t eq = word.find('=');
        if (eq == std::string::npos)
            return false;
        const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
        if (key == "faults") {
            for (const std::string& item : SplitAt(value, ','))
                s.faultState.push_back(std::atoi(item.c_str()));
            continue;
        }
        const unsigned long long v = std::strtoull(value.c_str(), nullptr, 10);
        // A state saved under another process id is rejected. If pid appears more than once, the
        // last one decides.
        if (key == "pid")
            pidMatches = v == processId;
        else if (key == "fp")
            s.fingerprint = v;
        else if (key == "feeder")
            s.feederTaken = int(v);
        else if (key == "pages")
            s.pagesDone = int(v);
        else if (key == "opens")
            s.opens = int(v);
        else if (key == "locks")
            s.locks = int(v);
        else if (key == "reads")
            s.readsThisPage = int(v);
    }
    if (!pidMatches)
        return false;
    state = s;
    return true;
}

DeviceModel::DeviceModel(DeviceHost& host) : host_(host)
{
    for (int i = 0; i < 256; ++i)
        tone_[i] = uint8_t(i);
}

DeviceModel::~DeviceModel() = default;

// Open, Close, Lock and Execute log for themselves. Every other operation is logged below, and
// unknown operations fail. Sense returns the last sense value itself as the result.
int32_t DeviceModel::Command(int32_t operation, intptr_t parameter)
{
    char line[96];
    int32_t result = kStiFailure;
    switch (operation) {
    case kStiOpen:
        return Open(reinterpret_cast<const char*>(parameter));
    case kStiClose:
        return Close();
    case kStiLock:
        return Lock(reinterpret_cast<uint8_t*>(parameter));
    case kStiExecute:
        return Execute(reinterpret_cast<DeviceCommandBlock*>(parameter));
    case kStiSense:
        std::snprintf(line, sizeof line, "op=7 result=0x%05" PRIX32, uint32_t(lastSense_));
        Log(line);
        return lastSense_;
    case kStiReadyTest:
        // The device is ready only while both open and locked.
        result = open_ && locked_ ? 0 : kStiFailure;
        break;
    case kStiUnlock:
        if (open_) {
            locked_ = false;
            result = 0;
        }
        break;
    case kStiStatusLock:
    case kStiStatusUnlock:
        result = open_ ? 0 : kStiFailure;
        break;
    default:
        break;
    }
    std::snprintf(line, sizeof line, "op=%" PRId32 " result=%" PRId32, operation, result);
    Log(line);
    return result;
}

// Every open re-reads and re-parses the configuration and maps file names through the host. Saved
// counters resume only when they come from this process and the configuration fingerprint matches;
// otherwise they start fresh. State is saved even when the open fails.
int32_t DeviceModel::Open(const char* name)
{
    char line[400];
    // A second open is refused without reloading the configuration or counting it as an open.
    if (open_) {
        std::snprintf(line, sizeof line, "op=1 result=%" PRId32 " name=\"%.300s\"", kStiAlreadyOpen, name ? name : "");
        Log(line);
        return kStiAlreadyOpen;
    }
    std::string text, folder, identity;
    const DeviceHost::ConfigSource source = host_.LoadConfig(text, folder, identity);
    // Any source other than Loaded parses empty text, so the defaults apply.
    if (source != DeviceHost::ConfigSource::Loaded) {
        text.clear();
        folder.clear();
    }
    config_ = ParseSimConfig(text, folder);
    if (config_.glass.kind == OriginalSpec::Kind::File)
        config_.glass.path = host_.MapPath(config_.glass.path);
    for (OriginalSpec& sheet : config_.feeder)
        if (sheet.kind == OriginalSpec::Kind::File)
            sheet.path = host_.MapPath(sheet.path);
    if (!config_.logPath.empty())
        config_.logPath = host_.MapPath(config_.logPath);
    // From here on, Log and Save take effect, even if this open fails.
    configured_ = true;

    const uint64_t fingerprint = Fingerprint(identity, text);
    DurableState saved;
    if (ParseState(host_.LoadState(), host_.ProcessId(), saved) && saved.fingerprint == fingerprint) {
        state_ = saved;
    } else {
        state_ = DurableState();
        state_.fingerprint = fingerprint;
    }
    // Faults added since the state was saved start as not yet hit (-1). Entries beyond the current
    // fault count are dropped.
    state_.faultState.resize(config_.faults.size(), -1);
    // The open counter is raised before the Op1Fail check, so a fault's page number selects the
    // nth call of operation 1.
    state_.opens++;
    for (const std::string& w : config_.warnings)
        Log("config-error " + w);

    int32_t result = 0;
    if (source == DeviceHost::ConfigSource::Unreadable) {
        Log("config-error cannot read " + identity);
        result = kStiNotReady;
    } else if (!name || !config_.present || TakeOpFault(FaultKind::Op1Fail, state_.opens)) {
        result = kStiNotReady;
    } else {
        // Originals are decoded when a scan starts; here they must only exist.
        std::vector<const OriginalSpec*> originals{&config_.glass};
        for (const OriginalSpec& sheet : config_.feeder)
            originals.push_back(&sheet);
        // Every file original is checked and every missing one is logged, not only the first. A
        // later decoding failure is reported at scan start instead.
        for (const OriginalSpec* original : originals) {
            if (original->kind != OriginalSpec::Kind::File)
                continue;
            if (std::FILE* f = std::fopen(original->path.c_str(), "rb")) {
                std::fclose(f);
            } else {
                Log("config-error cannot read " + original->path);
                result = kStiNotReady;
            }
        }
    }
    // A successful open restarts the session: unlocked, no sense, glass selected, no window,
    // identity tone table.
    if (result == 0) {
        open_ = true;
        locked_ = false;
        lastSense_ = 0;
        feederSelected_ = false;
        windowSet_ = false;
        for (int i = 0; i < 256; ++i)
            tone_[i] = uint8_t(i);
    }
    std::snprintf(line, sizeof line, "op=1 result=%" PRId32 " name=\"%.300s\"", result, name ? name : "");
    Log(line);
    Save();
    return result;
}

int32_t DeviceModel::Close()
{
    int32_t result = kStiFailure;
    if (open_) {
        // Ending a scan in progress counts its page as done.
        EndScan();
        open_ = false;
        locked_ = false;
        result = 0;
    }
    Log("op=2 result=" + std::to_string(result));
    Save();
    return result;
}

// Byte 2 of `buffer` receives the status. Lock calls are counted only while open, so an Op4Fail
// page refers to the nth lock on an open device.
int32_t DeviceModel::Lock(uint8_t* buffer)
{
    int32_t result = 0;
    if (!open_) {
        if (buffer)
            buffer[2] = 0;
        result = kStiFailure;
    } else {
        state_.locks++;
        if (TakeOpFault(FaultKind::Op4Fail, state_.locks)) {
            if (buffer)
                buffer[2] = kStatusCheckCondition;
            lastSense_ = kSenseHardware;
            result = kStiFailure;
        } else {
            locked_ = true;
        }
    }
    char line[64];
    std::snprintf(line, sizeof line, "op=4 result=%" PRId32 " status=0x%02X", result, buffer ? buffer[2] : 0);
    Log(line);
    Save();
    return result;
}

// Arms a fault the first time `count` equals its page, giving it faultCount failing attempts, and
// each call spends one. Example: faultCount 2 and page 3 make counts 3 and 4 fail and count 5
// succeed. The first matching fault that fails ends the search.
bool DeviceModel::TakeOpFault(FaultKind kind, int count)
{
    for (size_t i = 0; i < config_.faults.size(); ++i) {
        if (config_.faults[i].kind != kind)
            continue;
        int& st = state_.faultState[i];
        if (st == -1 && config_.faults[i].page == count)
            st = config_.faultCount;
        if (st > 0) {
            --st;
            return true;
        }
    }
    return false;
}

int32_t DeviceModel::Execute(DeviceCommandBlock* block)
{
    // A null block fails at once, without latency, logging of a block or saving.
    if (!block) {
        lastSense_ = 0;
        Log("op=6 result=" + std::to_string(kStiFailure) + " block=null");
        return kStiFailure;
    }
    // The configured latency is applied to every block before it is checked, including blocks sent
    // while closed.
    if (config_.latencyMs > 0)
        host_.SleepMs(config_.latencyMs);
    block->status = kStatusGood;
    block->status2 = 0;
    if (!open_) {
        lastSense_ = 0;
        LogBlock(*block, kStiFailure, state_.pagesDone + 1, 0);
        return kStiFailure;
    }
    const int page = state_.pagesDone + 1;
    // The read counter rises before faults are checked, so a band fault counts every read call on
    // the page, including failed ones.
    if (block->opcode == kOpReadData)
        state_.readsThisPage++;
    const int band = block->opcode == kOpReadData ? state_.readsThisPage : 0;
    int fault = -1;
    const int32_t result = FaultHits(block->opcode, fault) ? ApplyFault(fault, *block) : ExecuteOpcode(*block);
    LogBlock(*block, result, page, band);
    Save();
    return result;
}

// A fault that is still failing takes precedence for any opcode. Otherwise an unhit fault for the
// current page is armed: band 0 matches any command, and band n matches only the nth read of the
// page. Arming sets faultCount attempts, and ApplyFault spends one, so faultCount 1 fails a single
// block.
bool DeviceModel::FaultHits(uint8_t opcode, int& fault)
{
    for (size_t i = 0; i < config_.faults.size(); ++i)
        if (!IsOpFault(config_.faults[i].kind) && state_.faultState[i] > 0) {
            fault = int(i);
            return true;
        }
    const int page = state_.pagesDone + 1;
    for (size_t i = 0; i < config_.faults.size(); ++i) {
        const FaultSpec& f = config_.faults[i];
        if (IsOpFault(f.kind) || state_.faultState[i] != -1 || f.page != page)
            continue;
        if (f.band == 0 || (opcode == kOpReadData && f.band == state_.readsThisPage)) {
            state_.faultState[i] = config_.faultCount;
            fault = int(i);
            return true;
        }
    }
    return false;
}

int32_t DeviceModel::ApplyFault(int fault, DeviceCommandBlock& block)
{
    state_.faultState[size_t(fault)]--;
    switch (config_.faults[size_t(fault)].kind) {
    case FaultKind::CoverOpen:
        return CheckCondition(block, kSenseCoverOpen);
    case FaultKind::NoOriginal:
        return CheckCondition(block, kSenseNoOriginal);
    case FaultKind::Jam:
        // Jam and Cancel end the scan, so the page counts as done and the next page's faults
        // apply. Cover-open and no-original leave the scan running.
        EndScan();
        return CheckCondition(block, kSenseJam);
    case FaultKind::Cancel:
        EndScan();
        return CheckCondition(block, kSenseCancelled);
    case FaultKind::Busy:
        block.status = kStatusBusy;
        lastSense_ = 0;
        // Busy lets a status query succeed with the busy status. Any other opcode fails.
        return block.opcode == kOpStatusQuery ? 0 : kStiFailure;
    default:   // power off: the library gets no answer, so no device status
        block.status = kStatusGood;
        lastSense_ = 0;
        return kStiFailure;
    }
}

// The sense stays in `lastSense_` until the next block or open changes it, which is what the Sense
// operation returns.
int32_t DeviceModel::CheckCondition(DeviceCommandBlock& block, int32_t sense)
{
    block.status = kStatusCheckCondition;
    lastSense_ = sense;
    return kStiFailure;
}

// Each opcode demands an exact direction and data length, and any mismatch gives an invalid-field
// check condition. Missing write data fails with status still Good, as set by Execute.
int32_t DeviceModel::ExecuteOpcode(DeviceCommandBlock& block)
{
    const uint32_t length = CommandDataLength(block);
    const uint8_t* data = CommandWriteData(block);
    const bool writes = block.direction == kDirectionWrite || block.direction == kDirectionWriteThenRead;
    if (writes && length > 0 && !data) {
        lastSense_ = 0;
        return kStiFailure;   // the library cannot fetch the data: no device status
    }
    // Counts only a pure write; write-then-read does not qualify.
    auto writesExactly = [&](uint32_t n) { return block.direction == kDirectionWrite && length == n; };
    const bool noData = block.direction == kDirectionNone;
    switch (block.opcode) {
    case kOpStatusQuery:
        if (!noData)
            return CheckCondition(block, kSenseInvalidField);
        // The feeder is reported loaded while any sheet has not yet been taken.
        if (size_t(state_.feederTaken) < config_.feeder.size())
            block.status2 = kStatus2FeederLoaded;
        break;
    case kOpParameters:
        if (!writesExactly(kFirstParameterBlockSize) && !writesExactly(kSecondParameterBlockSize))
            return CheckCondition(block, kSenseInvalidField);
        // Only the second parameter block changes the feeder selection: byte 2 holds the feeder
        // bit. The first block leaves the selection as it was.
        if (length == kSecondParameterBlockSize)
            feederSelected_ = (data[2] & kSecondParameterFeeder) != 0;
        break;
    case kOpSetWindow: {
        if (!writesExactly(kScanWindowSize))
            return CheckCondition(block, kSenseInvalidField);
        const ScanWindow w = DecodeScanWindow(data);
        ScanGeometry g;
        // A window whose geometry cannot be computed is rejected, and the previous window stays in
        // force.
        if (!ComputeScanGeometry(w, g))
            return CheckCondition(block, kSenseInvalidField);
        window_ = w;
        windowSet_ = true;
        break;
    }
    case kOpToneTable:
        if (!writesExactly(kToneTableCommandSize))
            return CheckCondition(block, kSenseInvalidField);
        std::memcpy(tone_, data, 256);
        break;
    case kOpStartScan:
        if (!noData)
            return CheckCondition(block, kSenseInvalidField);
        return StartScan(block);
    case kOpReadData:
        return ReadData(block);
    case kOpReset:
        if (!writesExactly(kResetDataSize))
            return CheckCondition(block, kSenseInvalidField);
        // Reset ends any scan, which counts its page as done, and restores the identity tone
        // table.
        EndScan();
        for (int i = 0; i < 256; ++i)
            tone_[i] = uint8_t(i);
        break;
    case kOpBeginSession:
        if (!noData)
            return CheckCondition(block, kSenseInvalidField);
        break;
    default:
        return CheckCondition(block, kSenseInvalidCommand);
    }
    lastSense_ = 0;
    return 0;
}

// Needs a window and no scan in progress. Chart, blank or file originals each get their own
// renderer, and the scan job is built from the window, its geometry, the renderer and the tone
// table.
int32_t DeviceModel::StartScan(DeviceCommandBlock& block)
{
    if (!windowSet_ || job_)
        return CheckCondition(block, kSenseSequence);
    OriginalSpec sheet = config_.glass;
    int lengthUnits = kGlassLengthUnits;
    int sheetNumber = 0;   // feeder sheets show their place in the stack, from 1
    if (feederSelected_) {
        if (size_t(state_.feederTaken) >= config_.feeder.size())
            return CheckCondition(block, kSenseNoOriginal);
        sheet = config_.feeder[size_t(state_.feederTaken)];
        lengthUnits = kChartSheetLengthUnits;
        // The sheet leaves the stack once it is pulled in, whatever happens next.
        state_.feederTaken++;
        sheetNumber = state_.feederTaken;
    }
    ScanGeometry g;
    // The window was validated when it was set, so the result is not checked again here.
    ComputeScanGeometry(window_, g);
    RenderWindow rw;
    rw.resolutionX = window_.resolutionX;
    rw.resolutionY = window_.resolutionY;
    rw.left600 = int(window_.left);
    rw.top600 = int(window_.top);
    rw.pixels = g.pixels;
    rw.lines = g.lines;
    std::unique_ptr<PageRenderer> renderer;
    switch (sheet.kind) {
    case OriginalSpec::Kind::Chart:
        renderer = MakeChartRenderer(rw, lengthUnits, sheetNumber, chartRows_);
        break;
    case OriginalSpec::Kind::None:
        renderer = MakeBlankRenderer(rw);
        break;
    case OriginalSpec::Kind::File: {
        std::string error;
        std::shared_ptr<const RasterImage> image = LoadOriginal(sheet, error);
        if (!image) {
            Log("config-error " + error);
            // A feeder sheet whose image fails to load stays taken from the stack.
            return CheckCondition(block, kSenseHardware);
        }
        renderer = MakeImageRenderer(rw, image, config_.dpi);
        break;
    }
    }
    job_ = std::make_unique<ScanJob>(window_, g, std::move(renderer), tone_);
    lastSense_ = 0;
    return 0;
}

// The read must be write-then-read with a count field. The count must equal `readLength`, be
// nonzero and not exceed the data left. The read that empties the job ends the scan.
int32_t DeviceModel::ReadData(DeviceCommandBlock& block)
{
    uint8_t* buffer = CommandReadBuffer(block);
    if (!buffer) {
        lastSense_ = 0;
        return kStiFailure;
    }
    if (block.direction != kDirectionWriteThenRead || CommandDataLength(block) != kReadCountSize)
        return CheckCondition(block, kSenseInvalidField);
    const uint32_t n = ReadBigEndian32(CommandWriteData(block));
    if (n != block.readLength || n == 0)
        return CheckCondition(block, kSenseInvalidField);
    if (!job_ || n > job_->remaining())
        return CheckCondition(block, kSenseSequence);
    job_->Read(buffer, n);
    if (job_->remaining() == 0)
        EndScan();
    lastSense_ = 0;
    return 0;
}

void DeviceModel::EndScan()
{
    // Without a scan nothing changes, so pagesDone counts only scans actually started and ended.
    if (!job_)
        return;
    job_.reset();
    state_.pagesDone++;
    state_.readsThisPage = 0;
}

// Only the glass image is cached, keyed by its path, so repeated glass scans decode once. Feeder
// images are decoded on every scan.
std::shared_ptr<const RasterImage> DeviceModel::LoadOriginal(const OriginalSpec& spec, std::string& error)
{
    if (spec.path == glassImagePath_ && glassImage_)
        return glassImage_;
    auto image = std::make_shared<RasterImage>();
    if (!LoadImageFile(spec.path, *image, error))
        return nullptr;
    if (spec.path == config_.glass.path) {   // the glass original is kept for the next scan
        glassImage_ = image;
        glassImagePath_ = spec.path;
    }
    return image;
}

// Opens, appends and closes the log file for each line. A file that cannot be opened is silently
// skipped.
void DeviceModel::Log(const std::string& line)
{
    if (!configured_ || config_.logPath.empty())
        return;
    if (std::FILE* f = std::fopen(config_.logPath.c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

void DeviceModel::LogBlock(const DeviceCommandBlock& block, int32_t result, int page, int band)
{
    // Builds no line when no log is configured, so reading a band costs no text formatting.
    if (!configured_ || config_.logPath.empty())
        return;   // no text built for every band when nobody reads it
    const uint8_t* data = CommandWriteData(block);
    const uint32_t length = CommandDataLength(block);
    const bool writes = block.direction == kDirectionWrite || block.direction == kDirectionWriteThenRead;
    std::string line = "op=6 opcode=0x" + Hex(&block.opcode, 1) + " dir=" + std::to_string(block.direction) +
                       " len=" + std::to_string(length);
    // At most the first 8 bytes of write data are shown.
    if (writes && data && length > 0)
        line += " data=" + Hex(data, length < 8 ? length : 8);
    if (block.opcode == kOpReadData)
        line += " read=" + std::to_string(block.readLength);
    char tail[128];
    std::snprintf(tail, sizeof tail, " result=%" PRId32 " status=0x%02X status2=0x%02X sense=0x%05" PRIX32 " page=%d",
                  result, block.status, block.status2, uint32_t(lastSense_), page);
    line += tail;
    if (band > 0)
        line += " band=" + std::to_string(band);
    Log(line);
}

void DeviceModel::Save()
{
    // Nothing is saved before the first open has loaded a configuration.
    if (configured_)
        host_.SaveState(SerializeState(state_, host_.ProcessId()));
}
