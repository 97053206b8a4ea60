// Drives the simulated device model directly, as the data source drives
// StiCommand: a host held in memory and helpers that build command blocks.
#ifndef K240_TESTS_DEVPORT_TEST_SUPPORT_H
#define K240_TESTS_DEVPORT_TEST_SUPPORT_H

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devport/device_model.h"
#include "records/device_command.h"
#include "records/scan_window.h"

// A DeviceHost held in memory: config text, saved state and sleeps live in public fields, so a
// test can set them before a command and read them after.
class MemoryHost : public DeviceHost {
public:
    std::string config;
    bool hasConfig = true;
    std::string folder;
    std::string identity = "memory.cfg";
    std::string state;
    uint32_t pid = 42;
    int sleptMs = 0;

    ConfigSource LoadConfig(std::string& text, std::string& dir, std::string& id) override
    {
        // With hasConfig false, LoadConfig reports ConfigSource::None and leaves its three outputs
        // untouched.
        if (!hasConfig)
            return ConfigSource::None;
        text = config;
        dir = folder;
        id = identity;
        return ConfigSource::Loaded;
    }
    std::string LoadState() override { return state; }
    // SaveState overwrites state, so a later LoadState, even after Reload, returns what the model
    // last saved.
    void SaveState(const std::string& s) override { state = s; }
    uint32_t ProcessId() override { return pid; }
    // Sleeps only add up in sleptMs, so tests never wait and can check how long the model asked to
    // sleep.
    void SleepMs(int ms) override { sleptMs += ms; }
};

// Outcome of one executed command: the kStiExecute result, the two status bytes written back into
// the block, and the kStiSense value read right after.
struct CommandOutcome {
    int32_t result;
    uint8_t status;
    uint8_t status2;
    int32_t sense;
};

class SimulatedDevice {
public:
    // Holds the host by reference, so the host must outlive this object. Reload builds a new model
    // against the same host and its state.
    explicit SimulatedDevice(MemoryHost& host) : host_(host), model_(std::make_unique<DeviceModel>(host)) {}

    // Drops the model and makes a new one, as unloading and loading the library does.
    void Reload() { model_ = std::make_unique<DeviceModel>(host_); }

    int32_t Op(int32_t op, intptr_t parameter = 0) { return model_->Command(op, parameter); }
    // Passes a pointer to the device-name string, cast to intptr_t, as the open parameter.
    int32_t Open() { return Op(kStiOpen, reinterpret_cast<intptr_t>("Veltrac Orvane K240 Scanner")); }

    // data becomes the block's write data and length. read and readLength, when given, become its
    // read buffer.
    CommandOutcome Execute(uint8_t opcode, uint32_t direction, const std::vector<uint8_t>& data = {},
                           uint8_t* read = nullptr, uint32_t readLength = 0)
    {
        DeviceCommandBlock block{};
        block.opcode = opcode;
        block.direction = direction;
        SetCommandDataLength(block, uint32_t(data.size()));
        if (!data.empty())
            SetCommandWriteData(block, data.data());
        if (read)
            SetCommandReadBuffer(block, read, readLength);
        CommandOutcome out;
        out.result = Op(kStiExecute, reinterpret_cast<intptr_t>(&block));
        out.status = block.status;
        out.status2 = block.status2;
        // Sense is asked after every command, so each outcome carries the sense of that command
        // and not of a later one.
        out.sense = Op(kStiSense);
        return out;
    }

    CommandOutcome Read(uint8_t* buffer, uint32_t n)
    {
        std::vector<uint8_t> count(4);
        // The requested byte count goes out as four big-endian bytes in the write phase. Up to n
        // bytes then come back into buffer.
        WriteBigEndian32(count.data(), n);
        return Execute(kOpReadData, kDirectionWriteThenRead, count, buffer, n);
    }

    // Open, lock, begin the session and set up a scan of `window`, as the
    // data source does; returns the outcome of the first failing command
    // (or of the start).
    CommandOutcome SetUpScan(const ScanWindow& window, bool feeder)
    {
        CommandOutcome out{};
        std::vector<uint8_t> second(kSecondParameterBlockSize, 0);
        second[0] = kSecondParameterByte0;
        second[1] = kSecondParameterByte1;
        second[2] = feeder ? kSecondParameterFeeder : 0;
        std::vector<uint8_t> win(kScanWindowSize);
        EncodeScanWindow(window, win.data());
        const std::vector<uint8_t> reset(4, 0);
        const std::vector<uint8_t> first(kFirstParameterBlock, kFirstParameterBlock + kFirstParameterBlockSize);
        struct Step {
            uint8_t opcode;
            uint32_t direction;
            const std::vector<uint8_t>* data;
        };
        const std::vector<uint8_t> none;
        const Step steps[] = {{kOpReset, kDirectionWrite, &reset},       {kOpParameters, kDirectionWrite, &first},
                              {kOpParameters, kDirectionWrite, &second}, {kOpSetWindow, kDirectionWrite, &win},
                              {kOpStartScan, kDirectionNone, &none}};
        // Order: reset with four zero bytes, the fixed first parameter block, the second block
        // with the feeder flag in byte 2, the encoded window, and the start. The first nonzero
        // result ends the sequence and is returned.
        for (const Step& s : steps) {
            out = Execute(s.opcode, s.direction, *s.data);
            if (out.result != 0)
                return out;
        }
        return out;
    }

    // Reads the whole image in chunks of `chunk` bytes.
    std::vector<uint8_t> ReadAll(size_t total, uint32_t chunk = 65536)
    {
        std::vector<uint8_t> image(total);
        size_t done = 0;
        while (done < total) {
            // The last chunk shrinks to what remains: 100000 bytes in 65536-byte chunks are read
            // as 65536, then 34464.
            const uint32_t n = uint32_t(std::min<size_t>(chunk, total - done));
            if (Read(image.data() + done, n).result != 0)
                break;
            done += n;
        }
        // After a failing read only the bytes of earlier successful reads are kept, so a short
        // vector reports the failure.
        image.resize(done);
        return image;
    }

private:
    MemoryHost& host_;
    std::unique_ptr<DeviceModel> model_;
};

inline ScanWindow MakeWindow(int resolution, int mode, int bits, uint32_t left600, uint32_t top600, uint32_t width600,
                             uint32_t length600, int threshold = 128)
{
    ScanWindow w;
    // Both axes share one resolution, position and size stay in 1/600 inch, and the threshold
    // defaults to 128.
    w.resolutionX = w.resolutionY = uint16_t(resolution);
    w.left = left600;
    w.top = top600;
    w.width = width600;
    w.length = length600;
    w.mode = uint8_t(mode);
    w.bitsPerSample = uint8_t(bits);
    w.threshold = uint8_t(threshold);
    return w;
}

#endif
