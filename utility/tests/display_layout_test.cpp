// How the Display page, its device list and each settings window are laid
// out and drawn: the windows against a table of positions, ids, styles and
// states, the device buttons' pixels against the project's bitmaps composed
// here with their keys, and the list's scrolling.
#include <algorithm>

#include "utility/display/display_bitmaps.h"
#include "utility/tests/display_fixture.h"
#include "utility/tests/layout_rows.h"

namespace utility_test {
namespace {

// Walks the Display page through its steps on the simulated board and compares what is on screen
// with tables and pixels worked out here. Row builders give the expected windows of the list and
// of each settings window; a step presses a device picture and the next one checks the window this
// brought up, so the steps depend on their order. The button pixels are composed from the page's
// own bitmaps and compared with the list's client area. Two tests arm the driver's answers before
// the sheet is made, so that the page meets another set of devices than the board's.
constexpr DWORD kVisibleChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kPictureButton = kVisibleChild | WS_TABSTOP | BS_OWNERDRAW;
// BS_CHECKBOX, unlike BS_AUTOCHECKBOX, does not flip itself on a click, so a tick seen here is one
// the program has set.
constexpr DWORD kCheckbox = kVisibleChild | WS_TABSTOP | BS_CHECKBOX;
constexpr DWORD kSettingsPicture = kVisibleChild | WS_DISABLED | BS_OWNERDRAW;
constexpr DWORD kList = kVisibleChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST;
constexpr DWORD kAdvanced = kVisibleChild | WS_TABSTOP;

// What one device adds to the list's table. The checked flag must agree with the device bits the
// test boots with; checkboxEnabled is false for an output that is present but has nothing
// connected, as DP and DP2 in kPresent.
struct Present {
    Record record;
    const char* name;
    bool checked, checkboxEnabled;
};
// The board's present devices in record order: what the driver reports of
// RK80 with these sinks (the HDMI connector's DVI twin first, the DVI
// monitor's connector as the second DVI).
const std::vector<Present> kPresent = {
    {CRT, "CRT", true, true},   {LCD, "LCD", true, true},   {TV, "TV", false, true},
    {DVI, "DVI", false, true},  {HDMI, "HDMI", false, true}, {DP, "DP", false, false},
    {DVI2, "DVI2", false, true}, {DP2, "DP2", false, false},
};

// The list's buttons from x = first, a gap apart.
std::vector<Row> ListRows(const std::vector<Present>& present, int first, int gap) {
    // Each device gives a 60 x 41 picture and a checkbox 5 pixels under it, both at the same x. A
    // record left out of the vector leaves no hole: the next one moves up.
    std::vector<Row> rows;
    int x = first;
    for (const Present& p : present) {
        rows.push_back({"BUTTON", Picture(p.record), p.name, kPictureButton, 0, {x, 10, x + 60, 51}, true, true});
        rows.push_back({"BUTTON", Checkbox(p.record), p.name, kCheckbox | (p.checkboxEnabled ? 0 : WS_DISABLED), 0,
                        {x, 56, x + 60, 76}, true, p.checkboxEnabled, p.checked ? "checked" : ""});
        // With first 10 and gap 0 the buttons start at 10, 70, 130 and so on; with 18 and 8 they
        // start at 18, 86, 154 and 222.
        x += gap + 60;
    }
    return rows;
}

constexpr RECT kSettingsRect{15, 140, 295, 310};

// The class name is also the window's text, hence cls twice. A window that is not shown keeps its
// place and stays enabled, and only loses WS_VISIBLE.
Row Settings(const char* cls, int id, bool shown) {
    return {cls, id, cls, WS_CHILD | WS_TABSTOP | (shown ? WS_VISIBLE : 0), WS_EX_TOPMOST, kSettingsRect, shown, true};
}

// The rows of one settings window while it is shown.
std::vector<Row> CrtRows() {
    return {Settings("CRTWnd", 33, true),
            {"static", 0, "Monitor Name:  BOARD CRT", kVisibleChild, 0, {50, 60, 250, 80}, true, true}};
}
std::vector<Row> LcdRows() {
    return {Settings("LCDWnd", 34, true),
            {"BUTTON", 289, "LCDCentExp", kSettingsPicture, 0, {8, 30, 43, 65}, true, false},
            {"static", 290, "Expansion:", kVisibleChild, 0, {50, 30, 150, 50}, true, true},
            {"BUTTON", 293, "Expand panel image", kCheckbox, 0, {70, 50, 220, 70}, true, true},
            {"static", 291, "Panel Type:", kVisibleChild, 0, {50, 80, 150, 100}, true, true},
            {"static", 292, "1024 x 768 TFT", kVisibleChild, 0, {70, 100, 220, 120}, true, true}};
}
std::vector<Row> TvRows() {
    // Both lists start on item 0 because AllSinks saves 1 for TVStandard and TVSignalType.
    // Advanced is disabled as the TV is not among the active outputs; the apply test finds it
    // enabled once the TV is on.
    return {Settings("TVWnd", 35, true),
            {"BUTTON", 305, "TVTYPE:", kSettingsPicture, 0, {8, 36, 43, 71}, true, false},
            {"static", 308, "TV Type:", kVisibleChild, 0, {50, 30, 150, 50}, true, true},
            {"combobox", 310, "TVTYPELIST:", kList, 0, {50, 50, 230, 72}, true, true, "items=2 sel=0"},
            {"static", 309, "TV Output:", kVisibleChild, 0, {50, 80, 150, 100}, true, true},
            {"combobox", 311, "TVPORTLIST", kList, 0, {50, 100, 230, 122}, true, true, "items=2 sel=0"},
            {"BUTTON", 307, "Advanced...", kAdvanced | WS_DISABLED, 0, {100, 133, 190, 158}, true, false}};
}
std::vector<Row> HdmiRows() {
    // The mode list and the Advanced button have the same ids as in the TV window, 310 and 307, so
    // a search by id must start from the settings window that is shown, as SettingsControl does.
    return {Settings("HdmiWnd", 37, true),
            {"BUTTON", 305, "HDMITYPE:", kSettingsPicture, 0, {8, 36, 43, 71}, true, false},
            {"static", 308, "HDMI Mode:", kVisibleChild, 0, {50, 30, 150, 50}, true, true},
            {"combobox", 310, "HDMITYPELIST:", kList, 0, {50, 50, 230, 72}, true, true, "items=7 sel=0"},
            {"BUTTON", 307, "Advanced...", kAdvanced | WS_DISABLED, 0, {100, 133, 190, 158}, true, false}};
}
// A DVI window with a monitor name: the name rows, then the panel rows.
std::vector<Row> DviRows(const char* monitor) {
    // Serves both DVI records, whose windows share the class and id 36. The panel text is fixed,
    // so it fits only monitors whose first detailed timing is 1920x1080.
    return {Settings("DVIWnd", 36, true),
            {"BUTTON", 321, "DVICentExp", kSettingsPicture, 0, {8, 30, 43, 65}, true, false},
            {"static", 0, "Monitor Name:", kVisibleChild, 0, {50, 30, 200, 50}, true, true},
            {"static", 0, monitor, kVisibleChild, 0, {70, 50, 220, 70}, true, true},
            {"static", 323, "Panel Type:", kVisibleChild, 0, {50, 70, 150, 90}, true, true},
            // edid-decode: the monitor's first detailed timing, 1920x1080.
            {"static", 324, "1920 x 1080 TFT", kVisibleChild, 0, {70, 90, 220, 110}, true, true}};
}

class DisplayLayout : public DisplayBoard {};

TEST_F(DisplayLayout, ThePageTheListAndEachSettingsWindowFollowTheTable) {
    Boot(AllSinks(kCrt | kLcd));
    RunOnDisplayPage({
        [] {
            std::vector<Row> opening = {
                {"DeviceListWnd", kListId, "DeviceListWnd", WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_TABSTOP,
                 WS_EX_TOPMOST, {5, 30, 305, 130}, true, true},
                {"BUTTON", kApplyId, "APPLY", kVisibleChild | WS_DISABLED | WS_TABSTOP, 0, {295, 305, 350, 330}, true,
                 false},
                Settings("LCDWnd", 34, false), Settings("TVWnd", 35, false), Settings("HdmiWnd", 37, false),
            };
            // Eight buttons need 500 pixels of the list's 301: no gap, and the list scrolls.
            for (Row& r : ListRows(kPresent, 10, 0)) opening.push_back(r);
            for (Row& r : CrtRows()) opening.push_back(r);
            ExpectLaidOut(opening, "opening");
            bool shown = false;
            const SCROLLINFO bar = wt::ScrollState(List(), SB_HORZ, &shown);
            EXPECT_TRUE(shown);
            EXPECT_EQ(bar.nMin, 0);
            // 500 is 10 + 8 * 60 + 10: eight buttons and a margin at each end.
            EXPECT_EQ(bar.nMax, 500);
            EXPECT_EQ(bar.nPage, 300u);
            EXPECT_EQ(wt::GetText(wt::FindByText(u"Monitor Name:  BOARD CRT")), u"Monitor Name:  BOARD CRT");
            Press(PictureOf(LCD));
        },
        [] {
            ExpectLaidOut(LcdRows(), "LCD");
            Press(PictureOf(TV));
        },
        [] {
            ExpectLaidOut(TvRows(), "TV");
            EXPECT_EQ(wt::ComboItems(SettingsControl(310)), (std::vector<std::u16string>{u"NTSC", u"PAL"}));
            EXPECT_EQ(wt::ComboItems(SettingsControl(311)), (std::vector<std::u16string>{u"Composite", u"S-Video"}));
            Press(PictureOf(HDMI));
        },
        [] {
            ExpectLaidOut(HdmiRows(), "HDMI");
            EXPECT_EQ(wt::ComboItems(SettingsControl(310)),
                      (std::vector<std::u16string>{u"640x480", u"480P", u"576P", u"720P-50Hz", u"720P-60Hz",
                                                   u"1080P", u"1080I"}));
            Press(PictureOf(DVI));
        },
        [] {
            ExpectLaidOut(DviRows("K3-2"), "DVI");
            Press(PictureOf(DVI2));
        },
        [] {
            ExpectLaidOut(DviRows("Sony LCD"), "DVI2");
            // Two statics here have id 0, and the search by id gives the label, not the monitor's
            // name.
            EXPECT_EQ(wt::GetText(wt::FindChild(ShownSettings(), 0)), u"Monitor Name:");
        },
    });
}

TEST_F(DisplayLayout, FewerDevicesSpreadWithAGapAndListsOfOneOrNoneAreDisabledOrHidden) {
    Boot(AllSinks(kCrt | kLcd));
    RunOnDisplayPage(
        {
            [] {
                // Four buttons need 260 of 301 pixels: (301 - 260) / 5 = 8 between them.
                ExpectLaidOut(ListRows({{CRT, "CRT", true, true}, {LCD, "LCD", true, true}, {TV, "TV", false, true},
                                        {DVI, "DVI", false, true}},
                                       18, 8),
                              "four devices");
                bool shown = true;
                wt::ScrollState(List(), SB_HORZ, &shown);
                EXPECT_FALSE(shown);
                Press(PictureOf(TV));
            },
            [] {
                // A list with a single item stays visible but is disabled; a list with none is
                // hidden together with its label, while both keep their enabled state. The
                // selection -1 is CB_ERR, no item chosen.
                ExpectLaidOut({{"combobox", 310, "TVTYPELIST:", kList | WS_DISABLED, 0, {50, 50, 230, 72}, true, false,
                                "items=1 sel=0"},
                               {"static", 309, "TV Output:", kVisibleChild & ~WS_VISIBLE, 0, {50, 80, 150, 100}, false,
                                true},
                               {"combobox", 311, "TVPORTLIST", kList & ~WS_VISIBLE, 0, {50, 100, 230, 122}, false, true,
                                "items=0 sel=-1"}},
                              "one standard, no connector");
            },
        },
        [] {
            // Runs before the sheet is made, although it is written after the steps. Each Answer
            // serves one call, so request 10 is armed twice to give two calls the same devices.
            // The mask is 0x1 + 0x2 + 0x4 + 0x8 = 0xF, which leaves out the HDMI monitor the board
            // does have.
            Answer(10, 1, {kCrt | kLcd | kTv | kDvi});
            Answer(10, 1, {kCrt | kLcd | kTv | kDvi});
            Answer(80, 1, {0x1});  // NTSC alone
            Answer(83, 1, {0});
        });
}


const windowing::Picture& Bitmap(const std::u16string& name) {
    static const std::vector<windowing::Picture> bitmaps = DisplayPageBitmaps();
    for (const auto& b : bitmaps)
        if (b.name == name) return b;
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded and the
    // first bitmap returned; the set must not be empty.
    ADD_FAILURE() << "no bitmap " << platform::Narrow(name);
    return bitmaps.front();
}

// A device button as the list should show it: the device picture on the
// list's grey with its grey key left out, then the ring or the mask with
// theirs left out.
std::vector<COLORREF> Compose(const std::u16string& first, const std::u16string& second) {
    const windowing::Picture& a = Bitmap(first);
    std::vector<COLORREF> out;
    // The overlay is read at the picture's index, so both bitmaps must have the same size. An
    // overlay pixel in kMaskKey keeps what lies below it, and any other replaces it; an empty
    // second name means no overlay.
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        COLORREF c = a.pixels[i] == kDevicePictureKey ? RGB(192, 192, 192) : a.pixels[i];
        if (!second.empty() && Bitmap(second).pixels[i] != kMaskKey) c = Bitmap(second).pixels[i];
        out.push_back(c);
    }
    return out;
}

std::vector<COLORREF> Shown(HWND listWindow, int left) {
    int width = 0, height = 0;
    const std::vector<COLORREF> list = wt::ClientPixels(listWindow, &width, &height);
    std::vector<COLORREF> out;
    // Copies the button's 60 x 41 block row by row. The button must lie wholly inside the list:
    // from x = width on, the index y * width + x already falls in the next row.
    for (int y = 10; y < 51; ++y)
        for (int x = left; x < left + 60; ++x) out.push_back(list[static_cast<size_t>(y * width + x)]);
    return out;
}

struct Drawn {
    int left;
    std::u16string first, second;
};

TEST_F(DisplayLayout, DeviceButtonsShowTheirStateWithTheBitmapsAndKeys) {
    Boot(AllSinks(kCrt | kLcd));
    const auto expect = [this](const std::vector<Drawn>& buttons, const char* when) {
        for (const Drawn& d : buttons)
            EXPECT_EQ(Shown(List(), d.left), Compose(d.first, d.second))
                << when << ": the button at " << d.left << " is not " << platform::Narrow(d.first) << " "
                << platform::Narrow(d.second);
    };
    // The opening check stops at the fourth button: the fifth, HDMI, spans 250 to 310 and is cut
    // off by the list's right edge, so it waits for the scroll.
    RunOnDisplayPage({
        [&] {
            // The first connected device is selected; HDMI looks like an HDTV.
            expect({{10, u"CRT_ON", u"CRT_SEL"}, {70, u"LCD_ON", u""}, {130, u"TV_OFF", u""}, {190, u"DVI_OFF", u""}},
                   "opening");
            Press(PictureOf(TV));
        },
        [&] {
            // Pressing a picture only moves the ring. The CRT loses it but stays on, and the TV
            // gains it but stays off, since the checkbox does the switching.
            expect({{10, u"CRT_ON", u""}, {130, u"TV_OFF", u"TV_SEL"}}, "TV selected");
            // The far end: the DisplayPort outputs are present but not connected.
            ASSERT_TRUE(wt::ScrollBar(List(), SB_HORZ, SB_THUMBTRACK, 200));
        },
        [&] {
            // Each left edge is the opening one less 200: HDMI 250 to 50, DP 310 to 110, DVI2 370
            // to 170 and DP2 430 to 230.
            expect({{50, u"HDTV_OFF", u""}, {110, u"HDTV_OFF", u"DISCONNECT_MASK"}, {170, u"DVI_OFF", u""},
                    {230, u"HDTV_OFF", u"DISCONNECT_MASK"}},
                   "scrolled by 200");
        },
    });
}

TEST_F(DisplayLayout, NinePresentDevicesScrollByTheListsWidth) {
    Boot(AllSinks(kCrt | kLcd));
    const auto left = [] { return wt::WindowRect(PictureOf(CRT)).left; };
    RunOnDisplayPage(
        {
            [&] {
                bool shown = false;
                const SCROLLINFO bar = wt::ScrollState(List(), SB_HORZ, &shown);
                EXPECT_TRUE(shown);
                EXPECT_EQ(bar.nMax, 560);
                EXPECT_EQ(bar.nPage, 300u);
                // TV2 is the ninth present device, so eight buttons stand before it. HDTV has no
                // bit in the mask and takes up no place.
                EXPECT_EQ(wt::WindowRect(PictureOf(TV2)).left, 10 + 8 * 60);
                ASSERT_TRUE(wt::ScrollBar(List(), SB_HORZ, SB_LINERIGHT));
                // 560 - 300 + 1 is as far as it goes.
                EXPECT_EQ(wt::ScrollState(List(), SB_HORZ, &shown).nPos, 261);
                // A line step is as long as a page step, so the first one from 0 already reaches
                // the end, and the page step after it finds nothing left to move.
                EXPECT_EQ(left(), 10 - 261);
                ASSERT_TRUE(wt::ScrollBar(List(), SB_HORZ, SB_PAGERIGHT));
                EXPECT_EQ(left(), 10 - 261);
                ASSERT_TRUE(wt::ScrollBar(List(), SB_HORZ, SB_PAGELEFT));
                EXPECT_EQ(left(), 10);
                ASSERT_TRUE(wt::ScrollBar(List(), SB_HORZ, SB_THUMBTRACK, 120));
                EXPECT_EQ(left(), 10 - 120);
                EXPECT_EQ(wt::WindowRect(CheckboxOf(CRT)).left, 10 - 120);
                ASSERT_TRUE(wt::ScrollBar(List(), SB_HORZ, SB_LINELEFT));
                EXPECT_EQ(left(), 10);
            },
        },
        [] {
            const DWORD nine = kCrt | kLcd | kTv | kDvi | kHdmi | kDp | 0x100 | 0x200 | 0x400;
            Answer(10, 1, {nine});
            Answer(10, 1, {nine});
        });
}

}  // namespace
}  // namespace utility_test
