// The position and size of a shrunk output as the utility's requests set
// them: the answers come from the pipe's shrink record, and the panel shows
// the desktop moved and contracted as they say.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "driver/core/shrink.h"
#include "driver/core/tamber.h"
#include "driver/display/tests/output_board.h"
#include "driver/display/utility_escape.h"
#include "platform/registry.h"
#include "platform/threads.h"
#include "sim/outputs/lcd_panel.h"

namespace shrink_test {
namespace {

using output_test::kDriverKey;
using sim::scanout::Rgb;

constexpr DWORD LCD1 = 0x2;
constexpr DWORD PANEL_ROW_1024x768 = 2;
constexpr DWORD ROW_800x600x16 = 3;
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
class ShrinkAdjust : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetRegistryDword(kDriverKey, u"IsMobile", 1);
        platform::SetRegistryDword(kDriverKey, u"LCD1PanelSizeIndex", PANEL_ROW_1024x768);
        platform::SetRegistryDword(kDriverKey, u"DisplayModeNum", ROW_800x600x16);
        platform::SetRegistryDword(kDriverKey, u"DisplayDevice", LCD1);
        platform::SetRegistryDword(kDriverKey, u"UseShrink", 1);
        panel_ = &driver_.Board().Attach<sim::outputs::LcdPanel>(
            driver_.Board(), 1024, 768,
            sim::outputs::PanelWiring{sim::outputs::PanelPath::IntegratedPort, false, 0x31, 0x2, 0});
        device_ = driver_.Start();
        ASSERT_NE(device_, nullptr);
        ASSERT_EQ(device_->SetMode(0, nullptr), S_OK);
        GPESurf* primary = device_->PrimarySurface();
        for (int y = 0; y < primary->Height(); ++y) {
            auto* row = reinterpret_cast<WORD*>(primary->GetPtr(0, y));
            for (int x = 0; x < primary->Width(); ++x) row[x] = 0xF800;
        }
    }
    // The panel's picture once it shows what the check wants (a bounded wait,
    // long enough for a loaded machine under the sanitizers).
    std::optional<sim::scanout::PipePicture> WaitFor(const std::function<bool(const sim::scanout::PipePicture&)>& ok) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            const auto received = panel_->Received();
            if (received && received->picture.pixels.size() == 1024u * 768u && ok(received->picture))
                return received->picture;
            Sleep(5);
        }
        return std::nullopt;
    }

    output_test::DriverBoard driver_{CHIP_RK60};
    sim::outputs::LcdPanel* panel_ = nullptr;
    Tamber* device_ = nullptr;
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
    const auto moved = WaitFor([](const auto& p) { return p.At(41, 384) == kBlack && p.At(512, 31) == kBlack; });
    ASSERT_TRUE(moved.has_value()) << "the picture did not move";
    EXPECT_EQ(moved->At(43, 384), kRed);
    EXPECT_EQ(moved->At(1020, 384), kRed);
    EXPECT_EQ(moved->At(512, 33), kRed);
    EXPECT_EQ(moved->At(512, 766), kRed);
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
