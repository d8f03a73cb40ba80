// How the Gamma page, its controls, its scheme control and the save-scheme
// dialog are laid out and drawn: their windows against a table of positions,
// ids, styles and states, and the drawn parts against pixels worked out here
// from the same numbers and the bitmap's own pixels.
#include <algorithm>
#include <string>
#include <vector>

#include "utility/resources.h"
#include "utility/tests/gamma_session.h"
#include "utility/tests/layout_rows.h"

namespace utility_test {
namespace {

constexpr DWORD kVisibleChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kList = kVisibleChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST;
constexpr DWORD kBar = kVisibleChild | WS_TABSTOP | TBS_AUTOTICKS;
constexpr DWORD kButton = kVisibleChild | WS_TABSTOP;

std::string Bar(int position) { return "range=10..200 pos=" + std::to_string(position); }

// The page (360 x 340 client) with nothing saved, as it opens.
std::vector<Row> OpeningLayout() {
    return {
        {"Schemes", 96, "Schemes", WS_CHILD | WS_TABSTOP | WS_VISIBLE, WS_EX_TOPMOST, {145, 15, 305, 150}, true, true, ""},
        {"combobox", 258, "Schemes", kList, 0, {5, 23, 155, 45}, true, true, "items=0 sel=-1"},
        {"BUTTON", 513, "Save as...", kButton, 0, {80, 50, 155, 75}, true, true, ""},
        {"BUTTON", 514, "Delete", kButton | WS_DISABLED, 0, {55, 77, 130, 102}, true, false, ""},
        {"BUTTON", 515, "Default", kButton, 0, {30, 104, 105, 129}, true, true, ""},
        {"BUTTON", 516, "Full Screen...", kButton, 0, {35, 145, 130, 170}, true, true, ""},
        {"GammaAdjCtrlSet", 1280, "GammaAdjCtrlSet", WS_CHILD | WS_TABSTOP | WS_VISIBLE, WS_EX_TOPMOST,
         {5, 170, 320, 305}, true, true, ""},
        {"combobox", 1281, "Calibration Picture", kList, 0, {15, 15, 145, 37}, true, true, "items=12 sel=0"},
        {"combobox", 1282, "Color Channel", kList, 0, {160, 15, 290, 37}, true, true, "items=4 sel=3"},
        {"msctls_trackbar32", 1283, "Gamma TrackBar", kBar, 0, {100, 45, 280, 65}, true, true, Bar(100)},
        {"msctls_trackbar32", 1284, "Brightness TrackBar", kBar, 0, {100, 70, 280, 90}, true, true, Bar(100)},
        {"msctls_trackbar32", 1285, "Contrast TrackBar", kBar, 0, {100, 95, 280, 115}, true, true, Bar(100)},
        {"BUTTON", 528, "Monitor", kVisibleChild | WS_DISABLED | BS_OWNERDRAW, 0, {21, 22, 132, 105}, true, false, ""},
        {"BUTTON", 517, "APPLY", kButton | WS_DISABLED, 0, {295, 305, 350, 330}, true, false, ""},
    };
}

std::vector<COLORREF> Pixels(HWND hwnd, int* width) {
    int height = 0;
    return wt::ClientPixels(hwnd, width, &height);
}

TEST_F(GammaSession, WindowsFollowTheLayoutTableAtEachStep) {
    BootAt(32);
    std::vector<Row> opening = OpeningLayout();
    RunGammaPage({
        [&] {
            ExpectLaidOut(opening, "opening");
            for (int id : {kGammaTrackbarId, kBrightnessTrackbarId, kContrastTrackbarId})
                EXPECT_EQ(wt::Trackbar(Control(id)).ticFrequency, 6);
            std::vector<std::u16string> pictures(kCalibrationPictureNames, kCalibrationPictureNames + 12);
            EXPECT_EQ(wt::ComboItems(Control(kPictureListId)), pictures);
            EXPECT_EQ(wt::ComboItems(Control(kChannelListId)),
                      (std::vector<std::u16string>{u"Red", u"Green", u"Blue", u"Link RGB"}));
            wt::SelectCombo(Control(kChannelListId), 1);
        },
        [] { wt::DragTrackbar(Control(kGammaTrackbarId), 150); },
        [&] {
            std::vector<Row> moved = opening;
            moved[8].extra = "items=4 sel=1";
            moved[9].extra = Bar(150);
            moved[13] = {"BUTTON", 517, "APPLY", kButton, 0, {295, 305, 350, 330}, true, true, ""};
            ExpectLaidOut(moved, "after the drag");
            wt::Click(Control(kSaveAsId));
        },
        [] {
            // The dialog: 118 x 54 units of "MS Sans Serif" are 177 x 87 pixels of client.
            RECT client{};
            GetClientRect(wt::ActiveModal(), &client);
            EXPECT_EQ(client.right, 177);
            EXPECT_EQ(client.bottom, 87);
            EXPECT_EQ(wt::GetText(wt::ActiveModal()), u"Save Scheme");
            ExpectLaidOut({{"static", 0, "Save this scheme as:", kVisibleChild, 0, {15, 10, 160, 30}, true, true, ""},
                           {"edit", 1024, "", kVisibleChild | WS_BORDER | WS_TABSTOP, 0, {15, 30, 160, 50}, true, true, ""}},
                          "the dialog");
            wt::TypeText(wt::FindChild(wt::ActiveModal(), kSchemeNameEditId), u"Night");
        },
        [] { wt::CaptionOK(wt::ActiveModal()); },
        [&] {
            std::vector<Row> saved = opening;
            saved[1].extra = "items=1 sel=0";
            saved[3] = {"BUTTON", 514, "Delete", kButton, 0, {55, 77, 130, 102}, true, true, ""};
            saved[8].extra = "items=4 sel=1";
            saved[9].extra = Bar(150);
            saved[13] = {"BUTTON", 517, "APPLY", kButton, 0, {295, 305, 350, 330}, true, true, ""};
            ExpectLaidOut(saved, "saved as Night");
            wt::Click(Control(kGammaApplyButtonId));
        },
        [&] {
            std::vector<Row> applied = opening;
            applied[1].extra = "items=1 sel=0";
            applied[3] = {"BUTTON", 514, "Delete", kButton, 0, {55, 77, 130, 102}, true, true, ""};
            applied[8].extra = "items=4 sel=1";
            applied[9].extra = Bar(150);
            ExpectLaidOut(applied, "applied");
            wt::Click(Control(kDefaultId));
        },
        [&] {
            std::vector<Row> defaults = opening;
            defaults[1].extra = "items=1 sel=-1";
            defaults[13] = {"BUTTON", 517, "APPLY", kButton, 0, {295, 305, 350, 330}, true, true, ""};
            ExpectLaidOut(defaults, "defaults");
        },
    });
}

TEST_F(GammaSession, TheBitmapThePanelAndTheLabelsAreDrawnWhereTheyBelong) {
    BootAt(32);
    RunGammaPage({[] {
        const HWND page = Page();
        int w = 0;
        const std::vector<COLORREF> pagePixels = Pixels(page, &w);
        const COLORREF background = pagePixels[2 * w + 2];
        // "Computer" stretched from 84 x 81 to 123 x 118 at (15, 15), its
        // key colour left out; the preview button covers the glass.
        windowing::Picture computer;
        for (const auto& b : UtilityResources().bitmaps)
            if (b.name == u"Computer") computer = b;
        ASSERT_EQ(computer.width, 84);
        ASSERT_EQ(computer.height, 81);
        int keyed = 0;
        for (int dy = 0; dy < 118; ++dy) {
            for (int dx = 0; dx < 123; ++dx) {
                const int x = 15 + dx, y = 15 + dy;
                if (x >= 21 && x < 132 && y >= 22 && y < 105) continue;
                const COLORREF source = computer.pixels[static_cast<size_t>(dy * 81 / 118) * 84 + dx * 84 / 123];
                const bool key = source == kComputerTransparent;
                keyed += key;
                ASSERT_EQ(pagePixels[static_cast<size_t>(y) * w + x], key ? background : source)
                    << "page pixel (" << x << ", " << y << ")";
            }
        }
        EXPECT_GT(keyed, 0);
        // Nothing of the bitmap beyond its stretched rectangle.
        for (int y = 0; y < 145; ++y) {
            EXPECT_EQ(pagePixels[static_cast<size_t>(y) * w + 14], background) << y;
            EXPECT_EQ(pagePixels[static_cast<size_t>(y) * w + 138], background) << y;
        }

        // The scheme panel: a light grey rounded rectangle with 10 x 10
        // corners outlined by the pen, over its light grey class background.
        int pw = 0;
        const std::vector<COLORREF> panel = Pixels(Control(kSchemeCtrlId), &pw);
        ASSERT_EQ(pw, 160);
        const auto at = [&](int x, int y) { return panel[static_cast<size_t>(y) * pw + x]; };
        const COLORREF grey = RGB(192, 192, 192), pen = RGB(0, 0, 0);

        EXPECT_EQ(at(0, 0), grey);     // outside the corner's quarter ellipse
        EXPECT_EQ(at(159, 134), grey);
        EXPECT_EQ(at(80, 0), pen);     // the straight edges
        EXPECT_EQ(at(0, 67), pen);
        EXPECT_EQ(at(159, 67), pen);
        EXPECT_EQ(at(80, 134), pen);
        EXPECT_EQ(at(10, 67), grey);   // inside, clear of the controls

        // Text ink only inside its rectangles: "Schemes" in (5, 5)-(160, 20)
        // of the panel, the three labels in (20, y)-(80, y + 20) of the set.
        const auto inkIn = [](const std::vector<COLORREF>& px, int width, RECT r, COLORREF bg) {
            int ink = 0;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) ink += px[static_cast<size_t>(y) * width + x] != bg;
            return ink;
        };
        EXPECT_GT(inkIn(panel, pw, {5, 5, 160, 20}, grey), 0);
        EXPECT_EQ(inkIn(panel, pw, {1, 6, 5, 23}, grey), 0);  // left of the title, below the corner
        int sw = 0;
        const std::vector<COLORREF> set = Pixels(Control(kGammaAdjCtrlSetId), &sw);
        const COLORREF setBackground = set[2 * sw + 2];
        EXPECT_EQ(setBackground, grey);
        for (int top : {45, 70, 95}) EXPECT_GT(inkIn(set, sw, {20, top, 80, top + 20}, grey), 0) << top;
        // Around them, as far as the trackbars: nothing.
        EXPECT_EQ(inkIn(set, sw, {0, 40, 20, 120}, grey), 0);
        EXPECT_EQ(inkIn(set, sw, {80, 40, 100, 120}, grey), 0);
        EXPECT_EQ(inkIn(set, sw, {0, 115, 100, 135}, grey), 0);
        EXPECT_EQ(inkIn(set, sw, {20, 65, 80, 70}, grey), 0);
        EXPECT_EQ(inkIn(set, sw, {20, 90, 80, 95}, grey), 0);
    }});
}

}  // namespace
}  // namespace utility_test
