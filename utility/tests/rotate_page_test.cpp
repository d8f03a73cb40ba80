// The Rotate page and its restart dialog through the real driver: the layout,
// the sample and the arrow buttons as drawn, the choice, when a restart is
// offered, and what the page does when the driver refuses.
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "utility/resources.h"
#include "utility/tests/rotate_fixture.h"

namespace utility_test {
namespace {

// Drives the Rotate page as a user would and checks what it shows, what it sends to the driver and
// what it writes to the registry. Each test boots the board and hands RunOnRotatePage a list of
// steps, which run in order while the sheet is up; they copy what they see into locals, and the
// checks after the run compare those. A driver's answer has to be armed before the request it is
// meant for: in the before-page step for the page's start, in a later step for the apply. Tables
// of cases feed the tests of drawing, turning, restarting and refusal.
constexpr COLORREF kKey = RGB(128, 0, 128);
constexpr COLORREF kLightGrey = RGB(0xC0, 0xC0, 0xC0);
constexpr COLORREF kNavy = RGB(0, 0, 120);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kBevelLight = RGB(230, 230, 230);

// The line breaks belong to the expected text, which is compared with both the window dump and the
// control's own text.
const char kRestartText[] =
    "You must restart your computer for the new\nsettings to take effect. Do you want to\nrestart your computer "
    "now?\n\nWarning: If you choose \"Restart Now\", all the\napplications in use will be stopped immediately,\nand "
    "you may lose all the unsaved data.\nPlease be sure to save all the needed data\nbefore you click on \"Restart "
    "Now\".";

// The program's own picture of that number, as its module brings it.
windowing::Picture Bitmap(WORD id) {
    for (const windowing::Picture& p : UtilityResources().bitmaps)
        if (p.id == id) return p;
    // An unknown number gives an empty picture as well as a failure; the callers assert the
    // picture's size before they read its pixels.
    ADD_FAILURE() << "no bitmap " << id;
    return {};
}

// DumpTree without the indentation, so that a window's lines can be found
// whatever its depth.
std::string FlatTree() {
    std::istringstream in(wt::DumpTree());
    std::string line, out;
    while (std::getline(in, line)) {
        const size_t text = line.find_first_not_of(' ');
        // An empty line has no first character to cut at and is kept as it is. The restart text
        // contains such a line, so dropping it would break the dialog's comparison.
        out += (text == std::string::npos ? line : line.substr(text)) + "\n";
    }
    return out;
}

std::string Hex8(DWORD v) {
    // Eight digits and the terminator fill the array exactly, and a DWORD never needs more than
    // eight.
    char text[9];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// Builds one line of the dump as FlatTree leaves it. Callers give a position and a size while the
// dump shows two corners: 30, 70, 30, 39 becomes (30,70)-(60,109).
std::string Line(const char* cls, int id, const std::string& text, DWORD style, int x, int y, int cx, int cy,
                 const char* state) {
    return std::string(cls) + " id=" + std::to_string(id) + " \"" + text + "\" style=" + Hex8(style) +
           " ex=00000000 rect=(" + std::to_string(x) + "," + std::to_string(y) + ")-(" + std::to_string(x + cx) + "," +
           std::to_string(y + cy) + ") " + state + "\n";
}

SIZE ClientSize(HWND hwnd) {
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
    RECT r{};
    GetClientRect(hwnd, &r);
    return SIZE{r.right, r.bottom};
}

class RotatePageTest : public RotateBoard {};

TEST_F(RotatePageTest, ControlsAndRestartDialogAreLaidOutFromTheClientSize) {
    Boot();
    std::string page, pageExpected, dialog, dialogExpected, restartText;
    RunOnRotatePage({
        [&] {
            // Taken before the first click, while landscape is still checked and APPLY still
            // disabled.
            page = FlatTree();
            const SIZE c = ClientSize(Page());
            const int w = c.cx, h = c.cy;
            // The lines are joined into one block, so finding it in the dump also proves the order
            // of the controls and that no other window stands between them.
            pageExpected = Line("BUTTON", 2056, "SampleImage", 0x5000000B, (w - 100) / 2, 50, 100, 80,
                                "visible enabled") +
                           Line("BUTTON", 2055, "AntiClockwiseBtn", 0x5000000B, 30, 70, 30, 39, "visible enabled") +
                           Line("BUTTON", 2054, "ClockwiseBtn", 0x5000000B, w - 60, 70, 30, 39, "visible enabled") +
                           Line("static", 2053, "Orientation", 0x50000000, 30, h / 2, w - 80, 20, "visible enabled") +
                           Line("BUTTON", 2048, "Primary landscape (0 degrees)", 0x50030009, 40, h / 2 + 30, w - 80,
                                20, "visible enabled checked") +
                           Line("BUTTON", 2049, "Primary portrait (90 degrees)", 0x50010009, 40, h / 2 + 50, w - 80,
                                20, "visible enabled") +
                           Line("BUTTON", 2050, "Secondary landscape (180 degrees)", 0x50010009, 40, h / 2 + 70,
                                w - 80, 20, "visible enabled") +
                           Line("BUTTON", 2051, "Secondary portrait (270 degrees)", 0x50010009, 40, h / 2 + 90,
                                w - 80, 20, "visible enabled") +
                           Line("BUTTON", 2052, "APPLY", 0x58010000, w - 65, h - 35, 55, 25, "visible disabled");
        },
        [&] { Press(Radio(1)); },
        [&] { Press(On(kApply)); },
        [&] {
            HWND d = RestartDialogWindow();
            // A failed assertion leaves only this step, not the test. The dump then stays empty,
            // and the search for the dialog's title after the run fails too.
            ASSERT_NE(d, nullptr);
            dialog = FlatTree();
            const SIZE c = ClientSize(d);
            const int w = c.cx, h = c.cy;
            dialogExpected = Line("static", 0, kRestartText, 0x50000000, 15, 15, w - 15, 130, "visible enabled") +
                             Line("BUTTON", 848, "Restart Now", 0x50010000, 20, h - 40, 110, 25, "visible enabled") +
                             Line("BUTTON", 849, "Restart Later", 0x50010000, w - 130, h - 40, 110, 25,
                                  "visible enabled focus");
            restartText = platform::Narrow(wt::GetText(wt::FindChild(d, 0)));
            // The dialog must be answered before the run can go on, and this answer leaves the
            // machine running.
            Press(wt::FindChild(d, kRestartLater));
        },
    });
    EXPECT_NE(page.find(pageExpected), std::string::npos) << "expected:\n" << pageExpected << "in:\n" << page;
    // The text ends at the rectangle, so the dialog's own place and size are left open; its
    // controls are checked against its client size instead.
    EXPECT_NE(dialog.find("#32770 id=0 \"Restart Message\" style=90C808C0 ex=00000000 rect="), std::string::npos)
        << dialog;
    EXPECT_NE(dialog.find(dialogExpected), std::string::npos) << "expected:\n" << dialogExpected << "in:\n" << dialog;
    EXPECT_EQ(restartText, kRestartText);
}

// The sample: a navy rectangle in the default black pen, and the program's
// picture of the orientation on it, turned over into the far corner for 180
// and 270 degrees; each expected pixel comes from the bitmap's own pixels.
class SampleDrawing : public RotatePageTest, public ::testing::WithParamInterface<DWORD> {};

TEST_P(SampleDrawing, ShowsThePictureOfTheOrientationAtItsCorner) {
    const DWORD orientation = GetParam();
    Boot();
    std::vector<COLORREF> got;
    int cw = 0, ch = 0;
    RunOnRotatePage({
        [&] { Press(Radio(orientation)); },
        [&] {
            // The click only asks for a new drawing. Pending messages are handled first so that
            // the pixels read next show the new choice.
            windowing::PumpPending();
            got = wt::ClientPixels(On(kSample), &cw, &ch);
        },
    });
    // A wrong size stops the test here, because the arrays below are indexed by it and the failure
    // message takes rows of 100 pixels for granted.
    ASSERT_EQ(cw, 100);
    ASSERT_EQ(ch, 80);
    std::vector<COLORREF> want(static_cast<size_t>(cw * ch));
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x)
            want[static_cast<size_t>(y * cw + x)] = x == 0 || y == 0 || x == cw - 1 || y == ch - 1 ? kBlack : kNavy;
    // 0 and 180 degrees share the wide picture, 90 and 270 the tall one; the second of each pair
    // is the same bitmap turned over, not a bitmap of its own.
    const windowing::Picture b = Bitmap(orientation % 2 == 0 ? 171 : 170);
    ASSERT_EQ(b.width, orientation % 2 == 0 ? 78 : 57);
    ASSERT_EQ(b.height, orientation % 2 == 0 ? 57 : 78);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            const COLORREF c = b.pixels[static_cast<size_t>(y * b.width + x)];
            // The key colour is transparent: the rectangle underneath, its black edge included,
            // must show through.
            if (c == kKey) continue;
            // Landscape keeps the bitmap's own coordinates in the top-left corner. For 90 degrees
            // it moves right by 100 - 57 = 43 columns. For 180 it is counted back from the far
            // corner, so pixel (0, 0) lands on (99, 79). For 270 it is turned within its own 57
            // columns at the bottom left, so (0, 0) lands on (56, 79).
            int tx = x, ty = y;
            if (orientation == 1) tx = cw - b.width + x;
            if (orientation == 2) tx = cw - 1 - x, ty = ch - 1 - y;
            if (orientation == 3) tx = b.width - 1 - x, ty = ch - 1 - y;
            want[static_cast<size_t>(ty * cw + tx)] = c;
        }
    int wrong = 0;
    // Only the first five wrong pixels are written out, but the counting goes on, so the check
    // below gives the full number.
    for (size_t i = 0; i < want.size(); ++i)
        if (got[i] != want[i] && ++wrong <= 5)
            ADD_FAILURE() << "(" << i % 100 << ", " << i / 100 << ") is " << std::hex << got[i] << ", not " << want[i];
    EXPECT_EQ(wrong, 0);
}

// The parameter is the number of quarter turns, so 3 is named Degrees270.
INSTANTIATE_TEST_SUITE_P(Orientations, SampleDrawing, ::testing::Values(0u, 1u, 2u, 3u),
                         [](const auto& info) { return "Degrees" + std::to_string(info.param * 90); });

struct ArrowCase {
    const char* name;
    int id;
    bool pressed;
};
// GoogleTest finds this function by the argument's type and names the case by it; otherwise it
// would print the struct's raw bytes.
void PrintTo(const ArrowCase& c, std::ostream* os) { *os << c.name; }

class ArrowDrawing : public RotatePageTest, public ::testing::WithParamInterface<ArrowCase> {};

// Drawn as the button asks its parent while it is held down or let go.
TEST_P(ArrowDrawing, BevelAndArrowFollowTheButtonAndItsState) {
    const ArrowCase& c = GetParam();
    Boot();
    std::vector<COLORREF> got;
    int w = 0, h = 0;
    RunOnRotatePage({[&] {
        HWND button = On(c.id);
        RECT r{};
        GetClientRect(button, &r);
        HDC dc = GetDC(button);
        // The draw request is filled in by hand, which gives both states without holding the mouse
        // down. It goes to the page because an owner-drawn button leaves its drawing to its
        // parent, and the 1 says that the page handled it.
        DRAWITEMSTRUCT item{ODT_BUTTON, static_cast<UINT>(c.id), 0, ODA_SELECT, c.pressed ? ODS_SELECTED : 0u,
                            button, dc, r, 0};
        EXPECT_EQ(SendMessageW(Page(), WM_DRAWITEM, static_cast<WPARAM>(c.id), reinterpret_cast<LPARAM>(&item)), 1);
        ReleaseDC(button, dc);
        // Read within the same step, before a later paint can put the button's real state back.
        got = wt::ClientPixels(button, &w, &h);
    }});
    ASSERT_EQ(w, 30);
    ASSERT_EQ(h, 39);
    const auto at = [&](int x, int y) { return got[static_cast<size_t>(y * w + x)]; };
    // A raised button is light at the top and left and dark at the bottom and right; pressing it
    // swaps the two.
    const COLORREF topLeft = c.pressed ? kBlack : kBevelLight, bottomRight = c.pressed ? kBevelLight : kBlack;
    // The four pixels at either end are left out, since two edges meet there and either colour
    // could win.
    for (int x = 4; x < w - 4; ++x) {
        EXPECT_EQ(at(x, 1), topLeft) << "top bevel at " << x;
        EXPECT_EQ(at(x, h - 1), bottomRight) << "bottom bevel at " << x;
    }
    for (int y = 4; y < h - 4; ++y) {
        EXPECT_EQ(at(1, y), topLeft) << "left bevel at " << y;
        EXPECT_EQ(at(w - 1, y), bottomRight) << "right bevel at " << y;
    }
    // The arrow at (w / 4, h / 4) = (7, 9); the clockwise one mirrored into
    // the 14 columns left of 3 * (w / 4) = 21, that is the same columns.
    const windowing::Picture arrow = Bitmap(151);
    ASSERT_EQ(arrow.width, 14);
    ASSERT_EQ(arrow.height, 24);
    // The arrow of a pressed button moves one pixel right and one down with it.
    const int shift = c.pressed ? 1 : 0;
    std::vector<bool> arrowPixel(got.size(), false);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 14; ++x) {
            const COLORREF p = arrow.pixels[static_cast<size_t>(y * 14 + x)];
            if (p == kKey) continue;
            // Released, the clockwise arrow has bitmap column 0 at x 20 and column 13 at x 7,
            // while the other arrow runs from 7 to 20. Row 0 is at y 9. Pressed, each of these is
            // one more.
            const int tx = (c.id == kClockwise ? 20 - x : 7 + x) + shift, ty = 9 + y + shift;
            // Remembered so that the face check below passes over the arrow, yet still covers the
            // transparent pixels between its parts.
            arrowPixel[static_cast<size_t>(ty * w + tx)] = true;
            EXPECT_EQ(at(tx, ty), p) << "arrow pixel " << x << "," << y;
        }
    // Inside the bevel, away from its corners, only the face shows besides the arrow.
    for (int y = 2; y < h - 2; ++y)
        for (int x = 2; x < w - 2; ++x) {
            // Leaves out a 3 x 3 patch in each corner: columns 2 to 4 or 25 to 27 where they cross
            // rows 2 to 4 or 34 to 36.
            const bool corner = (x < 5 || x >= w - 5) && (y < 5 || y >= h - 5);
            if (corner || arrowPixel[static_cast<size_t>(y * w + x)]) continue;
            EXPECT_EQ(at(x, y), kLightGrey) << "face at " << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Buttons, ArrowDrawing,
                         ::testing::Values(ArrowCase{"AnticlockwiseReleased", kAnticlockwise, false},
                                           ArrowCase{"AnticlockwisePressed", kAnticlockwise, true},
                                           ArrowCase{"ClockwiseReleased", kClockwise, false},
                                           ArrowCase{"ClockwisePressed", kClockwise, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A starting orientation, the clicks made from it and the radio they should end on. Whether APPLY
// is enabled is not stored, because it follows from comparing the end with the start.
struct TurnCase {
    const char* name;
    DWORD start;             // the driver's orientation at the page's start (tap)
    std::vector<int> clicks;  // controls the user clicks, in order
    int checked;              // the radio checked afterwards
};
void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }

class Turning : public RotatePageTest, public ::testing::WithParamInterface<TurnCase> {};

// The arrows turn the choice round; APPLY is offered only while the choice
// differs from the driver's, and a choice taken back sends nothing, even
// when the sheet's OK applies every page.
TEST_P(Turning, ArrowsAndRadiosMoveTheChoiceAndApplyFollowsIt) {
    const TurnCase& c = GetParam();
    Boot();
    // Checked() returns -1 to 3, so -2 can only remain if the step never ran.
    int checked = -2;
    bool applyEnabled = false;
    const auto turn = [&] {
        for (int id : c.clicks) Press(On(id));
        checked = Checked();
        applyEnabled = wt::IsEffectivelyEnabled(On(kApply));
        // OK is pressed only when nothing should be applied. With a changed choice it would send
        // the request, which is left to the restart tests.
        if (!applyEnabled) wt::PressOK(Sheet());
    };
    // Armed before the page exists, so that its first question to the driver already gets this
    // case's orientation.
    RunOnRotatePage({turn}, [&] { ArmRotationAnswer(1, c.start, 1); });
    EXPECT_EQ(checked, c.checked);
    // ThereAndBackAgain starts at 0, goes to 1 and returns to 0: the choice equals the start again
    // and APPLY must be disabled.
    EXPECT_EQ(applyEnabled, static_cast<DWORD>(c.checked) != c.start);
    if (!applyEnabled) {
        EXPECT_TRUE(Sent(32).empty());
        EXPECT_FALSE(Registry(kRotateKeyPath, u"OrientationStatus"));
    }
}

// The choice wraps at both ends: clockwise from 3 gives 0, and anticlockwise from 0 gives 3.
INSTANTIATE_TEST_SUITE_P(
    Choices, Turning,
    ::testing::Values(TurnCase{"ClockwiseFrom270GivesLandscape", 3, {kClockwise}, 0},
                      TurnCase{"AnticlockwiseFromLandscapeGives270", 0, {kAnticlockwise}, 3},
                      TurnCase{"ClockwiseTwiceFrom90Gives270", 1, {kClockwise, kClockwise}, 3},
                      TurnCase{"ThereAndBackAgain", 0, {kClockwise, kAnticlockwise}, 0},
                      TurnCase{"RadioTo90ThenBackTo0", 0, {kRadio0 + 1, kRadio0}, 0},
                      TurnCase{"RadioTo180", 0, {kRadio0 + 2}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A difference between the two orientations that is odd is a quarter turn and expects the offer
// whatever the flag: 0 to 1, or 3 to 0. An even one, such as 0 to 2, expects it only with the flag
// set.
struct RestartCase {
    const char* name;
    DWORD driverCurrent, selected, restartFlag;
    bool offered;
    bool bySheetOk = false;  // applied by the sheet's OK instead of APPLY
};
void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.name; }

class RestartOffer : public RotatePageTest, public ::testing::WithParamInterface<RestartCase> {};

// Every quarter turn needs a restart; a half turn only when the driver says
// so. Either way the driver stores the choice and the page records it.
TEST_P(RestartOffer, FollowsTheTurnFromTheDriversOrientation) {
    const RestartCase& c = GetParam();
    Boot();
    // keyBefore starts as the opposite of what is expected, so the check also fails if the
    // before-page step never runs.
    bool offered = false, keyBefore = true;
    const auto arm = [&] {
        // Looked up before the page is made, so that the value found at the end must come from the
        // apply.
        keyBefore = platform::RegistryKeyExists(kRotateKeyPath);
        // At the page's start and at the apply.
        ArmRotationAnswer(1, c.driverCurrent, c.restartFlag);
        ArmRotationAnswer(1, c.driverCurrent, c.restartFlag);
    };
    RunOnRotatePage({
        [&] { Press(Radio(c.selected)); },
        [&] {
            // Both ways of applying must lead to the same single request and the same records.
            if (c.bySheetOk) wt::PressOK(Sheet());
            else Press(On(kApply));
        },
        [&] {
            // Inside the dialog when one was offered.
            HWND dialog = RestartDialogWindow();
            offered = dialog != nullptr;
            if (dialog) Press(wt::FindChild(dialog, kRestartLater));
        },
    }, arm);
    EXPECT_FALSE(keyBefore) << "the Rotate key was there before the first apply";
    EXPECT_EQ(offered, c.offered);
    const auto sent = Sent(32);
    // Asserted because sent[0] is read next. It also catches a choice that is sent twice.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Dwords({32, 0, c.selected}));
    // Two separate records: the driver's under its own key, and the page's under the Rotate key.
    EXPECT_EQ(Registry(kDriverKeyPath, u"RotationDegree"), c.selected);
    EXPECT_EQ(Registry(kRotateKeyPath, u"OrientationStatus"), c.selected);
    EXPECT_TRUE(Boxes().empty());
}

// The half turns are tried with the flag both set and clear. The quarter turns all carry 0, so
// their offer can only come from the turn itself.
INSTANTIATE_TEST_SUITE_P(
    Turns, RestartOffer,
    ::testing::Values(RestartCase{"HalfTurn0To180WithFlag", 0, 2, 1, true},
                      RestartCase{"HalfTurn0To180WithoutFlag", 0, 2, 0, false},
                      RestartCase{"HalfTurn180To0WithoutFlag", 2, 0, 0, false},
                      RestartCase{"HalfTurn90To270WithoutFlag", 1, 3, 0, false},
                      RestartCase{"HalfTurn270To90WithFlag", 3, 1, 1, true},
                      RestartCase{"QuarterTurn0To90", 0, 1, 0, true},
                      RestartCase{"QuarterTurn0To270", 0, 3, 0, true},
                      RestartCase{"QuarterTurn90To180", 1, 2, 0, true},
                      RestartCase{"QuarterTurn270To0", 3, 0, 0, true},
                      RestartCase{"QuarterTurn180To90BySheetOk", 2, 1, 0, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The driver gives no orientation at the page's start: landscape is shown
// and nothing can be chosen, so nothing is sent or written.
TEST_F(RotatePageTest, WithoutTheDriversOrientationTheChoiceIsClosed) {
    Boot();
    bool refused = false;
    int checked = -2;
    std::vector<bool> enabled;
    const auto look = [&] {
        checked = Checked();
        for (int id : {kSample, kClockwise, kAnticlockwise, kRadio0, kRadio0 + 1, kRadio0 + 2, kRadio0 + 3})
            enabled.push_back(wt::IsEffectivelyEnabled(On(id)));
        // These clicks are meant to be refused, so they call Click directly; Press would turn a
        // refusal into a test failure.
        refused = !wt::Click(On(kClockwise)) && !wt::Click(Radio(3));
        wt::PressOK(Sheet());
    };
    RunOnRotatePage({look}, [&] {
        // The failed answer still carries orientation 2. A page that used it in spite of the
        // result would check the 180 degree radio instead of landscape.
        ArmRotationAnswer(-1, 2, 1);
        // Cleared after the boot's own writes, so that the log holds only what comes from the page
        // and the OK button.
        platform::ClearRegistryWriteLog();
    });
    EXPECT_EQ(checked, 0);
    // One entry for each control looked at; if the step never ran, the empty vector would not
    // match.
    EXPECT_EQ(enabled, std::vector<bool>(7, false));
    EXPECT_TRUE(refused);
    EXPECT_TRUE(Sent(32).empty());
    EXPECT_TRUE(platform::RegistryWriteLog().empty());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(RotatePageTest, WithoutTheDriversOrientationAtApplyNothingIsAppliedOrRecorded) {
    Boot();
    bool offered = false, applyEnabled = false;
    RunOnRotatePage({
        [&] { Press(Radio(1)); },
        [&] {
            // Armed only once the page has started normally, so the failure meets the question
            // asked at the apply.
            ArmRotationAnswer(-1, 0, 1);
            Press(On(kApply));
        },
        [&] {
            offered = RestartDialogWindow() != nullptr;
            applyEnabled = wt::IsEffectivelyEnabled(On(kApply));
        },
    });
    EXPECT_FALSE(offered);
    // The choice still differs from the driver's orientation, so APPLY stays enabled and the user
    // can try again.
    EXPECT_TRUE(applyEnabled);
    EXPECT_TRUE(Sent(32).empty());
    EXPECT_FALSE(Registry(kRotateKeyPath, u"OrientationStatus"));
    EXPECT_FALSE(Registry(kDriverKeyPath, u"RotationDegree"));
}

// The number of expected boxes is also the number of answers the test prepares for them.
struct RefusedCase {
    const char* name;
    int result;  // SetRotationRequest's answer
    std::vector<std::string> boxes;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedRotation : public RotatePageTest, public ::testing::WithParamInterface<RefusedCase> {};

// The choice falls back to the driver's orientation, which is what the
// page then records; no restart is offered.
TEST_P(RefusedRotation, ToldAndTheDriversOrientationIsRecorded) {
    const RefusedCase& c = GetParam();
    // The driver boots with orientation 0 in its registry, so the page gets its real answer and
    // only the set request is faked.
    Boot({.registry = {{kDriverKeyPath, u"RotationDegree", 0}}});
    int checked = -2;
    // applyEnabled starts as true, the opposite of the expected result, so a last step that never
    // ran is noticed.
    bool offered = false, applyEnabled = true;
    RunOnRotatePage({
        [&] { Press(Radio(3)); },
        [&] {
            gdi::ArmEscapeAnswer(UtilityEscape, 32, c.result, {});
            // A message box holds up the click that raises it, so its answer has to be waiting
            // beforehand.
            for (size_t i = 0; i < c.boxes.size(); ++i) wt::AnswerMessageBox(IDOK);
            Press(On(kApply));
        },
        [&] {
            offered = RestartDialogWindow() != nullptr;
            checked = Checked();
            applyEnabled = wt::IsEffectivelyEnabled(On(kApply));
        },
    });
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(checked, 0);
    EXPECT_FALSE(applyEnabled);
    EXPECT_FALSE(offered);
    // An absent value would not equal 0, so this proves that the page wrote a record, and that it
    // is not the refused 3.
    EXPECT_EQ(Registry(kRotateKeyPath, u"OrientationStatus"), 0u);
    EXPECT_EQ(Registry(kDriverKeyPath, u"RotationDegree"), 0u);
}

// An answer of -1 brings one box. An answer of 0 brings a box about the call itself first, and
// then the same one.
INSTANTIATE_TEST_SUITE_P(
    Answers, RefusedRotation,
    ::testing::Values(RefusedCase{"MinusOne", -1, {"Fail Msg / Fail to Orientation."}},
                      RefusedCase{"Zero", 0, {"msg / Fail to call ExtEscape", "Fail Msg / Fail to Orientation."}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace utility_test
