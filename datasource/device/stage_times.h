// Where a scan job's time goes: the engine's stages are timed with the
// performance counter and, in a build configured with -DK240_STAGE_TIMES=ON
// (benchmarks) when the environment variable K240_STAGE_TIMES names a file,
// one line per job is appended to it, for example
//   stage-times mode=5 width=2481 length=3507 job_start=0.012 device_read=...
// (milliseconds, each stage's own time without the stages nested in it).
// Without the variable a stage costs one test of a flag; the variable is read
// once per job, when the job starts.
#ifndef K240_DEVICE_STAGE_TIMES_H
#define K240_DEVICE_STAGE_TIMES_H

#include <cstdint>

enum class ScanStage {
    JobStart,          // job buffer, line counts
    DeviceSetup,       // lock, settle, parameter, window and start commands
    ColourSetup,       // the colour transform of a job (profiles opened)
    DeviceRead,        // read commands: the device (simulator) makes the lines
    LineOrder,         // device line format to pixel order
    Resampling,        // filter library: device to output resolution
    ColourManagement,  // sRGB translation
    AutoCorrection,
    Filter,            // filter library: levels, tone curves, sharpness
    Negative,
    Progress,          // progress reports and message pumping between bands
    CopyOut,           // job buffer to the transfer's strip buffer
    GreyConversion,    // colour strips to grey
    ColourOrder,       // blue-green-red to red-green-blue for memory transfers
    Placement,         // strips into the DIB, the application's buffer or the file
    JobEnd,            // buffers freed, device stopped and released
    Count
};

// Writes the record of the job timed so far, if any (the previous page of a
// feeder session ends when the next one starts), then starts timing a new
// job when K240_STAGE_TIMES is set.
void BeginStageTimes(int16_t deviceMode, int32_t width, int32_t length);
// Writes the record of the job timed so far, if any, and stops timing.
void FinishStageTimes();

// Times one stage for the life of the object. Nested stages pause the
// enclosing one, so the stages of a job add up without double counting.
class StageTimer {
public:
    explicit StageTimer(ScanStage stage);
    ~StageTimer();
    StageTimer(const StageTimer&) = delete;
    StageTimer& operator=(const StageTimer&) = delete;

private:
    unsigned generation_;  // of the job it was entered for; 0: not entered
};

#endif  // K240_DEVICE_STAGE_TIMES_H
