// The simulator's configuration and log for one test.
#include "device_simulator.h"

#include <windows.h>

#include <fstream>
#include <sstream>

namespace {

// Returns the value of key= found at the start of the line or after a space, up to the next space,
// and an empty string if the key is absent. A start-of-line match wins; otherwise the last match
// is used. The "=" keeps op from matching opcode: for "op=6 opcode=0x4f", Field(line, "op") gives
// "6".
std::string Field(const std::string& line, const std::string& key)
{
    std::string prefix = key + "=";
    size_t start = line.rfind(" " + prefix);
    if (line.compare(0, prefix.size(), prefix) == 0) start = 0;
    else if (start != std::string::npos) start += 1;
    else return std::string();
    start += prefix.size();
    size_t end = line.find(' ', start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// An empty or "0" result counts as success.
bool Failed(const std::string& result)
{
    return !result.empty() && result != "0";
}

// "op=6 opcode=0x4f result=1" becomes "4F!"; opcode 0x4c with data starting 80 becomes "4C80".
// Lines without op appear as "?" plus the raw line.
std::string Token(const std::string& line)
{
    std::string op = Field(line, "op");
    if (op.empty()) return "?" + line;
    if (op != "6") {
        // Operation 7 answers a sense code, not a success or failure.
        return "op" + op + (op != "7" && Failed(Field(line, "result")) ? "!" : "");
    }
    std::string opcode = Field(line, "opcode");
    std::string token = opcode.size() > 2 ? opcode.substr(2) : opcode;
    for (char& c : token) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    if (token == "4C") token += Field(line, "data").substr(0, 2);
    return token + (Failed(Field(line, "result")) ? "!" : "");
}

}  // namespace

DeviceSimulator::DeviceSimulator()
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    char folder[MAX_PATH];
    // With 0 as the unique number, GetTempFileNameA creates an empty file under a fresh name;
    // deleting it frees that name for a private directory.
    GetTempFileNameA(temp, "dev", 0, folder);
    DeleteFileA(folder);
    CreateDirectoryA(folder, nullptr);
    folder_ = std::string(folder) + "\\";
    logPath_ = folder_ + "devport.log";
}

DeviceSimulator::~DeviceSimulator()
{
    // Clears the variables so later simulators do not read a deleted configuration.
    SetEnvironmentVariableA("DEVPORT_SIM_CONFIG", nullptr);
    SetEnvironmentVariableA("DEVPORT_SIM_STATE", nullptr);
    DeleteFileA((folder_ + "devport.cfg").c_str());
    DeleteFileA(logPath_.c_str());
    RemoveDirectoryA(folder_.c_str());
}

void DeviceSimulator::Configure(const std::vector<std::string>& lines)
{
    std::string configPath = folder_ + "devport.cfg";
    std::ofstream config(configPath, std::ios::trunc);
    for (const std::string& line : lines) config << line << "\n";
    config << "log=" << logPath_ << "\n";
    config.close();
    // A fresh log and a zero count make the next Trace start with this configuration's calls.
    DeleteFileA(logPath_.c_str());
    logLinesRead_ = 0;
    SetEnvironmentVariableA("DEVPORT_SIM_CONFIG", configPath.c_str());
    SetEnvironmentVariableA("DEVPORT_SIM_STATE", nullptr);
}

std::vector<std::string> DeviceSimulator::Trace()
{
    std::vector<std::string> trace;
    std::ifstream log(logPath_);
    std::string line;
    size_t index = 0;
    while (std::getline(log, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Skipped lines are still counted, so logLinesRead_ stays a line index into the file.
        if (index++ < logLinesRead_ || line.empty()) continue;
        trace.push_back(Token(line));
    }
    logLinesRead_ = index;
    return trace;
}
