// Drives the scanner simulator from a test: a private folder with its
// configuration file and call log, and the log read back as a compact trace.
#ifndef K240_TESTS_DEVICE_DEVICE_SIMULATOR_H
#define K240_TESTS_DEVICE_DEVICE_SIMULATOR_H

#include <string>
#include <vector>

class DeviceSimulator {
public:
    DeviceSimulator();   // a fresh private folder
    ~DeviceSimulator();  // removes it and forgets the configuration

    // Writes the configuration (key=value lines; the call log is added) and
    // points the simulator at it with a fresh device state.
    void Configure(const std::vector<std::string>& lines);

    // The calls logged since the last Configure or Trace, one token each:
    // "op1", "op4!" (a failed operation), "op7", "42", "4F!" (a failed
    // command block), "4C80" (reset with its first data byte), ...
    std::vector<std::string> Trace();

    const std::string& Folder() const { return folder_; }

private:
    std::string folder_;
    std::string logPath_;
    size_t logLinesRead_ = 0;
};

#endif  // K240_TESTS_DEVICE_DEVICE_SIMULATOR_H
