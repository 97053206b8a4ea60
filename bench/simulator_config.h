// What the scanning benchmarks share: the scanner simulator pointed at a
// configuration written for the run, starting from a fresh device state.
#pragma once
#include <windows.h>

#include <fstream>
#include <string>

inline bool UseSimulatorConfig(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::trunc);
    out << text;
    out.close();
    if (!out)
        return false;
    SetEnvironmentVariableA("DEVPORT_SIM_CONFIG", path.c_str());
    SetEnvironmentVariableA("DEVPORT_SIM_STATE", nullptr);
    return true;
}
