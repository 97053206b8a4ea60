// Command line of scan_throughput.
#include "bench_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "twain/twain.h"

namespace {

// Printed as it stands by --help; the defaults it names are set elsewhere, in BenchOptions.
const char kHelp[] =
    "usage: scan_throughput [options]\n"
    "Times A4 pages scanned through the data source with the scanner simulator at\n"
    "zero latency, per transfer mechanism, beside a memcpy of the delivered image.\n"
    "\n"
    "  --ds PATH          the data source (default: \"Veltrac Orvane K240.ds\" beside this program)\n"
    "  --case LIST        cases to run, comma-separated (default all): colour300, grey600, lineart600\n"
    "  --xfer LIST        transfer mechanisms, comma-separated (default all): native, memory, file\n"
    "  --pages N          timed pages per case and mechanism (default 5)\n"
    "  --warmup N         pages scanned before them and not counted (default 1)\n"
    "  --glass            scan the glass once per session instead of N sheets from the feeder\n"
    "  --progress         show the source's progress window (CAP_INDICATORS true)\n"
    "  --no-stages        no per-stage breakdown (K240_STAGE_TIMES left unset)\n"
    "  --copies N         memcpy repetitions per page for the floor (default 3, median taken)\n"
    "  --json FILE        also write every figure as JSON to FILE\n"
    "  --batch N          after each run, one feeder batch of N pages (e.g. 20) timed as a whole,\n"
    "                     with the process's private bytes during it\n"
    "  --srgb off|on|both the source's \"Convert to sRGB\" switch, written in this prefix's registry\n"
    "                     and read by the source's dialog, opened once for it (the values as they\n"
    "                     were are put back at the end); both: the colour case with each (default:\n"
    "                     as the source has it, on unless the dialog read otherwise)\n"
    "  --help             this text\n"
    "Times are medians over the pages: ms per page is the time spent inside the\n"
    "transfer triplets and MSG_ENDXFER of one page.\n";

// Always returns false, so a caller can write return Fail(...); it sets exit code 2, and a null
// value drops the space before it.
bool Fail(const char* what, const char* value, int& exitCode)
{
    std::fprintf(stderr, "scan_throughput: %s%s%s\n(try --help)\n", what, value ? " " : "", value ? value : "");
    exitCode = 2;
    return false;
}

// Decimal only: "" and "12x" fail the end checks, and a value below lowest or above 1000 is
// refused, e.g. "0" when lowest is 1.
bool ParseCount(const char* text, int lowest, int& out)
{
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || value < lowest || value > 1000)
        return false;
    out = static_cast<int>(value);
    return true;
}

// Splits "a,b,c" and hands each item to `take`; false when an item is refused.
template <typename Take>
bool ForEachItem(const char* list, Take take)
{
    // An empty item is refused, so "", "a,,b" and a trailing comma as in "a," all return false.
    std::string items(list);
    size_t start = 0;
    for (;;) {
        size_t comma = items.find(',', start);
        std::string item = items.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (item.empty() || !take(item))
            return false;
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

}  // namespace

const std::vector<ScanCase>& AllScanCases()
{
    // A function-local static built once; ParseBenchOptions stores pointers into it, which stay
    // valid until the program exits.
    static const std::vector<ScanCase> cases = {
        {"colour300", "A4 300 dpi colour", TWPT_RGB, 24, -1, 300},
        {"grey600", "A4 600 dpi grey", TWPT_GRAY, 8, -1, 600},
        {"lineart600", "A4 600 dpi line art", TWPT_BW, 1, TWBR_THRESHOLD, 600},
    };
    return cases;
}

const char* MechanismName(Mechanism mechanism)
{
    switch (mechanism) {
    case Mechanism::Native:
        return "native";
    case Mechanism::Memory:
        return "memory";
    // Covers File and any other value.
    default:
        return "file";
    }
}

// Returns false both for --help (exitCode 0) and for errors (exitCode 2), so the caller tells them
// apart by exitCode; fields of o that no option names are left as they were.
bool ParseBenchOptions(int argc, char** argv, BenchOptions& o, int& exitCode)
{
    exitCode = 0;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            std::fputs(kHelp, stdout);
            return false;
        } else if (!std::strcmp(a, "--glass")) {
            o.feeder = false;
        } else if (!std::strcmp(a, "--progress")) {
            o.progress = true;
        } else if (!std::strcmp(a, "--no-stages")) {
            o.stages = false;
        } else if (!std::strcmp(a, "--ds") || !std::strcmp(a, "--json")) {
            if (!hasValue)
                return Fail("missing value for", a, exitCode);
            (a[2] == 'd' ? o.dsPath : o.jsonPath) = argv[++i];
        } else if (!std::strcmp(a, "--pages") || !std::strcmp(a, "--warmup") || !std::strcmp(a, "--copies") ||
                   !std::strcmp(a, "--batch")) {
            // The third character picks the field: 'p' pages, 'w' warmup, 'c' copies, anything
            // else batch.
            int* target = a[2] == 'p' ? &o.pages : a[2] == 'w' ? &o.warmup : a[2] == 'c' ? &o.copies : &o.batch;
            // Only --warmup accepts 0; the other counts need at least 1.
            if (!hasValue || !ParseCount(argv[++i], a[2] == 'w' ? 0 : 1, *target))
                return Fail("needs a count (0..1000 for --warmup, else 1..1000):", a, exitCode);
        } else if (!std::strcmp(a, "--srgb")) {
            // A missing value becomes "" and so falls through to the error.
            const char* value = hasValue ? argv[++i] : "";
            if (!std::strcmp(value, "off"))
                o.srgb = SrgbChoice::Off;
            else if (!std::strcmp(value, "on"))
                o.srgb = SrgbChoice::On;
            else if (!std::strcmp(value, "both"))
                o.srgb = SrgbChoice::Both;
            else
                return Fail("--srgb takes off, on or both, not", value, exitCode);
        } else if (!std::strcmp(a, "--case")) {
            if (!hasValue)
                return Fail("missing value for", a, exitCode);
            const char* list = argv[++i];
            // Names are not de-duplicated: "grey600,grey600" adds the case twice.
            bool ok = ForEachItem(list, [&](const std::string& name) {
                for (const ScanCase& c : AllScanCases())
                    if (name == c.name) {
                        o.cases.push_back(&c);
                        return true;
                    }
                return false;
            });
            if (!ok)
                return Fail("unknown case in", list, exitCode);
        } else if (!std::strcmp(a, "--xfer")) {
            if (!hasValue)
                return Fail("missing value for", a, exitCode);
            const char* list = argv[++i];
            bool ok = ForEachItem(list, [&](const std::string& name) {
                for (Mechanism m : {Mechanism::Native, Mechanism::Memory, Mechanism::File})
                    if (name == MechanismName(m)) {
                        o.mechanisms.push_back(m);
                        return true;
                    }
                return false;
            });
            if (!ok)
                return Fail("unknown transfer mechanism in", list, exitCode);
        } else {
            return Fail("unknown option", a, exitCode);
        }
    }
    // The defaults apply only when no --case or --xfer was given.
    if (o.cases.empty())
        for (const ScanCase& c : AllScanCases())
            o.cases.push_back(&c);
    if (o.mechanisms.empty())
        o.mechanisms = {Mechanism::Native, Mechanism::Memory, Mechanism::File};
    return true;
}
