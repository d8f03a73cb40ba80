// UtilityEscape as the control utility sends it: every request number with
// its answer, the output switch seen on the monitor, the rotation stored for
// the next start and the machine restart.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "driver/core/tests/escape_fixture.h"
#include "driver/display/utility_escape.h"
#include "platform/error.h"

namespace escape_test {
namespace {

constexpr DWORD kUntouched = 0xEEEEEEEE;
constexpr DWORD CRT1 = 0x1, LCD1 = 0x2, TV1 = 0x4, DVI1 = 0x8, HDMI1 = 0x10;

struct RequestCase {
    const char* name;
    std::vector<DWORD> in;        // from the request number on
    std::vector<DWORD> answer;    // the output words afterwards (prefilled kUntouched)
    int result = 1;
};
void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

// A board of RK50 with 32 MB and one analog monitor; no TV, HDMI, panel or
// digital output exists, so their requests answer as for an output without
// the setting. Requests are written as the numbers the control utility sends,
// so that a wrong number in the driver's request table fails here.
const RequestCase RequestCases[] = {
    {"ProtocolVersionIsAWord", {0, 0}, {0xEEEE0002, kUntouched}},
    {"ChipIdIsAWord", {1}, {0xEEEE3371, kUntouched}},
    {"VideoMemoryInMegabytes", {2}, {32}},
    {"PresentDevicesHaveCrt1", {10}, {CRT1}},
    {"ConnectedDevicesHaveTheMonitor", {11}, {CRT1}},
    {"DetectAnswersTheSupportedDevices", {12}, {CRT1}},
    {"ActiveDevicesHaveCrt1", {13}, {CRT1}},
    {"CrtHasNoTvAdjustments", {30, CRT1}, {0}, -1},
    {"RotationInEffectAndRestartFlag", {31, 0}, {0, 1}},
    {"PositionRange", {33, TV1}, {0, 0}},
    {"Position", {34, TV1}, {0, 0}},
    {"SetPosition", {35, TV1, 3, 4}, {kUntouched}},
    {"SizeRangeOfATv", {36, TV1}, {0, 0}},
    {"SizeOfATv", {37, TV1}, {0, 0}},
    {"SetSize", {38, TV1, 0xFFFFFFFF, 0xFFFFFFFF}, {kUntouched}},
    {"BrightnessRange", {39, TV1}, {0}},
    {"Brightness", {40, TV1}, {0}},
    {"SetBrightness", {41, TV1, 3}, {kUntouched}},
    {"ContrastRange", {42, TV1}, {0}},
    {"Contrast", {43, TV1}, {0}},
    {"SetContrast", {44, TV1, 0xFFFFFFFF}, {kUntouched}},
    {"ColorRange", {45, TV1}, {0}},
    {"Color", {46, TV1}, {0}},
    {"SetColor", {47, TV1, 100}, {kUntouched}},
    {"TintRange", {48, TV1}, {0}},
    {"Tint", {49, TV1}, {0}},
    {"SetTint", {50, TV1, 0}, {kUntouched}},
    {"FlickerFilterRange", {51, TV1}, {0}},
    {"FlickerFilter", {52, TV1}, {0, 0}},
    {"SetFlickerFilter", {53, TV1, 1, 2}, {kUntouched}},
    {"ClearFlickerFilter", {53, TV1, 0, 2}, {kUntouched}},
    {"AdaptiveFlickerFilterRange", {54, TV1}, {0}},
    {"AdaptiveFlickerFilter", {55, TV1}, {0, 0}},
    {"SetAdaptiveFlickerFilter", {56, TV1, 1, 2}, {kUntouched}},
    {"DotCrawl", {57, TV1}, {0}},
    {"SetDotCrawl", {58, TV1, 1}, {kUntouched}},
    {"TvTypeCapsOfATv", {80, TV1}, {0}},
    {"TvTypeCapsOfHdmi", {80, HDMI1}, {0}},
    {"TvTypeOfHdmiIsTheBitOfItsIndex", {81, HDMI1}, {0x1000000}},
    {"TvTypeOfACrtWritesNothing", {81, CRT1}, {kUntouched}},
    {"SetTvTypeOfHdmi", {82, HDMI1, 0x20000}, {kUntouched}},
    {"TvOutputCaps", {83, TV1}, {0}},
    {"TvOutput", {84, TV1}, {0}},
    {"SetTvOutput", {85, TV1, 2}, {kUntouched}},
    {"PanelInfoOfANonPanelIsZeroByZeroTft", {100, CRT1}, {0, 0xEEEE0001}},
    {"ExpansionOfACrtIsSelectableNotExpanded", {101, CRT1}, {1}},
    {"ExpansionOfADviIsExpandedOnly", {101, DVI1}, {2}},
    {"ExpansionOfAPanelWithoutPanel", {101, LCD1}, {0}},
    {"SetExpansion", {102, LCD1, 2}, {kUntouched}},
    {"NumberNotInTheTable", {9, 1, 2, 3}, {kUntouched, kUntouched}},
    {"NumberPastTheTable", {103, 1, 2, 3}, {kUntouched}},
};

class UtilityRequests : public ::testing::TestWithParam<RequestCase> {};

TEST_P(UtilityRequests, AnswerThroughExtEscape) {
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    const RequestCase& c = GetParam();
    std::vector<DWORD> out(c.answer.size(), kUntouched);
    const size_t writes = board.Board().Mmio().Log().Size();
    EXPECT_EQ(board.Escape(UtilityEscape, c.in, &out), c.result);
    EXPECT_EQ(out, c.answer);
    // None of these outputs exists or has its setting: nothing is programmed.
    if (c.in[0] != DetectSupportedDevicesRequest) {
        EXPECT_EQ(board.Board().Mmio().Log().Size(), writes);
    }
}

INSTANTIATE_TEST_SUITE_P(Escapes, UtilityRequests, ::testing::ValuesIn(RequestCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UtilityEscapes, DriverVersionFillsThirtyFourBytes) {
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    GuardedBuffer out(34);
    const DWORD request = GetDriverVersionRequest;
    EXPECT_EQ(board.Escape(UtilityEscape, &request, 4, out.Data(), 34), 1);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out.Data()), 17),
              std::u16string(u"7.07.32.43-61894", 17));
}

