// Command-line options of twscan.
#pragma once
#include <string>

enum class XferMech { Native, Memory, File };

struct ScanOptions {
    std::string dsPath;         // load this source directly; empty: through a source manager
    std::string dsmName = "TWAIN_32.DLL";
    std::string sourceName;     // product name to open; empty: the manager's default / first
    bool listOnly = false;
    bool infoOnly = false;
    int pixelType = -1;         // TWPT_*; -1 keeps the source's
    int bitDepth = 0;
    int bitDepthReduction = -1; // TWBR_*: 0 threshold (line art), 3 error diffusion
    double dpi = 0;
    bool haveArea = false;
    double area[4] = {0, 0, 0, 0}; // left, top, right, bottom in inches
    int scalePercent = 0;
    int feeder = -1;            // 1 feeder, 0 glass, -1 leave
    int count = -1;             // CAP_XFERCOUNT; -1 all
    XferMech mech = XferMech::Native;
    std::string outPattern = "page-%03d.bmp"; // see PageFileName (image_files.h)
    bool progress = true;
    int timeoutSeconds = 120;
    bool showUi = false;        // --ui: the source's dialog chooses and starts the scans
    std::string uiScript;       // --ui-script: steps played on the dialog instead of a person
};

// Parses argv; prints help or an error and returns false when the program should stop.
// exitCode receives 0 after --help and 2 after a usage error.
bool ParseOptions(int argc, char** argv, ScanOptions& out, int& exitCode);
