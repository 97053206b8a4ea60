// Parsing of twscan's command line.
#include "options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image_files.h"
#include "twain/twain.h"

// Printed with fputs, so the '%' characters in it are plain text and not format directives.
static const char kHelp[] =
    "usage: twscan [options]\n"
    "Acquires pages from a TWAIN data source into image files.\n"
    "\n"
    "Source:\n"
    "  --ds PATH          load this data source (.ds) directly, without a source manager\n"
    "  --dsm DLL          source manager to use (default TWAIN_32.DLL)\n"
    "  --source NAME      open the source whose product name is NAME (default: the first)\n"
    "  --list             list the sources the source manager knows and stop\n"
    "  --info             print the source's identity and capabilities and stop\n"
    "Scan settings:\n"
    "  --type bw|gray|rgb image type (ICAP_PIXELTYPE)\n"
    "  --bits N           bit depth (1, 8, 24, 48 ...; ICAP_BITDEPTH)\n"
    "  --bilevel threshold|diffusion   how black and white is made (ICAP_BITDEPTHREDUCTION)\n"
    "  --dpi N            resolution in dots per inch (below 32768)\n"
    "  --area L,T,R,B     scan area in inches from the top-left corner\n"
    "  --scale PCT        reduce or enlarge, in percent (ICAP_XSCALING/YSCALING, where offered)\n"
    "  --feeder | --glass paper source\n"
    "  --count N          pages to transfer, 1 to 32767 (default: all the source has)\n"
    "  --xfer native|memory|file   transfer mechanism (default native)\n"
    "  --out PATTERN      output file names (default page-%03d.bmp): %d stands for the page\n"
    "                     number, %0Nd for at least N digits with zeros (%03d: 001), %Nd with\n"
    "                     blanks; every other character, % included, is taken as it is.\n"
    "                     Without a page number the pattern needs --count 1.\n"
    "                     The extension picks the format: .bmp, .png or .tif (PNG and TIFF\n"
    "                     through Windows Imaging Component; 48-bit images need .png or .tif)\n"
    "  --no-progress      hide the source's progress window (CAP_INDICATORS false)\n"
    "  --timeout S        seconds to wait for the source to announce an image (default 120)\n"
    "  --ui               show the source's dialog: every Scan pressed there is saved as pages\n"
    "                     (with --xfer and --out); Close ends the program\n"
    "  --ui-script STEPS  with --ui, play comma-separated steps on the dialog: wait:MS, preview,\n"
    "                     scan, tab:N, down:X:Y, move:X:Y, up:X:Y (preview window pixels),\n"
    "                     shot:NAME (prints \"shot NAME\" and waits 2 s),\n"
    "                     dialog:about|resolution|size|favorite:NAME (opens that dialog, prints\n"
    "                     \"shot NAME X Y W H\" with its screen rectangle, waits 2 s, cancels it),\n"
    "                     close\n"
    "  --help             this text\n"
    "Exit codes: 0 all pages written, 1 TWAIN or file failure, 2 usage error, 3 cancelled.\n";

// Adds ": value" only when value is not null; at --area with a missing value, v is still null and
// only the message is printed. Sets exitCode to 2 and returns false, so each caller can write
// "return Fail(...)".
static bool Fail(const char* what, const char* value, int& exitCode)
{
    std::fprintf(stderr, "twscan: %s%s%s\n(try --help)\n", what, value ? ": " : "", value ? value : "");
    exitCode = 2;
    return false;
}

// A finite number above 0 and at most `most`; whole when `whole` is set.
static bool ParseNumber(const char* s, double most, bool whole, double& v)
{
    // strtod must consume the whole text: "12abc" and "" fail the end tests, while "0", negatives,
    // "inf" and "nan" fail the value tests. For example, "--bits 8.5" is rejected because
    // floor(8.5) is 8, but "--dpi 300.5" passes because dpi is not whole.
    char* end = nullptr;
    v = std::strtod(s, &end);
    return end != s && *end == 0 && std::isfinite(v) && v > 0 && v <= most && (!whole || v == std::floor(v));
}

static bool HasPageField(const std::string& pattern)
{
    // Renders pages 1 and 2 and compares them: "page-%03d.bmp" gives page-001.bmp and
    // page-002.bmp, so the result is true; "scan.bmp" or "100%.bmp" give the same name twice, so
    // it is false.
    return PageFileName(pattern, 1) != PageFileName(pattern, 2);
}

// The numeric options and the most each takes: resolutions travel as TW_FIX32
// (whole part a signed 16-bit number), the page count as TW_INT16.
struct Limit {
    const char* name;
    double most;
    const char* mostText;
    bool whole;
};
// mostText is copied into the error message as it stands, so it has to state the same bound as
// most.
static const Limit kLimits[] = {
    {"--bits", 65535, "65535", true},       {"--dpi", 32767.99, "32767.99", false},
    {"--scale", 100000, "100000", true},    {"--count", 32767, "32767", true},
    {"--timeout", 100000, "100000", true},
};

// Exact name match; returns a pointer into the static table, or nullptr so the option chain falls
// through to "unknown option".
static const Limit* FindLimit(const char* option)
{
    for (const Limit& limit : kLimits)
        if (!std::strcmp(option, limit.name))
            return &limit;
    return nullptr;
}