TEST(UtilityEscapes, SetPositionLeavesTheCallersInputAsItWas) {
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    GuardedBuffer in({SetTvPositionRequest, TV1, 0xFFFFFFFF, 0xFFFFFFFF}, 16);
    const auto before = in.Bytes();
    EXPECT_EQ(board.Escape(UtilityEscape, in.Data(), 16, nullptr, 0), 1);
    EXPECT_EQ(in.Bytes(), before);
}

TEST(UtilityEscapes, SetActiveDevicesSwitchesTheMonitorOnAndSavesDisplayDevice) {
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    const auto shown = board.Monitor()->Received();
    ASSERT_TRUE(shown.has_value());
    // Dark first, so that the picture can only come back through the switch.
    std::vector<DWORD> off = {POWER_D4};
    ASSERT_EQ(board.Escape(IOCTL_POWER_SET, {}, &off), 1);
    ASSERT_FALSE(board.Monitor()->Received().has_value());

    platform::ClearRegistryWriteLog();
    EXPECT_EQ(board.Escape(UtilityEscape, {SetActiveDevicesRequest, CRT1}), 1);
    const auto received = board.Monitor()->Received();
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->timing.hActive, shown->timing.hActive);
    EXPECT_EQ(received->timing.vActive, shown->timing.vActive);
    EXPECT_EQ(received->startAddress, shown->startAddress);
    DWORD saved = 0;
    ASSERT_TRUE(ReadDword(kDriverKey, u"DisplayDevice", &saved));
    EXPECT_EQ(saved, CRT1);

    // A request for outputs the board does not have falls back to CRT1.
    EXPECT_EQ(board.Escape(UtilityEscape, {SetActiveDevicesRequest, DVI1 | TV1}), 1);
    EXPECT_TRUE(board.Monitor()->Received().has_value());
    ASSERT_TRUE(ReadDword(kDriverKey, u"DisplayDevice", &saved));
    EXPECT_EQ(saved, CRT1);
    std::vector<DWORD> active = {0};
    EXPECT_EQ(board.Escape(UtilityEscape, {GetActiveDevicesRequest}, &active), 1);
    EXPECT_EQ(active[0], CRT1);
}

TEST(UtilityEscapes, SetRotationStoresTheAngleForTheNextStart) {
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    EXPECT_EQ(board.Escape(UtilityEscape, {SetRotationRequest, 0, 2}), 1);
    DWORD angle = 0;
    ASSERT_TRUE(ReadDword(kDriverKey, u"RotationDegree", &angle));
    EXPECT_EQ(angle, 2u);
    for (DWORD bad : {4u, 0xFFFFFFFFu}) {
        EXPECT_EQ(board.Escape(UtilityEscape, {SetRotationRequest, 0, bad}), -1) << bad;
        ASSERT_TRUE(ReadDword(kDriverKey, u"RotationDegree", &angle));
        EXPECT_EQ(angle, 2u);
    }
    // The angle in effect is the one the driver started with.
    std::vector<DWORD> rotation = {kUntouched, kUntouched};
    EXPECT_EQ(board.Escape(UtilityEscape, {GetRotationRequest, 0}, &rotation), 1);
    EXPECT_EQ(rotation, (std::vector<DWORD>{0, 1}));
}

TEST(UtilityEscapes, RestartSetsTheResetBitsOfPortCF9) {
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    board.Board().Ports().Out(0xCF9, 1, 0x01);
    board.Board().Ports().ClearLog();
    EXPECT_EQ(board.Escape(UtilityEscape, {RestartRequest}), 1);
    const auto writes = board.Board().Ports().WritesTo(0xCF9);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].value, 0x07u);
    EXPECT_EQ(writes[0].width, 1u);
}

}  // namespace
}  // namespace escape_test
