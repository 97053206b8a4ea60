// Scanner simulator configuration for the session tests.
#include "session/source_fixture.h"

#include <windows.h>

// The device state variable is always cleared first, so each configuration starts from a fresh
// device. With no lines, the config variable is removed too and the simulator runs on its
// defaults.
SimulatorConfig::SimulatorConfig(const std::vector<std::string>& lines) {
    SetEnvironmentVariableA("DEVPORT_SIM_STATE", nullptr);
    if (lines.empty()) {
        SetEnvironmentVariableA("DEVPORT_SIM_CONFIG", nullptr);
        return;
    }
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    folder_.Write("devport.cfg", text);
    SetEnvironmentVariableA("DEVPORT_SIM_CONFIG", (folder_.Path() + "devport.cfg").c_str());
}

// Both variables are cleared, so later tests see the defaults.
SimulatorConfig::~SimulatorConfig() {
    SetEnvironmentVariableA("DEVPORT_SIM_CONFIG", nullptr);
    SetEnvironmentVariableA("DEVPORT_SIM_STATE", nullptr);
}
