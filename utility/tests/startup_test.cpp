// WinMain on the simulated board: the rotation still waiting for a restart,
// the screen-size minimum, the single sheet and the pages it offers.
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "utility/escape/escape_client.h"
#include "utility/tests/utility_fixture.h"

namespace utility_test {
namespace {

constexpr const char16_t* kRotate = u"System\\CurrentControlSet\\Services\\Quarn\\Lumo\\Rotate";
constexpr const char16_t* kDriver = u"Drivers\\Display\\Tamber";
const char kQuestion[] =
    "Warning! / You must restart your computer for the settings\nchanged last time to take effect. If you click "
    "\"Yes\"\nto open Moncalo now, the changed settings\nwill be discarded and reset.\n\nDo you want to continue?\n\n";
const char kTooLow[] = "Warning! / The resolution is too low to run Moncalo.";
const char kNoExtEscape[] = "msg / Fail to call ExtEscape";

class Startup : public UtilityBoard {
protected:
    // Runs WinMain; when the sheet shows the test looks at it and the user
    // closes it. True when a sheet showed.
    bool RunAndCloseTheSheet(const std::function<void(HWND)>& look = nullptr) {
        bool shown = false;
        wt::SetIdleScript([&] {
            HWND sheet = wt::ActiveModal();
            if (!sheet || sheet != Sheet()) return false;
            shown = true;
            if (look) look(sheet);
            return wt::PressCancel(sheet);
        });
        EXPECT_EQ(RunUtility(), 0);
        return shown;
    }
    // The tab titles of the sheet WinMain opens (empty: no sheet).
    std::vector<std::string> Tabs() {
        std::vector<std::string> tabs;
        RunAndCloseTheSheet([&](HWND sheet) {
            for (const auto& t : wt::SheetTabs(sheet)) tabs.push_back(platform::Narrow(t));
        });
        return tabs;
    }
    bool ImageWritten() const { return std::filesystem::exists(windowing::HostPath(u"\\Hard Disk\\wcereg")); }
    static std::vector<std::vector<BYTE>> Sent(DWORD request) {
        std::vector<std::vector<BYTE>> out;
        for (const auto& call : gdi::EscapeLog()) {
            DWORD number = 0;
            if (call.code == static_cast<int>(UtilityEscape) && call.input.size() >= 4)
                std::memcpy(&number, call.input.data(), 4);
            if (call.code == static_cast<int>(UtilityEscape) && number == request) out.push_back(call.input);
        }
        return out;
    }
};

struct RotationCase {
    const char* name;
    std::optional<DWORD> status;  // OrientationStatus; none: missing
    DWORD inEffect;               // the driver's RotationDegree at its start
    int answer;                   // to the question, when it is asked
};
void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.name; }

class PendingRotation : public Startup, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(PendingRotation, IsAskedAboutOnlyWhenItDiffersFromTheOneInEffect) {
    const RotationCase& c = GetParam();
    BoardSetup setup;
    setup.registry.push_back({kDriver, u"RotationDegree", c.inEffect});
    if (c.status) setup.registry.push_back({kRotate, u"OrientationStatus", *c.status});
    Boot(setup);
    const bool asked = c.status.value_or(0) != c.inEffect;
    if (asked) wt::AnswerMessageBox(c.answer);
    platform::ClearRegistryWriteLog();

    bool imageBeforeSheet = false;
    const bool shown = RunAndCloseTheSheet([&](HWND) { imageBeforeSheet = ImageWritten(); });

