// The TV test window behind a dialog made here, through the real driver:
// each of the six patterns shown full screen on the monitor, pixel for
// pixel against the patterns worked out in picture_reference.h, and each
// repaint putting the dialog back on top with the focus; WM_CLOSE ends it.
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "sim/scanout/scanout.h"
#include "utility/pages/tv_test_window.h"
#include "utility/resources.h"
#include "utility/startup.h"
#include "utility/tests/picture_reference.h"
#include "utility/tests/utility_fixture.h"

namespace utility_test {
namespace {

// The dialog that owns the test window, as the TV adjustments dialog does.
class OwnerDialog : public WindowObject {
public:
    LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) override {
        if (msg == WM_INITDIALOG) {
            window_ = hwnd;
            tv.Create(hwnd);
        }
        if (msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
            EndDialog(hwnd, 1);
            return 1;
        }
        return 0;
    }
    TVTestWindow tv;
};

struct Screen {
    DWORD width, height, bpp;
};

class TvTestWindow : public UtilityBoard, public ::testing::WithParamInterface<Screen> {
protected:
    void SetUp() override {
        UtilityBoard::SetUp();
        BoardSetup setup;
        setup.width = GetParam().width;
        setup.height = GetParam().height;
        setup.bpp = GetParam().bpp;
        Boot(setup);
        AppInstance = TestInstance();
        RegisterUtilityResources(TestInstance());
    }

    sim::scanout::PipePicture Shown() { return Board().Find<sim::scanout::Scanout>()->Pipe(0); }

