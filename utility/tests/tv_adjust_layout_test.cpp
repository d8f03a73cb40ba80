// The adjustments dialog's controls as it opens on each TV kind and on a
// panel: which groups exist, their ids, texts, styles and places (worked out
// here from the dialog's client rectangle), the arrows disabled at their
// limits and the trackbars' ranges, positions and tick frequencies, all from
// what the driver answered the dialog's requests.
#include <map>
#include <sstream>

#include "utility/tests/tv_adjust_fixture.h"

namespace utility_test {
namespace {

// Eight digits and the terminator fill the nine bytes exactly; the zero padding matters because
// the style is compared as text.
std::string Hex8(DWORD v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// One control the dialog should show, with its place as left, top, width and height. LineOf turns
// these into the two corners that the dump prints.
struct Expected {
    std::string cls;
    int id;
    std::string text;
    DWORD style;
    int x, y, w, h;
    bool enabled = true;
    bool checked = false;
};

// Writes a control the way DumpTree prints it, since the comparison is on whole strings. The
// enabled flag decides the WS_DISABLED bit whatever the style says: an arrow given as 0x5001000B
// and not enabled is written as 5801000B.
std::string LineOf(const Expected& e) {
    const DWORD style = e.enabled ? e.style & ~WS_DISABLED : e.style | WS_DISABLED;
    return "  " + e.cls + " id=" + std::to_string(e.id) + " \"" + e.text + "\" style=" + Hex8(style) +
           " ex=00000000 rect=(" + std::to_string(e.x) + "," + std::to_string(e.y) + ")-(" + std::to_string(e.x + e.w) +
           "," + std::to_string(e.y + e.h) + ") visible " + (e.enabled ? "enabled" : "disabled") +
           (e.checked ? " checked" : "");
}

// The dialog's lines of DumpTree, trackbar ranges left out (held apart).
std::vector<std::string> DialogLines() {
    std::vector<std::string> out;
    std::istringstream tree(wt::DumpTree());
    bool inside = false;
    const std::string title = "\"Advanced Adjustments\"";
    for (std::string line; std::getline(tree, line);) {
        // A line without indentation starts another top-level window, so it switches collecting on
        // or off; the indented lines below it are that window's controls.
        if (!line.empty() && line[0] != ' ') {
            inside = line.find(title) != std::string::npos;
            continue;
        }
        if (!inside) continue;
        const size_t range = line.find(" range=");
        // Cuts from the range to the end of the line.
        if (range != std::string::npos) line.erase(range);
        out.push_back(line);
    }
    return out;
}

class TvAdjustLayout : public TvAdjustBoard, public ::testing::WithParamInterface<TvRow> {
protected:
    // Each request's answer words, by request number, as the driver gave them.
    std::map<DWORD, std::vector<DWORD>> Answers() {
        std::map<DWORD, std::vector<DWORD>> out;
        for (const gdi::EscapeCall& call : gdi::EscapeLog()) {
            // The request number is the first word of the input, so anything shorter than four
            // bytes can't be identified.
            if (static_cast<DWORD>(call.code) != UtilityEscape || call.input.size() < 4) continue;
            DWORD number = 0;
            std::memcpy(&number, call.input.data(), 4);
            std::vector<DWORD> words(call.output.size() / 4);
            if (!words.empty()) std::memcpy(words.data(), call.output.data(), words.size() * 4);
            EXPECT_EQ(call.result, 1) << "request " << number;
            // A request sent more than once keeps its latest answer.
            out[number] = words;
        }
        return out;
    }
};

// Opens the dialog once, captures its controls while it is up, then rebuilds the expected list
// from the recorded answers and the client rectangle. The captured values live outside the step
// because the comparison runs after RunDialog has returned.
TEST_P(TvAdjustLayout, ShowsTheGroupsOfTheCapsWithTheDriversValues) {
    const TvRow& row = GetParam();
    if (row.dev == kLcd1) BootLcd(); else BootTv(row);
    TakeRequests();
    std::vector<std::string> got;
    RECT r{};
    std::map<int, wt::TrackbarState> trackbars;
    RunDialog({[&] {
        GetClientRect(DialogWindow(), &r);
        got = DialogLines();
        for (int id : {514, 518, 519, 520, 521})
            if (HWND t = Control(id)) trackbars[id] = wt::Trackbar(t);
        EXPECT_EQ(platform::Narrow(wt::GetText(DialogWindow()).c_str()), "Advanced Adjustments");
        EXPECT_TRUE(wt::CaptionOK(DialogWindow()));
    }});
    // Looking up a missing number with [] inserts an empty entry, so the counts that prove a
    // request was not sent must come before any such lookup.
    auto answers = Answers();
    const bool tv = row.dev != kLcd1;
    // A panel is never asked; a TV's caps say which groups exist.
    EXPECT_EQ(answers.count(30), tv ? 1u : 0u);
    // A panel gets the position group (0x100) and the size group (0x40) and nothing else.
    const DWORD caps = tv ? answers[30].at(0) : 0x140;
    if (!tv) {
        for (DWORD n : {39u, 42u, 45u, 48u, 51u, 52u, 54u, 55u, 57u}) EXPECT_EQ(answers.count(n), 0u) << n;
    }

    // The order of the add calls is part of the test: the list is compared element by element with
    // the order of the dump.
    std::vector<Expected> want;
    const auto add = [&](Expected e) { want.push_back(std::move(e)); };
    add({"BUTTON", 338, "TV_Sample", 0x5800000B, r.left + 24, r.top + 24, 92, 71, false});
    const auto arrows = [&](const char* kind, int labelId, const char* label, int labelWidth, int firstId, int cx,
                            const std::vector<DWORD>& range, const std::vector<DWORD>& value, bool size) {
        // A range is a number of steps, so 11 gives a maximum of 10. Zero means no range and is
        // kept at 0, as subtracting from an unsigned 0 would wrap to a huge maximum.
        const DWORD hmax = range[0] ? range[0] - 1 : 0, vmax = range[1] ? range[1] - 1 : 0;
        const DWORD h = value[0], v = value[1];
        // The vertical value runs opposite ways: up lowers a position but raises a size. At 0 with
        // 11 steps, the position has up disabled and down enabled, and the size the reverse.
        const bool up = size ? v < vmax : v > 0, down = size ? v > 0 : v < vmax;
        add({"static", labelId, label, 0x50000001, cx - labelWidth / 2, r.top + 15, labelWidth, 20});
        const std::string base = std::string("TV_") + kind + "_";
        add({"BUTTON", firstId, base + "Up", 0x5001000B, cx - 16, r.top + 40, 33, 18, up});
        // Left comes before down here although its id is the higher one; ids run up, down, left,
        // right, centre.
        add({"BUTTON", firstId + 2, base + "Left", 0x5001000B, cx - 34, r.top + 58, 18, 33, h > 0});
        add({"BUTTON", firstId + 1, base + "Down", 0x5001000B, cx - 16, r.top + 90, 33, 18, down});
        add({"BUTTON", firstId + 3, base + "Right", 0x5001000B, cx + 16, r.top + 58, 18, 33, h < hmax});
        add({"BUTTON", firstId + 4, "TV_Center", 0x5001000B, cx - 12, r.top + 62, 23, 25});
    };
    // The group centres lie at one and three quarters of the width right of the first 130 pixels,
    // which hold the sample. A client width of 330 gives a quarter of 50 and centres at 180 and
    // 280.
    const int quarter = (r.right - r.left - 130) >> 2;
    if (caps & 0x40) arrows("Size", 369, "Size", 30, 370, r.left + quarter + 130, answers[36], answers[37], true);
    if (caps & 0x100)
        arrows("Position", 353, "Position", 50, 354, r.left + quarter * 3 + 130, answers[33], answers[34], false);
    if (caps & 0x800)
        add({"BUTTON", 517, "Dot Crawl", 0x50010002, r.left + 20, r.top + 120, 75, 20, true, answers[57].at(0) == 1});
    const bool filters = caps & 0x401;
    // Gathers both filters' states, so it must be complete before the Off button and the trackbar
    // are added: Off is checked when neither filter is on, and the trackbar is enabled when either
    // is.
    bool anyOn = false;
    if (caps & 0x1) {
        anyOn = anyOn || answers[52].at(0) == 1;
        add({"BUTTON", 321, "Flicker Filter", 0x50010009, r.left + 70, r.top + 145, 90, 20, true, answers[52].at(0) == 1});
    }
    if (caps & 0x400) {
        anyOn = anyOn || answers[55].at(0) == 1;
        // Without the flicker filter button, this one moves left into its place.
        add({"BUTTON", 322, "Adaptive FFilter", 0x50010009, caps & 0x1 ? r.left + 170 : r.left + 70, r.top + 145, 110, 20,
             true, answers[55].at(0) == 1});
    }
    if (filters) {
        add({"BUTTON", 320, "Off", 0x50030009, r.left + 20, r.top + 145, 40, 20, true, !anyOn});
        add({"msctls_trackbar32", 514, "FFilter TrackBar", 0x50010001, r.left + 15, r.top + 165, r.right - 40, 20, anyOn});
    }
    const char* labels[4] = {"Brightness:", "Contrast:", "Color:", "Tint:"};
    const char* titles[4] = {"Brightness TrackBar", "Contrast TrackBar", "Color TrackBar", "Tint TrackBar"};
    // Starts one row high, since each group present adds 25 first: the first row is at 205 below
    // the filters, or 165 without them. Absent groups leave no gap.
    int y = r.top + (filters ? 180 : 140);
    for (int i = 0; i < 4; ++i) {
        if (!(caps & (0x4u << i))) continue;
        y += 25;
        add({"static", 0, labels[i], 0x50000000, r.left + 20, y, 80, 20});
        add({"msctls_trackbar32", 518 + i, titles[i], 0x50010001, r.left + 100, y, 180, 20});
        // Range answer, value answer: the colour at half scale.
        const DWORD max = answers[39 + 3 * i].at(0), value = answers[40 + 3 * i].at(0);
        const DWORD scale = i == 2 ? 2 : 1;
        SCOPED_TRACE(titles[i]);
        EXPECT_EQ(trackbars[518 + i].max, static_cast<int>(max / scale));
        EXPECT_EQ(trackbars[518 + i].min, 0);
        EXPECT_EQ(trackbars[518 + i].position, static_cast<int>(value / scale));
        // Whole-number division throughout: a maximum of 255 gives a tick every 8, but for the
        // colour it is first halved to 127, giving 4.
        EXPECT_EQ(trackbars[518 + i].ticFrequency, static_cast<int>(max / scale / 30));
    }
    if (tv) add({"BUTTON", 2454, "Test Pattern", 0x50010000, r.left + 20, r.bottom - 35, 100, 25});
    add({"BUTTON", 2455, "Default", 0x50010000, r.left + 150, r.bottom - 35, 70, 25});
    add({"BUTTON", 2456, "APPLY", 0x58010000, r.right - 65, r.bottom - 35, 55, 25, false});

    std::vector<std::string> expected;
    for (const Expected& e : want) expected.push_back(LineOf(e));
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(failures.empty());
}

// For the panel row only the device and the name count, as BootLcd sets up its own chip and
// display.
INSTANTIATE_TEST_SUITE_P(Displays, TvAdjustLayout,
                         ::testing::Values(kKind2, kKind3, kKind4, kTe10, kEmbeddedSd, kEmbeddedHd,
                                           TvRow{"Lcd", CHIP_RK60, 0, 0, kLcd1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace utility_test
