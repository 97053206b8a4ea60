// The simulator's configuration and state texts, read without streams, come
// apart exactly as reading them with std::getline did.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "devport/device_model.h"
#include "devport/sim_config.h"

namespace {

// The reference splitter. std::getline yields no piece for empty text and no trailing empty piece
// after a final separator, but it does yield empty pieces between adjacent separators, for example
// "a\n\nb" gives a, empty, b. Carriage returns stay in the pieces, so "a\r\nb\r\n" gives "a\r" and
// "b\r".
std::vector<std::string> GetlinePieces(const std::string& text, char separator)
{
    std::istringstream in(text);
    std::vector<std::string> pieces;
    for (std::string piece; std::getline(in, piece, separator);)
        pieces.push_back(piece);
    return pieces;
}

TEST(DevportConfigText, SplitsLikeGetline)
{
    const struct {
        const char* text;
        char separator;
    } kCases[] = {
        {"", '\n'},         {"\n", '\n'},       {"a", '\n'},       {"a\n", '\n'},        {"a\n\nb", '\n'},
        {"a\r\nb\r\n", '\n'}, {"\n\na\n\n", '\n'}, {"chart;;x;", ';'}, {";", ';'},         {"1,-1,,2", ','},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(SplitAt(c.text, c.separator), GetlinePieces(c.text, c.separator)) << '"' << c.text << '"';
}

TEST(DevportConfigText, ReadsEveryKeyWithBlanksCommentsAndCarriageReturns)
{
    // The text mixes CRLF and LF endings, blank and comment lines, and spaces around keys and
    // values. The feeder entry " chart ; ;page.pnm;none" drops its blank item and keeps 3 entries.
    // Relative paths get the given folder prefixed. A line without '=' and an unknown key become
    // warnings rather than failures.
    const SimConfig c = ParseSimConfig("# comment\r\n  present = 0 \r\n\r\nfeeder= chart ; ;page.pnm;none\r\n"
                                       "dpi=600\nfault=jam@2:3\nfault_count=4\nlatency_ms=7\nlog=sim.log\nbogus\nwhat=1",
                                       "C:\\cfg\\");
    EXPECT_FALSE(c.present);
    ASSERT_EQ(c.feeder.size(), 3u);
    EXPECT_EQ(c.feeder[0].kind, OriginalSpec::Kind::Chart);
    EXPECT_EQ(c.feeder[1].path, "C:\\cfg\\page.pnm");
    EXPECT_EQ(c.feeder[2].kind, OriginalSpec::Kind::None);
    EXPECT_EQ(c.dpi, 600);
    ASSERT_EQ(c.faults.size(), 1u);
    EXPECT_EQ(c.faults[0].kind, FaultKind::Jam);
    // "jam@2:3" means page 2, band 3.
    EXPECT_EQ(c.faults[0].page, 2);
    EXPECT_EQ(c.faults[0].band, 3);
    EXPECT_EQ(c.faultCount, 4);
    EXPECT_EQ(c.latencyMs, 7);
    EXPECT_EQ(c.logPath, "C:\\cfg\\sim.log");
    EXPECT_EQ(c.warnings, (std::vector<std::string>{"line without '=': bogus", "unknown key: what"}));
}

TEST(DevportConfigText, StateSurvivesItsTextWithNegativeAndLargeValues)
{
    DurableState s;
    // The fingerprint lies near the top of the uint64_t range and the pid above the int32_t range,
    // so both must survive the text at full width.
    s.fingerprint = 18446744073709551557ull;
    s.feederTaken = 2;
    s.pagesDone = 3;
    s.opens = 40;
    s.locks = 5;
    s.readsThisPage = 6;
    s.faultState = {-1, 0, 12};
    const std::string text = SerializeState(s, 4000000000u);
    EXPECT_EQ(text, "k240sim1 pid=4000000000 fp=18446744073709551557 feeder=2 pages=3 opens=40 locks=5 reads=6 "
                    "faults=-1,0,12");
    DurableState back;
    // Surrounding tabs, spaces and a CRLF are accepted. Parsing fails for a different pid, a word
    // without '=', and text that is only whitespace.
    ASSERT_TRUE(ParseState("\t" + text + " \r\n", 4000000000u, back));
    EXPECT_EQ(back.fingerprint, s.fingerprint);
    EXPECT_EQ(back.opens, 40);
    EXPECT_EQ(back.readsThisPage, 6);
    EXPECT_EQ(back.faultState, s.faultState);
    EXPECT_FALSE(ParseState(text, 4000000001u, back)) << "another process";
    EXPECT_FALSE(ParseState("k240sim1 pid", 0, back)) << "a word without '='";
    EXPECT_FALSE(ParseState("   ", 0, back));
}

}  // namespace
