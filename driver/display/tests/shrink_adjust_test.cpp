// The position and size of a shrunk output as the utility's requests set
// them: the answers come from the pipe's shrink record, and the panel shows
// the desktop moved and contracted as they say.
#include <gtest/gtest.h>

#include <vector>

#include "driver/core/shrink.h"
#include "driver/display/tests/shrink_panel_board.h"
#include "driver/display/utility_escape.h"
#include "platform/registry.h"

namespace shrink_test {
namespace {

using output_test::kDriverKey;
using sim::scanout::Rgb;

constexpr DWORD LCD1 = 0x2;
const Rgb kRed{0xFF, 0, 0}, kBlack{0, 0, 0};

std::vector<DWORD> Request(std::vector<DWORD> in, size_t answerWords) {
    in.resize(4);
    std::vector<DWORD> answer(answerWords, 0xEEEEEEEE);
    EXPECT_EQ(HandleUtilityEscape(static_cast<ULONG>(in.size() * sizeof(DWORD)), in.data(),
                                  static_cast<ULONG>(answer.size() * sizeof(DWORD)), answer.data()),
              1);
    return answer;
}

// An 800 x 600 desktop shrunk onto a 1024 x 768 panel, all red.
class ShrinkAdjust : public ShrinkPanelBoard {
protected:
    ShrinkAdjust() : ShrinkPanelBoard(CHIP_RK60) {}
    void SetUp() override {
        Start();
        FillDesktop(0xF800);
    }
};

TEST_F(ShrinkAdjust, PositionAndSizeMoveAndContractThePicture) {
    // Ranges: half the panel's size; the position's one more.
    EXPECT_EQ(Request({GetTvAdjustCapsRequest, LCD1}, 1)[0], 0x140u);
    EXPECT_EQ(Request({GetTvPositionRangeRequest, LCD1}, 2), (std::vector<DWORD>{513, 385}));
    EXPECT_EQ(Request({GetTvSizeRangeRequest, LCD1}, 2), (std::vector<DWORD>{512, 384}));
    EXPECT_EQ(Request({GetTvSizeRequest, LCD1}, 2), (std::vector<DWORD>{256, 192}));
    EXPECT_EQ(Request({GetTvPositionRequest, LCD1}, 2), (std::vector<DWORD>{256, 192}));
    ASSERT_TRUE(WaitFor([](const auto& p) { return p.At(0, 384) == kRed && p.At(512, 0) == kRed; }));

    // 12 pixels cut off each side, the picture moved 30 right and 20 down:
    // columns 42 .. 1041 and lines 32 .. 775 before the clip to the panel.
    Request({SetTvSizeRequest, LCD1, 256 - 12, 192 - 12}, 0);
    Request({SetTvPositionRequest, LCD1, 256 + 30, 192 + 20}, 0);
    // The refresh pass draws while the panel scans out, so a frame may show
    // a pass half done: the wait is for one frame showing all of the move.
    const auto moved = WaitFor([](const auto& p) {
        return p.At(41, 384) == kBlack && p.At(512, 31) == kBlack && p.At(43, 384) == kRed &&
               p.At(1020, 384) == kRed && p.At(512, 33) == kRed && p.At(512, 766) == kRed;
    });
    ASSERT_TRUE(moved.has_value()) << "the picture did not move and contract";
    EXPECT_EQ(Request({GetTvSizeRequest, LCD1}, 2), (std::vector<DWORD>{244, 180}));
    EXPECT_EQ(Request({GetTvPositionRequest, LCD1}, 2), (std::vector<DWORD>{286, 212}));
    EXPECT_EQ(platform::GetRegistryDword(kDriverKey, u"ShrinkIGA2_XContraction"), 244u);
    EXPECT_EQ(platform::GetRegistryDword(kDriverKey, u"ShrinkIGA2_YContraction"), 180u);
    EXPECT_EQ(platform::GetRegistryDword(kDriverKey, u"ShrinkIGA2_XPosition"), 286u);
    EXPECT_EQ(platform::GetRegistryDword(kDriverKey, u"ShrinkIGA2_YPosition"), 212u);

    // The resets bring the centres back: the desktop fills the panel again.
    Request({SetTvSizeRequest, LCD1, 0xFFFFFFFF, 0xFFFFFFFF}, 0);
    Request({SetTvPositionRequest, LCD1, 0xFFFFFFFF, 0xFFFFFFFF}, 0);
    EXPECT_TRUE(WaitFor([](const auto& p) { return p.At(0, 384) == kRed && p.At(512, 0) == kRed; }));
    EXPECT_EQ(Request({GetTvSizeRequest, LCD1}, 2), (std::vector<DWORD>{256, 192}));
    EXPECT_EQ(Request({GetTvPositionRequest, LCD1}, 2), (std::vector<DWORD>{256, 192}));
}

// A setting past the steps is clamped by the record and answered so.
TEST_F(ShrinkAdjust, APositionPastTheRangeIsClampedAndAnsweredClamped) {
    Request({SetTvPositionRequest, LCD1, 600, 100}, 0);
    EXPECT_EQ(Request({GetTvPositionRequest, LCD1}, 2), (std::vector<DWORD>{511, 100}));
    EXPECT_EQ(platform::GetRegistryDword(kDriverKey, u"ShrinkIGA2_XPosition"), 511u);
}

}  // namespace
}  // namespace shrink_test
