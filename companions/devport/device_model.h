// The simulated scanner behind StiCommand: operations 1 to 9, command
// blocks with status and sense, glass and feeder originals, injected faults.
// Portable; the DLL supplies a host for configuration, state and sleeping.
#ifndef K240_DEVPORT_DEVICE_MODEL_H
#define K240_DEVPORT_DEVICE_MODEL_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devport/scan_job.h"
#include "devport/sim_config.h"
#include "imaging/raster_image.h"
#include "records/device_command.h"
#include "records/scan_window.h"

// What the device needs from its surroundings.
class DeviceHost {
public:
    virtual ~DeviceHost() = default;
    enum class ConfigSource { None, Loaded, Unreadable };
    // The configuration text, the folder relative names start from (with a
    // trailing separator) and a name identifying the source. None: the
    // defaults apply; Unreadable: a named file cannot be read.
    virtual ConfigSource LoadConfig(std::string& text, std::string& folder, std::string& identity) = 0;
    // State kept across loads of the library within one process.
    virtual std::string LoadState() = 0;
    virtual void SaveState(const std::string& state) = 0;
    virtual uint32_t ProcessId() = 0;
    virtual void SleepMs(int ms) = 0;
    // File names as the configuration gives them to names the C library opens.
    virtual std::string MapPath(const std::string& path) { return path; }
};

// Device state that outlives one load of the library.
struct DurableState {
    uint64_t fingerprint = 0;
    int feederTaken = 0;   // sheets taken from the feeder
    int pagesDone = 0;     // scans ended; the current page is pagesDone + 1
    int opens = 0;         // operation 1 calls
    int locks = 0;         // operation 4 calls
    int readsThisPage = 0;
    std::vector<int> faultState;   // per fault: -1 not hit yet, n > 0 attempts left to fail, 0 spent
};

std::string SerializeState(const DurableState& state, uint32_t processId);
// false when the text is not a state of this process.
bool ParseState(const std::string& text, uint32_t processId, DurableState& state);

constexpr int32_t kStiFailure = static_cast<int32_t>(0x80004005u);
constexpr int32_t kStiNotReady = static_cast<int32_t>(0x80070015u);

class DeviceModel {
public:
    explicit DeviceModel(DeviceHost& host);
    ~DeviceModel();

    // StiCommand(operation, parameter).
    int32_t Command(int32_t operation, intptr_t parameter);

private:
    int32_t Open(const char* name);
    int32_t Close();
    int32_t Lock(uint8_t* buffer);
    int32_t Execute(DeviceCommandBlock* block);
    int32_t ExecuteOpcode(DeviceCommandBlock& block);
    int32_t StartScan(DeviceCommandBlock& block);
    int32_t ReadData(DeviceCommandBlock& block);
    void EndScan();
    bool FaultHits(uint8_t opcode, int& fault);
    int32_t ApplyFault(int fault, DeviceCommandBlock& block);
    int32_t CheckCondition(DeviceCommandBlock& block, int32_t sense);
    bool TakeOpFault(FaultKind kind, int count);
    std::shared_ptr<const RasterImage> LoadOriginal(const OriginalSpec& spec, std::string& error);
    void Log(const std::string& line);
    void LogBlock(const DeviceCommandBlock& block, int32_t result, int page, int band);
    void Save();

    DeviceHost& host_;
    SimConfig config_;
    DurableState state_;
    bool configured_ = false;
    bool open_ = false;
    bool locked_ = false;
    int32_t lastSense_ = 0;
    bool feederSelected_ = false;
    bool windowSet_ = false;
    ScanWindow window_;
    uint8_t tone_[256];
    std::unique_ptr<ScanJob> job_;
    std::shared_ptr<ChartRowCache> chartRows_ = std::make_shared<ChartRowCache>();
    std::shared_ptr<const RasterImage> glassImage_;
    std::string glassImagePath_;
};

#endif
