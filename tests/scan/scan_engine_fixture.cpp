// The engine tests' shared originals and the simulator's log.
#include "scan_engine_fixture.h"

#include <fstream>

TempFolder* ScanEngineTest::folder_;
TestImage* ScanEngineTest::colour_;
TestImage* ScanEngineTest::bilevel_;

std::vector<std::string> ScanEngineTest::CommandData(const std::string& opcode)
{
    std::vector<std::string> data;
    std::ifstream log(sim.Folder() + "devport.log");
    std::string line;
    while (std::getline(log, line)) {
        // The trailing space keeps "0x4" from matching "0x45"; a matching line without data adds
        // an empty entry.
        if (line.find("opcode=" + opcode + " ") == std::string::npos) continue;
        size_t at = line.find(" data=");
        if (at == std::string::npos) {
            data.push_back("");
            continue;
        }
        // Skips " data=" and takes the text up to the next space or the end of the line.
        at += 6;
        data.push_back(line.substr(at, line.find(' ', at) - at));
    }
    return data;
}