    EXPECT_EQ(Boxes(), asked ? std::vector<std::string>{kQuestion} : std::vector<std::string>{});
    if (!asked || c.answer == IDYES) {
        EXPECT_TRUE(shown);
    } else {
        EXPECT_FALSE(shown);
        EXPECT_TRUE(platform::RegistryWriteLog().empty());
    }
    if (asked && c.answer == IDYES) {
        // The rotation in effect is sent again, stored for the next start,
        // noted as settled and saved before the sheet opens.
        const auto sent = Sent(32);
        ASSERT_EQ(sent.size(), 1u);
        const DWORD expected[3] = {32, 0, c.inEffect};
        EXPECT_EQ(std::memcmp(sent[0].data(), expected, sizeof expected), 0);
        EXPECT_EQ(sent[0].size(), sizeof expected);
        EXPECT_EQ(platform::GetRegistryDword(kDriver, u"RotationDegree"), c.inEffect);
        EXPECT_EQ(platform::GetRegistryDword(kRotate, u"OrientationStatus"), c.inEffect);
        EXPECT_TRUE(imageBeforeSheet);
    } else {
        EXPECT_TRUE(Sent(32).empty());
        EXPECT_EQ(platform::GetRegistryDword(kRotate, u"OrientationStatus"), c.status);
        EXPECT_FALSE(ImageWritten());
    }
}

INSTANTIATE_TEST_SUITE_P(
    OrientationStatus, PendingRotation,
    ::testing::Values(RotationCase{"MissingAtLandscape", std::nullopt, 0, IDYES},
                      RotationCase{"MissingAtPortraitYes", std::nullopt, 1, IDYES},
                      RotationCase{"MissingAtPortraitNo", std::nullopt, 1, IDNO},
                      RotationCase{"EqualAtLandscape", 0, 0, IDNO}, RotationCase{"EqualAtPortrait", 1, 1, IDNO},
                      RotationCase{"DifferentAtLandscapeYes", 3, 0, IDYES},
                      RotationCase{"DifferentAtLandscapeNo", 3, 0, IDNO},
                      RotationCase{"DifferentAtPortraitYes", 2, 1, IDYES},
                      RotationCase{"DifferentAtPortraitNo", 0, 1, IDNO}),
    [](const ::testing::TestParamInfo<RotationCase>& info) { return std::string(info.param.name); });

struct ResolutionCase {
    const char* name;
    DWORD width, height;
    bool runs;
};
void PrintTo(const ResolutionCase& c, std::ostream* os) { *os << c.name; }

class Resolution : public Startup, public ::testing::WithParamInterface<ResolutionCase> {};

TEST_P(Resolution, BelowTheMinimumTheSheetDoesNotOpen) {
    const ResolutionCase& c = GetParam();
    Boot({.width = c.width, .height = c.height});
    if (!c.runs) wt::AnswerMessageBox(IDOK);
    EXPECT_EQ(RunAndCloseTheSheet(), c.runs);
    EXPECT_EQ(Boxes(), c.runs ? std::vector<std::string>{} : std::vector<std::string>{kTooLow});
}

INSTANTIATE_TEST_SUITE_P(BoardModes, Resolution,
                         ::testing::Values(ResolutionCase{"Mode320x240", 320, 240, false},
                                           ResolutionCase{"Mode400x300", 400, 300, false},
                                           ResolutionCase{"Mode512x384", 512, 384, true}),
                         [](const ::testing::TestParamInfo<ResolutionCase>& info) { return std::string(info.param.name); });

// 400 x 600 is no mode of the driver's: the screen size the program reads is
// set, and the orientation in effect comes from the tap.
class Portrait : public Startup, public ::testing::WithParamInterface<DWORD> {};

TEST_P(Portrait, Needs384By512WhereLandscapeNeeds512By384) {
    const DWORD orientation = GetParam();
    Boot({.registry = {{kRotate, u"OrientationStatus", orientation}}});
    gdi::SetReportedResolution(400, 600);
    const DWORD answer[2] = {orientation, 1};
    gdi::ArmEscapeAnswer(UtilityEscape, 31, 1,
                         {reinterpret_cast<const BYTE*>(answer), reinterpret_cast<const BYTE*>(answer + 2)});
    const bool portrait = orientation == 1;
    if (!portrait) wt::AnswerMessageBox(IDOK);
    EXPECT_EQ(RunAndCloseTheSheet(), portrait);
    EXPECT_EQ(Boxes(), portrait ? std::vector<std::string>{} : std::vector<std::string>{kTooLow});
}

INSTANTIATE_TEST_SUITE_P(At400x600, Portrait, ::testing::Values(1u, 0u));

TEST_F(Startup, ASecondStartBringsTheFirstSheetForwardAndOpensNoOther) {
    Boot();
    int sheets = -1;
    bool inFront = false;
    RunAndCloseTheSheet([&](HWND sheet) {
        // Another program's window lies over the sheet when the second start comes.
        HWND other = CreateWindowExW(0, u"static", u"Another program", WS_POPUP | WS_VISIBLE, 0, 0, 100, 40, nullptr,
                                     nullptr, TestInstance(), nullptr);
        ASSERT_EQ(wt::TopLevelWindows().back(), other);
        EXPECT_EQ(RunUtility(), 0);
        sheets = 0;
        for (HWND w : wt::TopLevelWindows())
            if (wt::GetText(w) == kUtilityCaption) ++sheets;
        inFront = wt::TopLevelWindows().back() == sheet;
    });
    EXPECT_EQ(sheets, 1);
    EXPECT_TRUE(inFront);
    EXPECT_TRUE(Boxes().empty());
}

struct ChipPages {
    const char* name;
    WORD boardChip;
    std::optional<DWORD> tappedChipId;  // GetChipId answered by the tap
    bool iga;
};
void PrintTo(const ChipPages& c, std::ostream* os) { *os << c.name; }

class OfferedPages : public Startup, public ::testing::WithParamInterface<ChipPages> {};

// No Overlay page: the overlay colour escape answers -1 until the overlay exists.
TEST_P(OfferedPages, InSheetOrderWithIgaOnlyForItsChips) {
    const ChipPages& c = GetParam();
    Boot({.chipId = c.boardChip});
    if (c.tappedChipId) {
        const DWORD id[2] = {*c.tappedChipId, 0};
        gdi::ArmEscapeAnswer(UtilityEscape, 1, 1, {reinterpret_cast<const BYTE*>(id), reinterpret_cast<const BYTE*>(id + 2)});
    }
    std::vector<std::string> expected = {"Display", "Gamma", "Info", "Rotate"};
    if (c.iga) expected.push_back("IGA");
    EXPECT_EQ(Tabs(), expected);
    EXPECT_TRUE(Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Chips, OfferedPages,
    ::testing::Values(ChipPages{"RK10", 0x3344, std::nullopt, true}, ChipPages{"RK20", 0x3157, std::nullopt, false},
                      ChipPages{"RK30", 0x3225, std::nullopt, false}, ChipPages{"RK40", 0x3343, std::nullopt, true},
                      ChipPages{"RK50", 0x3371, std::nullopt, true}, ChipPages{"RK60", 0x1122, std::nullopt, false},
                      ChipPages{"RK70", 0x5122, std::nullopt, false}, ChipPages{"RK80", 0x7122, std::nullopt, false},
                      ChipPages{"Chip3122", 0x7122, 0x3122, true}),
    [](const ::testing::TestParamInfo<ChipPages>& info) { return std::string(info.param.name); });

TEST_F(Startup, At8BppThereIsNoGammaPage) {
    Boot({.chipId = 0x3371, .bpp = 8});
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"Display", "Info", "Rotate", "IGA"}));
}

