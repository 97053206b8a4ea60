// The stage clock of the scan engine and its record file.
#include "device/stage_times.h"

#include <windows.h>

#include <cstdio>

namespace {

constexpr int kStageCount = static_cast<int>(ScanStage::Count);
constexpr int kDeepestNesting = 8;

// In the order of ScanStage.
const char* const kStageNames[kStageCount] = {
    "job_start", "device_setup", "colour_setup", "device_read",
    "line_order", "resampling", "colour_management", "auto_correction",
    "filter", "negative", "progress", "copy_out",
    "grey_conversion", "colour_order", "placement", "job_end",
};
static_assert(sizeof kStageNames / sizeof kStageNames[0] == kStageCount, "a name for every stage");

struct StageClock {
    bool recording;
    char file[MAX_PATH];
    int16_t deviceMode;
    int32_t width;
    int32_t length;
    LONGLONG frequency;
    LONGLONG last;                    // counter when the running stage last resumed
    ScanStage nested[kDeepestNesting];
    int depth;
    LONGLONG ticks[kStageCount];
    unsigned generation;              // counts the jobs timed, from 1
};

StageClock gClock;

LONGLONG Now()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// One line appended per job; a file that cannot be opened is skipped: the
// record is a diagnostic and must never disturb a scan.
void WriteRecord()
{
    char line[1024];
    int used = std::snprintf(line, sizeof line, "stage-times mode=%d width=%ld length=%ld", gClock.deviceMode,
                             static_cast<long>(gClock.width), static_cast<long>(gClock.length));
    for (int i = 0; i < kStageCount && used > 0 && used < static_cast<int>(sizeof line); ++i) {
        const double ms = static_cast<double>(gClock.ticks[i]) * 1000.0 / static_cast<double>(gClock.frequency);
        used += std::snprintf(line + used, sizeof line - static_cast<size_t>(used), " %s=%.3f", kStageNames[i], ms);
    }
    if (used <= 0 || used + 1 >= static_cast<int>(sizeof line)) return;
    line[used++] = '\n';
    HANDLE file = CreateFileA(gClock.file, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(used), &written, nullptr);
    CloseHandle(file);
}

// Only a benchmark build (K240_STAGE_TIMES) reads the variable and writes
// the file; a shipped source leaves the application's folders alone.
#ifdef K240_STAGE_TIMES
constexpr bool kStageTimesBuilt = true;
#else
constexpr bool kStageTimesBuilt = false;
#endif

}  // namespace

void FinishStageTimes()
{
    if (!gClock.recording) return;
    gClock.recording = false;
    WriteRecord();
}

void BeginStageTimes(int16_t deviceMode, int32_t width, int32_t length)
{
    FinishStageTimes();
    if (!kStageTimesBuilt) return;
    DWORD size = GetEnvironmentVariableA("K240_STAGE_TIMES", gClock.file, sizeof gClock.file);
    if (size == 0 || size >= sizeof gClock.file) return;
    LARGE_INTEGER frequency;
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0) return;
    gClock.frequency = frequency.QuadPart;
    gClock.deviceMode = deviceMode;
    gClock.width = width;
    gClock.length = length;
    gClock.depth = 0;
    for (LONGLONG& t : gClock.ticks) t = 0;
    if (++gClock.generation == 0) gClock.generation = 1;
    gClock.recording = true;
}

StageTimer::StageTimer(ScanStage stage) : generation_(0)
{
    if (!gClock.recording || gClock.depth >= kDeepestNesting) return;
    const LONGLONG now = Now();
    if (gClock.depth > 0) gClock.ticks[static_cast<int>(gClock.nested[gClock.depth - 1])] += now - gClock.last;
    gClock.nested[gClock.depth++] = stage;
    gClock.last = now;
    generation_ = gClock.generation;
}

StageTimer::~StageTimer()
{
    // A stage entered for a job whose record has been written meanwhile
    // belongs to no record.
    if (generation_ == 0 || !gClock.recording || generation_ != gClock.generation || gClock.depth <= 0) return;
    const LONGLONG now = Now();
    gClock.ticks[static_cast<int>(gClock.nested[--gClock.depth])] += now - gClock.last;
    gClock.last = now;
}
