// The scan cases of the throughput benchmark and its command line.
#pragma once
#include <string>
#include <vector>

enum class Mechanism { Native, Memory, File };

// "Convert to sRGB" for the runs: as the source has it, off, on, or the
// colour cases once each way.
enum class SrgbChoice { AsItIs, Off, On, Both };

struct ScanCase {
    const char* name;       // for --case and the tables
    const char* title;
    int pixelType;          // TWPT_*
    int bitDepth;
    int bitDepthReduction;  // TWBR_*; -1 leaves the source's
    double dpi;
};

// A4 (8.27 x 11.69 in) in colour at 300 dpi, grey at 600 dpi, line art at 600 dpi.
const std::vector<ScanCase>& AllScanCases();
const char* MechanismName(Mechanism mechanism);

struct BenchOptions {
    std::string dsPath;                    // empty: "Veltrac Orvane K240.ds" beside the program
    int pages = 5;                         // timed pages per case and mechanism
    int warmup = 1;                        // pages scanned first and not counted
    std::vector<const ScanCase*> cases;    // all when none is named
    std::vector<Mechanism> mechanisms;     // all when none is named
    bool feeder = true;                    // false: the glass, one session per page
    bool stages = true;                    // per-stage breakdown through K240_STAGE_TIMES
    bool progress = false;                 // CAP_INDICATORS: show the progress window
    int copies = 3;                        // memcpy repetitions per page (median taken)
    std::string jsonPath;                  // also write the figures as JSON here
    int batch = 0;                         // pages of one feeder batch per run (0: none)
    SrgbChoice srgb = SrgbChoice::AsItIs;  // the source's "Convert to sRGB" switch
};

// Parses argv; prints help or an error and returns false when the program
// should stop (exitCode 0 after --help, 2 after a usage error).
bool ParseBenchOptions(int argc, char** argv, BenchOptions& out, int& exitCode);
