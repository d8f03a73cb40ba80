// The board program's command line: what each form of the monitor and mode
// options gives, and the forms it refuses before anything starts.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tools/board/board_options.h"

namespace {

// One command line that must parse and what it must give. The last two fields have defaults, so a
// row that says nothing about DVI may end after outDir and still checks that no DVI monitor was
// attached.
struct AcceptedCase {
    const char* name;
    std::vector<std::string> args;
    MonitorChoice::Kind monitor;
    std::string edidFile;
    DWORD width, height, bpp;  // 0: no mode asked for
    std::string outDir;
    MonitorChoice::Kind dvi = MonitorChoice::None;
    std::string dviFile = "";
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the struct's namespace;
// without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const AcceptedCase& c, std::ostream* os) { *os << c.name; }

// The values are positional, in the order of AcceptedCase's fields. A row without --out expects
// "shots", and one without a CRT choice expects the built-in monitor.
const AcceptedCase AcceptedCases[] = {
    {"Defaults", {}, MonitorChoice::BuiltIn, "", 0, 0, 0, "shots"},
    {"EdidFile", {"--monitor", "crt=edid/a-1.bin"}, MonitorChoice::File, "edid/a-1.bin", 0, 0, 0, "shots"},
    {"NoMonitor", {"--monitor", "none"}, MonitorChoice::None, "", 0, 0, 0, "shots"},
    {"Mode", {"--mode", "1024x768x16", "--out", "x/"}, MonitorChoice::BuiltIn, "", 1024, 768, 16, "x/"},
    // Decimal even with leading zeros: "0640" is not octal.
    {"ModeLeadingZeros", {"--mode", "0640x0480x08"}, MonitorChoice::BuiltIn, "", 640, 480, 8, "shots"},
    {"CrtNone", {"--monitor", "crt=none"}, MonitorChoice::None, "", 0, 0, 0, "shots"},
    {"DviBesideNoCrt", {"--monitor", "none", "--monitor", "dvi=edid/d-1.bin"}, MonitorChoice::None, "", 0, 0, 0,
     "shots", MonitorChoice::File, "edid/d-1.bin"},
    {"DviNone", {"--monitor", "dvi=none"}, MonitorChoice::BuiltIn, "", 0, 0, 0, "shots"},
};

class AcceptedOptions : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedOptions, GiveTheMonitorModeAndFolder) {
    const AcceptedCase& c = GetParam();
    std::string error;
    const auto options = ParseBoardOptions(c.args, &error);
    // Stops the test on a refused command line, since the checks below dereference the optional;
    // the parser's message is printed as the reason.
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_EQ(options->crt.kind, c.monitor);
    EXPECT_EQ(options->crt.edidFile, c.edidFile);
    EXPECT_EQ(options->outDir, c.outDir);
    EXPECT_EQ(options->dvi.kind, c.dvi);
    EXPECT_EQ(options->dvi.edidFile, c.dviFile);
    // The mode must be present exactly when the row names a width: one not asked for has to be
    // absent, not a mode of zeros. It is an ASSERT because the lines below read through
    // options->mode.
    ASSERT_EQ(options->mode.has_value(), c.width != 0);
    if (c.width) {
        EXPECT_EQ(options->mode->width, c.width);
        EXPECT_EQ(options->mode->height, c.height);
        EXPECT_EQ(options->mode->bpp, c.bpp);
    }
}

// GoogleTest takes only letters, digits and underscores in these names and wants them unique,
// which binds the name field of each row.
INSTANTIATE_TEST_SUITE_P(BoardCommandLine, AcceptedOptions, ::testing::ValuesIn(AcceptedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A panel is attached beside the CRT's monitor, each once.
TEST(BoardCommandLine, APanelBesideTheCrt) {
    std::string error;
    // 21 is the highest row the parser takes; RefusedCases holds 22 as the first one past the
    // table. The crt option after it shows that the two outputs don't count as the same one given
    // twice.
    const auto options = ParseBoardOptions({"--monitor", "lcd=21", "--monitor", "crt=none"}, &error);
    ASSERT_TRUE(options.has_value()) << error;
    ASSERT_TRUE(options->lcdRow.has_value());
    EXPECT_EQ(*options->lcdRow, 21u);
    EXPECT_EQ(options->crt.kind, MonitorChoice::None);
    // Without an lcd option the row is empty rather than 0. The result is dereferenced unchecked
    // because the Defaults case above already requires an empty command line to parse.
    EXPECT_FALSE(ParseBoardOptions({}, &error)->lcdRow.has_value());
}

// A TV of a standard code the driver's settings take, beside the CRT.
TEST(BoardCommandLine, ATvOfAStandardBesideTheCrt) {
    std::string error;
    // The codes are a set of single values, not a range or a mask: 3 lies between 2 and 16 and
    // equals 1 | 2, yet RefusedCases expects it to be refused. 16384 is accepted in decimal only,
    // its hex form 0x4000 being refused too.
    for (DWORD standard : {1u, 2u, 16u, 16384u}) {
        const auto options = ParseBoardOptions({"--monitor", "tv=" + std::to_string(standard)}, &error);
        ASSERT_TRUE(options.has_value()) << error;
        ASSERT_TRUE(options->tvStandard.has_value());
        EXPECT_EQ(*options->tvStandard, standard);
        EXPECT_EQ(options->crt.kind, MonitorChoice::BuiltIn);
    }
    EXPECT_FALSE(ParseBoardOptions({}, &error)->tvStandard.has_value());
}

// The board's default registry stands unless the user chooses the registry
// or the mode; "none" is no file.
TEST(BoardCommandLine, TheDefaultRegistryGivesWayToAChoice) {
    struct Case {
        std::vector<std::string> args;
        bool defaultRegistry;
        std::vector<std::string> regFiles;
    };
    // The second row shows that choosing a monitor or a folder leaves the default registry in
    // place. The last shows that a mode alone removes it although no registry file is named. Files
    // are kept in the order given.
    const Case cases[] = {
        {{}, true, {}},
        {{"--monitor", "none", "--out", "x"}, true, {}},
        {{"--reg", "none"}, false, {}},
        {{"--reg", "a.reg", "--reg", "b.reg"}, false, {"a.reg", "b.reg"}},
        {{"--mode", "800x600x8"}, false, {}},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto options = ParseBoardOptions(c.args, &error);
        ASSERT_TRUE(options.has_value()) << error;
        // The loop is one test for all rows, so the arguments are printed to tell which row
        // failed.
        EXPECT_EQ(options->defaultRegistry, c.defaultRegistry) << ::testing::PrintToString(c.args);
        EXPECT_EQ(options->regFiles, c.regFiles) << ::testing::PrintToString(c.args);
    }
}

// A command line that must be refused. The error field is only a fragment that the message has to
// contain, so the rest of the wording may change freely.
struct RefusedCase {
    const char* name;
    std::vector<std::string> args;
    const char* error;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// The fragment also tells which check refused the line. "-1024x768x16" must give "--mode takes":
// the leading dash doesn't make it an option of its own, so it is read as a bad value and not as a
// missing one. 99999999999 is beyond the 4294967295 that a DWORD holds and must be refused, not
// wrapped to a smaller width.
const RefusedCase RefusedCases[] = {
    {"ModeWithoutDepth", {"--mode", "1024x768"}, "--mode takes"},
    {"ModeTrailingX", {"--mode", "1024x768x"}, "--mode takes"},
    {"ModeZeroWidth", {"--mode", "0x600x16"}, "--mode takes"},
    {"ModeSign", {"--mode", "-1024x768x16"}, "--mode takes"},
    {"ModeFourFields", {"--mode", "1024x768x16x60"}, "--mode takes"},
    {"ModeHugeNumber", {"--mode", "99999999999x768x16"}, "--mode takes"},
    {"MonitorWithoutFile", {"--monitor", "crt="}, "--monitor takes"},
    {"MonitorOtherKind", {"--monitor", "vga=a.bin"}, "--monitor takes"},
    {"TvStandardNotACode", {"--monitor", "tv=3"}, "--monitor takes"},
    {"TvStandardInHex", {"--monitor", "tv=0x4000"}, "--monitor takes"},
    {"TvStandardFile", {"--monitor", "tv=a.bin"}, "--monitor takes"},
    {"TwoTvs", {"--monitor", "tv=1", "--monitor", "tv=2"}, "--monitor tv is given twice"},
    {"PanelRowNotANumber", {"--monitor", "lcd=a.bin"}, "--monitor takes"},
    {"PanelRowPastTheTable", {"--monitor", "lcd=22"}, "--monitor takes"},
    {"PanelRowNegative", {"--monitor", "lcd=-1"}, "--monitor takes"},
    {"TwoPanels", {"--monitor", "lcd=2", "--monitor", "lcd=3"}, "--monitor lcd is given twice"},
    {"MonitorWithoutKind", {"--monitor", "=a.bin"}, "--monitor takes"},
    // One monitor per output: a second one for the same output is refused,
    // the plain "none" being the CRT's.
    {"SameOutputTwice", {"--monitor", "none", "--monitor", "crt=b.bin"}, "--monitor crt is given twice"},
    {"DviWithoutFile", {"--monitor", "dvi="}, "--monitor takes"},
    {"DviTwice", {"--monitor", "dvi=a.bin", "--monitor", "dvi=none"}, "--monitor dvi is given twice"},
    {"DpTwice", {"--monitor", "dp=a.bin", "--monitor", "dp=none"}, "--monitor dp is given twice"},
    {"DpWithoutFile", {"--monitor", "dp="}, "--monitor takes"},
    {"MissingValue", {"--out"}, "--out needs a value"},
};

class RefusedOptions : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedOptions, NameWhatIsWrong) {
    const RefusedCase& c = GetParam();
    std::string error;
    EXPECT_FALSE(ParseBoardOptions(c.args, &error).has_value());
    // A refusal alone isn't enough: a line turned down for some other reason fails here, and the
    // message that came instead is printed.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(BoardCommandLine, RefusedOptions, ::testing::ValuesIn(RefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