// The utility escape refused: the probe answers 0, and so does every request;
// each 0 on the way is told, and the pages that need the escape are left out.
void RefuseUtilityEscape() {
    gdi::ArmEscapeAnswer(QUERYESCSUPPORT, UtilityEscape, 0, {});
    for (DWORD request : {0u, 122u, 106u}) gdi::ArmEscapeAnswer(UtilityEscape, request, 0, {});
}

TEST_F(Startup, WithoutTheUtilityEscapeOnlyTheGammaPageIsLeft) {
    Boot({.chipId = 0x3371});
    RefuseUtilityEscape();
    for (int i = 0; i < 3; ++i) wt::AnswerMessageBox(IDOK);
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"Gamma"}));
    // The protocol query, the rotation and the IGA page's chip id.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{kNoExtEscape, kNoExtEscape, kNoExtEscape}));
    EXPECT_EQ(ProtocolVersion, 1u);
}

TEST_F(Startup, WithNoPageAtAllTheSheetCannotOpen) {
    Boot({.chipId = 0x3371});
    RefuseUtilityEscape();
    gdi::ArmEscapeAnswer(QUERYESCSUPPORT, GammaEscape, 0, {});
    for (int i = 0; i < 4; ++i) wt::AnswerMessageBox(IDOK);
    EXPECT_TRUE(Tabs().empty());
    EXPECT_EQ(Boxes(), (std::vector<std::string>{kNoExtEscape, kNoExtEscape, kNoExtEscape,
                                                 "Failed / Can't Open Utility Sheet."}));
}

// A restart asked for while the sheet is open is a machine reset: the sheet's
// pump ends at its next turn and WinMain returns, with nothing reported stuck.
TEST_F(Startup, ARestartWhileTheSheetIsOpenEndsTheUtility) {
    Boot();
    int turns = 0;
    wt::SetIdleScript([&] {
        ++turns;
        return DeviceConfigClient.RestartSystem();
    });
    EXPECT_EQ(RunUtility(), 0);
    EXPECT_EQ(turns, 1);
    EXPECT_EQ(Board().MachineResets(), 1u);
    const auto writes = Board().Ports().WritesTo(0xCF9);
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back().value & 0x6, 0x6u);
    EXPECT_EQ(Sheet(), nullptr);
    EXPECT_TRUE(failures.empty());
}

}  // namespace
}  // namespace utility_test
