// Parsing of the simulator's key=value configuration.
#include "devport/sim_config.h"

#include <cstdlib>

namespace {

struct KindName {
    FaultKind kind;
    const char* name;
};
// ParseFaultKind and FaultKindName both search this table in order, so a kind missing from it
// prints as "?".
constexpr KindName kKindNames[] = {
    {FaultKind::CoverOpen, "cover_open"}, {FaultKind::NoOriginal, "no_original"}, {FaultKind::Jam, "jam"},
    {FaultKind::Busy, "busy"},           {FaultKind::PowerOff, "power_off"},     {FaultKind::Cancel, "cancel"},
    {FaultKind::Op1Fail, "op1_fail"},    {FaultKind::Op4Fail, "op4_fail"},
};

std::string Trim(const std::string& s)
{
    const char* blanks = " \t\r\n";
    const size_t a = s.find_first_not_of(blanks);
    // A string that is entirely blanks trims to an empty string.
    if (a == std::string::npos)
        return "";
    return s.substr(a, s.find_last_not_of(blanks) - a + 1);
}

bool ParseInt(const std::string& s, int low, int high, int& out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    // The whole string must be a decimal number inside [low, high]. "12x" fails, and a strtol
    // overflow lands outside every range used here. On failure out is left unchanged.
    if (*end != '\0' || v < low || v > high)
        return false;
    out = int(v);
    return true;
}

bool IsAbsolute(const std::string& path)
{
    // A path counts as absolute if it starts with a slash or backslash, or has a colon as its
    // second character, as in "C:x".
    return (!path.empty() && (path[0] == '/' || path[0] == '\\')) || (path.size() > 1 && path[1] == ':');
}

OriginalSpec ParseOriginal(const std::string& value, const std::string& folder)
{
    OriginalSpec o;
    if (value == "chart") {
        o.kind = OriginalSpec::Kind::Chart;
    } else if (value == "none" || value.empty()) {
        o.kind = OriginalSpec::Kind::None;
    } else {
        o.kind = OriginalSpec::Kind::File;
        // A relative file name is joined onto folder as written.
        o.path = IsAbsolute(value) ? value : folder + value;
    }
    return o;
}

// The syntax is "kind@page" or "kind@page:band", with page and band in 1..1000000 and band 0 when
// it is omitted. Example: "jam@3:2" gives Jam, page 3, band 2.
bool ParseFault(const std::string& value, FaultSpec& fault)
{
    const size_t at = value.find('@');
    if (at == std::string::npos || !ParseFaultKind(Trim(value.substr(0, at)), fault.kind))
        return false;
    std::string where = Trim(value.substr(at + 1));
    fault.band = 0;
    const size_t colon = where.find(':');
    if (colon != std::string::npos) {
        if (!ParseInt(Trim(where.substr(colon + 1)), 1, 1000000, fault.band))
            return false;
        where = Trim(where.substr(0, colon));
    }
    return ParseInt(where, 1, 1000000, fault.page);
}

}  // namespace

// Empty text gives no pieces, and a trailing separator adds no empty last piece. Example: "a;;b;"
// gives "a", "", "b".
std::vector<std::string> SplitAt(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

bool ParseFaultKind(const std::string& name, FaultKind& kind)
{
    for (const KindName& k : kKindNames)
        if (name == k.name) {
            kind = k.kind;
            return true;
        }
    return false;
}

const char* FaultKindName(FaultKind kind)
{
    for (const KindName& k : kKindNames)
        if (kind == k.kind)
            return k.name;
    return "?";
}

SimConfig ParseSimConfig(const std::string& text, const std::string& folder)
{
    SimConfig config;
    // A later key replaces an earlier one, except fault entries, which add up. Unknown keys and
    // bad values become warnings rather than failures.
    for (std::string line : SplitAt(text, '\n')) {
        line = Trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            config.warnings.push_back("line without '=': " + line);
            continue;
        }
        const std::string key = Trim(line.substr(0, eq));
        const std::string value = Trim(line.substr(eq + 1));
        bool ok = true;
        if (key == "present") {
            int v = 1;
            // A bad value leaves v at 1, so present ends up true.
            ok = ParseInt(value, 0, 1, v);
            config.present = v != 0;
        } else if (key == "glass") {
            config.glass = ParseOriginal(value, folder);
        } else if (key == "feeder") {
            // Each feeder line replaces the whole list. Its items are separated by ';', and blank
            // items are skipped.
            config.feeder.clear();
            for (const std::string& item : SplitAt(value, ';'))
                if (!Trim(item).empty())
                    config.feeder.push_back(ParseOriginal(Trim(item), folder));
        } else if (key == "dpi") {
            // When parsing fails, dpi and the other numeric settings keep their earlier value.
            ok = ParseInt(value, 1, 9600, config.dpi);
        } else if (key == "fault") {
            FaultSpec fault;
            ok = ParseFault(value, fault);
            if (ok)
                config.faults.push_back(fault);
        } else if (key == "fault_count") {
            ok = ParseInt(value, 1, 1000000, config.faultCount);
        } else if (key == "latency_ms") {
            ok = ParseInt(value, 0, 600000, config.latencyMs);
        } else if (key == "log") {
            // An empty log value stays empty, and a relative one is joined onto folder.
            config.logPath = value.empty() || IsAbsolute(value) ? value : folder + value;
        } else {
            config.warnings.push_back("unknown key: " + key);
        }
        if (!ok)
            config.warnings.push_back("bad value for " + key + ": " + value);
    }
    return config;
}
