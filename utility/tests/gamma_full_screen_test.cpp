// "Full Screen..." on the Gamma page through the real driver: the dialog
// above a full-screen calibration picture that takes no input, the changes
// made there reaching the DAC's gamma palette, and what the monitor shows
// of the picture through that palette at 16 and 32 bpp; then the page on
// return.
#include <string>
#include <vector>

#include "utility/pages/gamma_test_window.h"
#include "utility/tests/gamma_session.h"
#include "utility/tests/picture_reference.h"

namespace utility_test {
namespace {

class GammaFullScreen : public GammaSession, public ::testing::WithParamInterface<DWORD> {
protected:
    static HWND TestWindowShown() {
        for (HWND w : wt::TopLevelWindows())
            if (wt::ClassOf(w) == u"GammaTestWindow") return w;
        return nullptr;
    }
    static HWND InDialog(int id) { return wt::FindDescendant(wt::ActiveModal(), id); }
    static int Paints(HWND w) {
        int n = 0;
        for (const auto& m : wt::MessageTrace(w)) n += m.msg == WM_PAINT;
        return n;
    }

    // What the monitor shows of a colour stored in the primary, through the
    // DAC's ramps.
    sim::scanout::Rgb OnMonitor(COLORREF c, const Ramp& red, const Ramp& green, const Ramp& blue) const {
        const COLORREF stored = GetParam() == 16 ? Through565(c) : c;
        return {static_cast<BYTE>(red[GetRValue(stored)]), static_cast<BYTE>(green[GetGValue(stored)]),
                static_cast<BYTE>(blue[GetBValue(stored)])};
    }
    // Every monitor pixel outside `dialog` against the picture; "" when all equal.
    std::string OutsideDialog(const Image& picture, RECT dialog, const Ramp& red, const Ramp& green,
                              const Ramp& blue) {
        const auto shown = Board().Find<sim::scanout::Scanout>()->Pipe(0);
        if (!shown.running || shown.width != 640 || shown.height != 480) return "the monitor shows no 640 x 480 picture";
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                if (x >= dialog.left && x < dialog.right && y >= dialog.top && y < dialog.bottom) continue;
                const auto want = OnMonitor(picture.At(x, y), red, green, blue);
                const auto got = shown.At(static_cast<DWORD>(x), static_cast<DWORD>(y));
                if (!(got == want))
                    return "(" + std::to_string(x) + ", " + std::to_string(y) + ") shows " + std::to_string(got.red) +
                           "," + std::to_string(got.green) + "," + std::to_string(got.blue) + ", not " +
                           std::to_string(want.red) + "," + std::to_string(want.green) + "," +
                           std::to_string(want.blue);
            }
        return "";
    }
};

TEST_P(GammaFullScreen, ThePictureCoversTheScreenUnderTheDialogThroughTheChangedRamp) {
    BootAt(GetParam());
    PaintDesktop();
    const Ramp one = Identity(), red2 = ReferenceRamp({2.0f, 1.0f, 1.0f});
    HWND dialog = nullptr, picture = nullptr;
    RECT dialogRect{};
    int paints = 0;
    CurveSettings curves;
    curves.channel = 0;
    for (int i = 0; i < 256; ++i) curves.red[i] = red2[i], curves.green[i] = curves.blue[i] = i;
    Image identityCurves(640, 480, 0);
    CalibrationPicture(identityCurves, 0, RECT{0, 0, 639, 479}, CurveSettings{.red = one},
                       GetSysColor(COLOR_3DDKSHADOW));
    // The solid leaves its last row (the picture's inclusive bottom) as the
    // curves left it.
    Image grey = identityCurves;
    CalibrationPicture(grey, 10, RECT{0, 0, 639, 479}, curves, 0);
    Image curvesPicture(640, 480, 0);
    CalibrationPicture(curvesPicture, 0, RECT{0, 0, 639, 479}, curves, GetSysColor(COLOR_3DDKSHADOW));

    RunGammaPage({
        [&] { EXPECT_TRUE(wt::Click(Control(kFullScreenButtonId))); },
        [&] {
            dialog = wt::ActiveModal();
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(wt::GetText(dialog), u"Full Screen");
            picture = TestWindowShown();
            ASSERT_NE(picture, nullptr);
            // A topmost tool window over the whole screen, with no parent, that
            // takes no input; the dialog above it.
            const RECT r = wt::WindowRect(picture);
            EXPECT_EQ(r.left, 0);
            EXPECT_EQ(r.top, 0);
            EXPECT_EQ(r.right, 640);
            EXPECT_EQ(r.bottom, 480);
            EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(picture, GWL_STYLE)), WS_POPUP | WS_VISIBLE | WS_DISABLED);
            EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(picture, GWL_EXSTYLE)), WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
            EXPECT_EQ(GetParent(picture), nullptr);
            EXPECT_FALSE(wt::IsEffectivelyEnabled(picture));
            const auto tops = wt::TopLevelWindows();
            ASSERT_GE(tops.size(), 3u);
            EXPECT_EQ(tops[tops.size() - 1], dialog);
            EXPECT_EQ(tops[tops.size() - 2], picture);
            EXPECT_EQ(tops[tops.size() - 3], Sheet());
            // The dialog's own controls at the top of its client, showing the edited settings.
            const RECT set = wt::WindowRect(wt::FindChild(dialog, kGammaAdjCtrlSetId));
            EXPECT_EQ(set.left, 0);
            EXPECT_EQ(set.top, 5);
            EXPECT_EQ(wt::ComboSelection(InDialog(kPictureListId)), 0);
            EXPECT_EQ(wt::ComboSelection(InDialog(kChannelListId)), 3);
            dialogRect = wt::WindowRect(dialog);
            // The curves at their defaults: the identity on screen.
            EXPECT_EQ(OutsideDialog(identityCurves, dialogRect, one, one, one), "");
            EXPECT_TRUE(wt::SelectCombo(InDialog(kPictureListId), 10));
        },
        [&] {
            EXPECT_EQ(OutsideDialog(grey, dialogRect, one, one, one), "");
            EXPECT_TRUE(wt::SelectCombo(InDialog(kChannelListId), 0));
            paints = Paints(picture);
        },
        [&] { EXPECT_TRUE(wt::DragTrackbar(InDialog(kGammaTrackbarId), 200)); },
        [&] {
            // Only the curves show the values: the grey is not drawn again.
            EXPECT_EQ(Paints(picture), paints);
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ(Board().Palette(0, static_cast<BYTE>(i)),
                          (sim::PaletteEntry{static_cast<BYTE>(red2[i]), static_cast<BYTE>(i), static_cast<BYTE>(i)}))
                    << "palette entry " << i;
            EXPECT_EQ(OutsideDialog(grey, dialogRect, red2, one, one), "");
            EXPECT_TRUE(wt::SelectCombo(InDialog(kPictureListId), 0));
        },
        [&] {
            EXPECT_EQ(OutsideDialog(curvesPicture, dialogRect, red2, one, one), "");
            paints = Paints(picture);
            // A step past the end: the same value, still a change message.
            EXPECT_TRUE(wt::StepTrackbar(InDialog(kGammaTrackbarId), 1));
        },
        [&] {
            // With the curves shown, a value change draws them again.
            EXPECT_GT(Paints(picture), paints);
            EXPECT_TRUE(wt::CaptionClose(dialog));
        },
        [&] {
            // The full-screen window is gone from the screen; the ramp stays.
            EXPECT_EQ(TestWindowShown(), nullptr);
            EXPECT_EQ(wt::ActiveModal(), Sheet());
            EXPECT_EQ(Board().Palette(0, 128), (sim::PaletteEntry{static_cast<BYTE>(red2[128]), 128, 128}));
            const auto shown = Board().Find<sim::scanout::Scanout>()->Pipe(0);
            EXPECT_EQ(shown.At(2, 2), OnMonitor(kDesktop, red2, one, one)) << "the desktop's corner";
            // The page shows the dialog's values, its scheme selection cleared.
            EXPECT_EQ(wt::ComboSelection(Control(kPictureListId)), 0);
            EXPECT_EQ(wt::ComboSelection(Control(kChannelListId)), 0);
            EXPECT_EQ(Position(kGammaTrackbarId), 200);
            EXPECT_EQ(wt::ComboSelection(Control(kSchemeListId)), -1);
            EXPECT_FALSE(wt::IsEffectivelyEnabled(Control(kDeleteId)));
            EXPECT_TRUE(wt::IsEffectivelyEnabled(Control(kGammaApplyButtonId)));
            // And its preview the red curve bulging, at the preview's size.
            Image preview(111, 83, 0);
            CalibrationPicture(preview, 0, RECT{0, 0, 110, 82}, curves, GetSysColor(COLOR_3DDKSHADOW));
            int w = 0, h = 0;
            const std::vector<COLORREF> got = wt::ClientPixels(Control(kMonitorPreviewId), &w, &h);
            ASSERT_EQ(w, 111);
            ASSERT_EQ(h, 83);
            EXPECT_EQ(got, preview.pixels);
        },
    });
    EXPECT_TRUE(failures.empty());
}

INSTANTIATE_TEST_SUITE_P(Depths, GammaFullScreen, ::testing::Values(16u, 32u),
                         [](const ::testing::TestParamInfo<DWORD>& info) {
                             return std::to_string(info.param) + "bpp";
                         });

// A test window object deleted while its window is open closes the window
// first: otherwise the window's next message would reach the freed object.
using GammaTestWindowObject = GammaSession;

TEST_F(GammaTestWindowObject, ClosesItsWindowWhenDeleted) {
    BootAt(16);
    GammaState state{};
    InitGammaState(&state);
    auto* window = new GammaTestWindow(&state);
    HWND hwnd = window->Create(nullptr);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(wt::TopLevelWindows(), std::vector<HWND>{hwnd});
    delete window;
    EXPECT_TRUE(wt::TopLevelWindows().empty());
    windowing::PumpPending();
}

}  // namespace
}  // namespace utility_test
