// The simulator's configuration: parsed from key=value text (see README.md).
#ifndef K240_DEVPORT_SIM_CONFIG_H
#define K240_DEVPORT_SIM_CONFIG_H

#include <string>
#include <vector>

enum class FaultKind { CoverOpen, NoOriginal, Jam, Busy, PowerOff, Cancel, Op1Fail, Op4Fail };

struct FaultSpec {
    FaultKind kind = FaultKind::CoverOpen;
    int page = 1;   // for Op1Fail / Op4Fail: which open or lock, from 1
    int band = 0;   // 0: the first command block of the page; n: the n-th read
};

// An original: an image file, the built-in chart, or nothing (white).
struct OriginalSpec {
    enum class Kind { Chart, File, None } kind = Kind::Chart;
    std::string path;   // resolved against the configuration's folder
};

struct SimConfig {
    bool present = true;
    OriginalSpec glass;
    std::vector<OriginalSpec> feeder;
    int dpi = 300;
    std::vector<FaultSpec> faults;
    int faultCount = 1;
    int latencyMs = 0;
    std::string logPath;
    std::vector<std::string> warnings;   // unknown keys and bad values, for the log
};

// Parses configuration text; `folder` (with its trailing separator, or
// empty) is put before relative file names.
SimConfig ParseSimConfig(const std::string& text, const std::string& folder);

// The pieces of `text` between `separator`s, as reading it piece by piece
// with std::getline gives them. The simulator reads its texts without streams:
// the locale they set up makes the posix-thread runtime take a thread-local
// storage index that it never gives back, one per load of the library.
std::vector<std::string> SplitAt(const std::string& text, char separator);

bool ParseFaultKind(const std::string& name, FaultKind& kind);
const char* FaultKindName(FaultKind kind);

#endif
