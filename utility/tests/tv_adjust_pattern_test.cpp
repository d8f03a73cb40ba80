// "Test Pattern" behind the adjustments dialog on the TV's pipe: seven
// presses show the six patterns in turn (each against the pattern worked out
// in picture_reference.h, as the pipe scans it out, the dialog on top) and
// then hide the window; OK closes it. Then what APPLY keeps over a machine
// reset: the encoder holds the applied values once the outputs are switched,
// and the dialog opened again shows them as its saved state.
#include <fstream>
#include <sstream>

#include "sim/scanout/scanout.h"
#include "utility/pages/tv_test_window.h"
#include "utility/tests/picture_reference.h"
#include "utility/tests/tv_adjust_fixture.h"

namespace utility_test {
namespace {

class TvAdjustPatterns : public TvAdjustBoard, public ::testing::WithParamInterface<TvRow> {
protected:
    // Every pixel of the TV's pipe outside the dialog against the pattern; "" when all equal.
    std::string OutsideDialog(const Image& pattern, RECT dialog) {
        const auto pipe = tv_->RoutedPipe();
        if (!pipe || !tv_->Received()) return "the TV shows nothing";
        const auto shown = Board().Find<sim::scanout::Scanout>()->Pipe(*pipe);
        if (shown.width != 640 || shown.height != 480) return "the TV's pipe is not 640 x 480";
        for (int y = 0; y < pattern.height; ++y)
            for (int x = 0; x < pattern.width; ++x) {
                if (x >= dialog.left && x < dialog.right && y >= dialog.top && y < dialog.bottom) continue;
                const COLORREF want = Through565(pattern.At(x, y));
                const auto got = shown.At(static_cast<DWORD>(x), static_cast<DWORD>(y));
                if (got.red != GetRValue(want) || got.green != GetGValue(want) || got.blue != GetBValue(want)) {
                    std::ostringstream text;
                    text << "(" << x << ", " << y << ") shows " << int(got.red) << "," << int(got.green) << ","
                         << int(got.blue) << ", not " << int(GetRValue(want)) << "," << int(GetGValue(want)) << ","
                         << int(GetBValue(want));
                    return text.str();
                }
            }
        return "";
    }
};

TEST_P(TvAdjustPatterns, SevenPressesShowTheSixPatternsThenHideTheWindow) {
    BootTv(GetParam());
    Image expected(640, 480, 0);  // a new window's surface is black
    std::vector<std::function<void()>> steps;
    for (int press = 0; press < 7; ++press) {
        steps.push_back([&] { Press(IDC_TEST_PATTERN); });
        steps.push_back([&, press] {
            SCOPED_TRACE("press " + std::to_string(press + 1));
            TVTestWindow* tv = Dialog().testWindow;
            ASSERT_NE(tv, nullptr);
            ASSERT_NE(tv->Window(), nullptr);
            if (press == 6) {
                EXPECT_FALSE(wt::IsEffectivelyVisible(tv->Window()));
                return;
            }
            EXPECT_TRUE(wt::IsEffectivelyVisible(tv->Window()));
            EXPECT_EQ(tv->currentPattern, press);
            EXPECT_EQ(wt::TopLevelWindows().back(), DialogWindow());
            expected = TvPattern(press, expected);
            EXPECT_EQ(OutsideDialog(expected, wt::WindowRect(DialogWindow())), "");
        });
    }
    // The eighth press starts again at the first pattern.
    steps.push_back([&] { Press(IDC_TEST_PATTERN); });
    steps.push_back([&] {
        EXPECT_TRUE(wt::IsEffectivelyVisible(Dialog().testWindow->Window()));
        EXPECT_EQ(Dialog().testWindow->currentPattern, 0);
        EXPECT_TRUE(wt::CaptionOK(DialogWindow()));
    });
    EXPECT_EQ(RunDialog(steps), 1);
    EXPECT_EQ(Dialog().testWindow->Window(), nullptr) << "OK leaves the test window open";
    EXPECT_TRUE(failures.empty());
}

INSTANTIATE_TEST_SUITE_P(Encoders, TvAdjustPatterns, ::testing::Values(kKind2, kEmbeddedSd),
                         [](const auto& info) { return std::string(info.param.name); });

using TvAdjustCancelPattern = TvAdjustBoard;

TEST_F(TvAdjustCancelPattern, CancelClosesTheTestWindow) {
    BootTv(kTe10);
    EXPECT_EQ(RunDialog({[&] { Press(IDC_TEST_PATTERN); }, [&] { EXPECT_TRUE(wt::CaptionClose(DialogWindow())); }}),
              1);
    EXPECT_EQ(Dialog().testWindow->Window(), nullptr);
    EXPECT_EQ(wt::TopLevelWindows(), std::vector<HWND>{owner_});
}

// ---- Across a machine reset ----

using TvAdjustRestart = TvAdjustBoard;

TEST_F(TvAdjustRestart, TheAppliedValuesComeBackAfterAResetAndAnOutputSwitch) {
    const std::string note = Root() + "/position";
    const int first = RunBootInOwnProcess([&] {
        BootTv(kKind2);
        RunDialog({[&] {
            Drag(IDC_BRIGHTNESS_TRACKBAR, 120);
            Press(IDC_POSITION_RIGHT);
            Press(IDC_TV_APPLY);
            std::ofstream(note) << Dialog().current.position.horizontalValue;
            // A change after APPLY that Cancel takes back.
            Drag(IDC_BRIGHTNESS_TRACKBAR, 90);
            EXPECT_TRUE(wt::CaptionClose(DialogWindow()));
        }});
        EXPECT_TRUE(failures.empty());
        return HasFailure() ? 1 : 0;
    });
    ASSERT_EQ(first, 0);
    DWORD position = 0;
    std::ifstream(note) >> position;
    ASSERT_NE(position, 0u);

    BootTv(kKind2, true);
    ASSERT_TRUE(DeviceConfigClient.SetActiveDevices(kTv1));
    EXPECT_EQ(Held(0x0B), 120u);
    EXPECT_EQ(platform::GetRegistryDword(kDriverKey, u"TVposX"), position);
    RunDialog({[&] {
        EXPECT_EQ(Dialog().saved.levels.level[0].value, 120u);
        EXPECT_EQ(Dialog().saved.position.horizontalValue, position);
        EXPECT_EQ(wt::Trackbar(Control(IDC_BRIGHTNESS_TRACKBAR)).position, 120);
        EXPECT_FALSE(wt::IsEffectivelyEnabled(Control(IDC_TV_APPLY)));
        EXPECT_TRUE(wt::CaptionOK(DialogWindow()));
    }});
    EXPECT_TRUE(failures.empty());
}

}  // namespace
}  // namespace utility_test