    // Every monitor pixel outside the dialog against the pattern; "" when all equal.
    std::string OutsideDialog(const Image& pattern, RECT dialog) {
        const auto shown = Shown();
        if (!shown.running || shown.width != GetParam().width || shown.height != GetParam().height)
            return "the monitor shows no picture of the screen's size";
        for (int y = 0; y < pattern.height; ++y)
            for (int x = 0; x < pattern.width; ++x) {
                if (x >= dialog.left && x < dialog.right && y >= dialog.top && y < dialog.bottom) continue;
                const COLORREF want = GetParam().bpp == 16 ? Through565(pattern.At(x, y)) : pattern.At(x, y);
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

    // The top-level lines of DumpTree, bottom first.
    static std::vector<std::string> TopLevelLines() {
        std::vector<std::string> lines;
        std::istringstream tree(wt::DumpTree());
        for (std::string line; std::getline(tree, line);)
            if (!line.empty() && line[0] != ' ') lines.push_back(line);
        return lines;
    }
};

TEST_P(TvTestWindow, EachPatternFillsTheScreenBehindTheDialogWhichStaysOnTopWithTheFocus) {
    const int W = static_cast<int>(GetParam().width), H = static_cast<int>(GetParam().height);
    OwnerDialog owner;
    const sim::scanout::Rgb desktopCorner = Shown().At(0, 0);
    Image expected(W, H, 0);  // a new window's surface is black
    RECT dialogRect{};
    std::vector<std::function<void()>> steps;
    for (int pattern = 0; pattern < 6; ++pattern) {
        steps.push_back([&, pattern] {
            HWND tv = owner.tv.Window();
            ASSERT_NE(tv, nullptr);
            // Something else on top and nothing focused: the repaint must mend both.
            SetWindowPos(tv, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            SetFocus(nullptr);
            ASSERT_EQ(wt::TopLevelWindows().back(), tv);
            owner.tv.SetPattern(pattern);
        });
        steps.push_back([&, pattern] {
            SCOPED_TRACE("pattern " + std::to_string(pattern));
            HWND tv = owner.tv.Window(), dialog = owner.Window();
            const RECT r = wt::WindowRect(tv);
            EXPECT_EQ(r.right - r.left, W);
            EXPECT_EQ(r.bottom - r.top, H);
            EXPECT_FALSE(wt::IsEffectivelyEnabled(tv));
            const auto lines = TopLevelLines();
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[0].rfind("TVTestWindow ", 0), 0u) << lines[0];
            EXPECT_NE(lines[1].find("\"TV Adjustments\""), std::string::npos) << lines[1];
            EXPECT_NE(lines[1].find(" focus"), std::string::npos) << lines[1];
            EXPECT_TRUE(wt::HasFocus(dialog));
            dialogRect = wt::WindowRect(dialog);
            expected = TvPattern(pattern, expected);
            EXPECT_EQ(OutsideDialog(expected, dialogRect), "");
        });
    }
    steps.push_back([&] { SendMessageW(owner.tv.Window(), WM_CLOSE, 0, 0); });
    steps.push_back([&] {
        EXPECT_EQ(owner.tv.Window(), nullptr);
        EXPECT_EQ(wt::TopLevelWindows(), std::vector<HWND>{owner.Window()});
        EXPECT_EQ(Shown().At(0, 0), desktopCorner);
        EXPECT_TRUE(wt::CaptionClose(owner.Window()));
    });
    wt::SetIdleSteps(steps);
    EXPECT_EQ(RunObjectDialog(owner, IDD_TV_ADJUSTMENTS, nullptr), 1);
    EXPECT_TRUE(failures.empty());
}

INSTANTIATE_TEST_SUITE_P(Screens, TvTestWindow,
                         ::testing::Values(Screen{640, 480, 16}, Screen{640, 480, 32}, Screen{800, 600, 16},
                                           Screen{800, 600, 32}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "x" +
                                    std::to_string(info.param.bpp);
                         });

// The patterns' own numbers, read off the window's 640 x 480 and 800 x 600
// pictures: the table's bars where its rows put them, the first bar 115
// pixels wide on the larger screen; the frame inset by 32 and circles of
// diameter 200; the brush's 0 bits black and its 1 bits white.
using TvPatternValues = TvTestWindow;

TEST_P(TvPatternValues, ShowTheTableAndTheFrameWhereTheyBelong) {
    const int W = static_cast<int>(GetParam().width), H = static_cast<int>(GetParam().height);
    OwnerDialog owner;
    std::vector<COLORREF> pixels;
    const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * W + x]; };
    const auto capture = [&] {
        int w = 0, h = 0;
        pixels = wt::ClientPixels(owner.tv.Window(), &w, &h);
        ASSERT_EQ(w, W);
        ASSERT_EQ(h, H);
    };
    wt::SetIdleSteps({
        [&] {
            capture();
            if (W == 640) {
                EXPECT_EQ(at(91, 0), 0xCCCCCCu);
                EXPECT_EQ(at(92, 0), 0x00FFFFu);
                EXPECT_EQ(at(0, 319), 0xCCCCCCu);
                EXPECT_EQ(at(0, 320), 0xFF0000u);
                EXPECT_EQ(at(487, 479), 0x000000u);
                EXPECT_EQ(at(488, 479), 0x131313u);
                EXPECT_EQ(at(639, 479), 0x131312u);
            } else {
                EXPECT_EQ(at(114, 0), 0xCCCCCCu);
                EXPECT_EQ(at(115, 0), 0x00FFFFu);
            }
            owner.tv.SetPattern(1);
        },
        [&] {
            capture();
            if (W == 640) {
                EXPECT_EQ(at(32, 240), 0xFFFFFFu);  // the inner frame, two wide
                EXPECT_EQ(at(33, 240), 0xFFFFFFu);
                EXPECT_EQ(at(34, 250), 0x000000u);
                EXPECT_EQ(at(0, 100), 0xFFFFFFu);    // the top-left circle's leftmost point
                EXPECT_EQ(at(199, 100), 0xFFFFFFu);  // and its rightmost
                EXPECT_EQ(at(100, 100), 0x000000u);
                EXPECT_EQ(at(0, 250), 0xCCCCCCu);    // the first column keeps the bars
                EXPECT_EQ(at(80, 250), 0x808080u);   // the first grid line
            }
            owner.tv.SetPattern(5);
        },
        [&] {
            capture();
            EXPECT_EQ(at(1, 1), 0x000000u);
            EXPECT_EQ(at(4, 8), 0xFFFFFFu);  // 0x0F: the right half of the first row
            EXPECT_EQ(at(3, 8), 0x000000u);
            EXPECT_EQ(at(3, 12), 0xFFFFFFu);  // 0xF0: the left half of the fifth
            EXPECT_EQ(at(W - 1, 5), 0xFFFFFFu);  // the white outline
            EXPECT_TRUE(wt::CaptionClose(owner.Window()));
        },
    });
    EXPECT_EQ(RunObjectDialog(owner, IDD_TV_ADJUSTMENTS, nullptr), 1);
    EXPECT_TRUE(failures.empty());
}

INSTANTIATE_TEST_SUITE_P(Screens, TvPatternValues, ::testing::Values(Screen{640, 480, 32}, Screen{800, 600, 32}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace utility_test