bool ParseOptions(int argc, char** argv, ScanOptions& o, int& exitCode)
{
    exitCode = 0;
    // Arguments are read left to right and a repeated option overwrites the earlier one: "--feeder
    // --glass" ends with the glass.
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // Moves i past the value it takes, so the loop does not read that value again as an
        // option; at the last argument it returns false and leaves v untouched.
        auto value = [&](const char*& v) {
            if (i + 1 >= argc)
                return false;
            v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        double n = 0;
        if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            std::fputs(kHelp, stdout);
            // Returning false with exitCode still 0 makes the program exit successfully after
            // printing help.
            return false;
        } else if (!std::strcmp(a, "--list")) {
            o.listOnly = true;
        } else if (!std::strcmp(a, "--info")) {
            o.infoOnly = true;
        } else if (!std::strcmp(a, "--feeder")) {
            o.feeder = 1;
        } else if (!std::strcmp(a, "--glass")) {
            o.feeder = 0;
        } else if (!std::strcmp(a, "--ui")) {
            o.showUi = true;
        } else if (!std::strcmp(a, "--ui-script")) {
            if (!value(v))
                return Fail("missing value for", a, exitCode);
            o.uiScript = v;
            // A script is played on the dialog, so it implies --ui.
            o.showUi = true;
        } else if (!std::strcmp(a, "--no-progress")) {
            o.progress = false;
        } else if (std::string* text = !std::strcmp(a, "--ds")       ? &o.dsPath
                                       : !std::strcmp(a, "--dsm")    ? &o.dsmName
                                       : !std::strcmp(a, "--source") ? &o.sourceName
                                       : !std::strcmp(a, "--out")    ? &o.outPattern
                                                                     : nullptr) {
            if (!value(v))
                return Fail("missing value for", a, exitCode);
            *text = v;
        } else if (!std::strcmp(a, "--type")) {
            if (!value(v))
                return Fail("missing value for", a, exitCode);
            if (!std::strcmp(v, "bw"))
                o.pixelType = TWPT_BW;
            else if (!std::strcmp(v, "gray"))
                o.pixelType = TWPT_GRAY;
            else if (!std::strcmp(v, "rgb"))
                o.pixelType = TWPT_RGB;
            else
                return Fail("unknown image type (bw, gray or rgb)", v, exitCode);
        } else if (!std::strcmp(a, "--bilevel")) {
            if (!value(v))
                return Fail("missing value for", a, exitCode);
            if (!std::strcmp(v, "threshold"))
                o.bitDepthReduction = 0;
            else if (!std::strcmp(v, "diffusion"))
                o.bitDepthReduction = 3;
            else
                return Fail("unknown bilevel method (threshold or diffusion)", v, exitCode);
        } else if (!std::strcmp(a, "--xfer")) {
            if (!value(v))
                return Fail("missing value for", a, exitCode);
            if (!std::strcmp(v, "native"))
                o.mech = XferMech::Native;
            else if (!std::strcmp(v, "memory"))
                o.mech = XferMech::Memory;
            else if (!std::strcmp(v, "file"))
                o.mech = XferMech::File;
            else
                return Fail("unknown transfer mechanism (native, memory or file)", v, exitCode);
        } else if (!std::strcmp(a, "--area")) {
            // Short-circuiting keeps sscanf from reading a null v. sscanf may have filled some
            // corners before failing, but haveArea stays false unless both checks pass, for
            // example "0,0,8.5,11".
            if (!value(v) || std::sscanf(v, "%lf,%lf,%lf,%lf", &o.area[0], &o.area[1], &o.area[2], &o.area[3]) != 4)
                return Fail("--area needs L,T,R,B in inches", v, exitCode);
            // Only the order of the edges and non-negative left/top are checked; right and bottom
            // have no upper bound here.
            if (o.area[2] <= o.area[0] || o.area[3] <= o.area[1] || o.area[0] < 0 || o.area[1] < 0)
                return Fail("--area must have right > left >= 0 and bottom > top >= 0", v, exitCode);
            o.haveArea = true;
        } else if (const Limit* limit = FindLimit(a)) {
            if (!value(v))
                return Fail("missing value for", a, exitCode);
            if (!ParseNumber(v, limit->most, limit->whole, n)) {
                std::string what = std::string(a) + " needs a " + (limit->whole ? "whole " : "") +
                                   "positive number up to " + limit->mostText;
                return Fail(what.c_str(), v, exitCode);
            }
            // Dispatches on the third character of the option name: --bits 'b', --dpi 'd', --scale
            // 's', --count 'c', anything else --timeout. New entries in kLimits need a third
            // character that none of these uses.
            if (a[2] == 'b')
                o.bitDepth = static_cast<int>(n);
            else if (a[2] == 'd')
                o.dpi = n;
            else if (a[2] == 's')
                o.scalePercent = static_cast<int>(n);
            else if (a[2] == 'c')
                o.count = static_cast<int>(n);
            else
                o.timeoutSeconds = static_cast<int>(n);
        } else {
            return Fail("unknown option", a, exitCode);
        }
    }
    // The default count of -1 means all pages, so only an explicit --count 1 allows a fixed name.
    // The check runs after the loop, so the order of --out and --count does not matter.
    if (o.count != 1 && !HasPageField(o.outPattern))
        return Fail("--out has no page number (%d or %03d) and more than one page may come (--count 1 allows it)",
                    o.outPattern.c_str(), exitCode);
    return true;
}
