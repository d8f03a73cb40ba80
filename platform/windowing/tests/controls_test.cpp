// The system controls as the user and the program use them: what each kind
// does on a click, a choice, a drag or a step, what it tells its parent and
// what it keeps quiet about.
#include <gtest/gtest.h>

#include "platform/text.h"
#include "platform/windowing/tests/windowing_fixture.h"

namespace windowing_test {
namespace {

// Exercises buttons, combo boxes, edits and trackbars from both sides: as the user through the
// testing actions, and as the program through SendMessageW. The fixture puts the controls under
// one visible parent, and the tests read that parent's message trace to see what it was told.
// Owner-draw requests take a second path, through the parent's procedure into a global list. Both
// records grow during a test, so a test that cares about one step clears the list or remembers the
// count before it.
struct Drawn {
    UINT action;
    UINT state;
};
// A global, because a window procedure is a plain function and has no fixture to write to. SetUp
// empties it so that nothing carries over from the test before.
std::vector<Drawn> gDrawn;

// Copies the two fields it needs, since the DRAWITEMSTRUCT belongs to the sender and is good only
// while the message is handled. Everything else, notifications included, goes to the default
// procedure and is read from the trace instead.
LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_DRAWITEM) {
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
        gDrawn.push_back(Drawn{dis->itemAction, dis->itemState});
        return TRUE;
    }
    return DefWindowProcW(h, m, w, l);
}

class Controls : public Windowing {
protected:
    void SetUp() override {
        Windowing::SetUp();
        gDrawn.clear();
        // The parent is shown and enabled from the start. Actions on its children would otherwise
        // be refused before they reached the control.
        parent = Make(u"ControlParent", ParentProc, WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 200});
        ASSERT_NE(parent, nullptr);
    }
    // The notifications (WM_COMMAND, WM_HSCROLL) the parent was given.
    std::vector<wt::TracedMessage> Notices() { return Only(parent, {WM_COMMAND, WM_HSCROLL, WM_VSCROLL}); }

    HWND parent = nullptr;
};

TEST_F(Controls, CheckBoxStaysUncheckedUntilTheProgramChecksIt) {
    HWND box = Control(u"BUTTON", u"Link", 0x50010002, RECT{10, 10, 100, 30}, parent, 7);
    ASSERT_TRUE(wt::Click(box));
    // The click is reported but leaves the check alone; the program has to answer the notification
    // with BM_SETCHECK.
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0].wParam, MAKEWPARAM(7, BN_CLICKED));
    SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(wt::CheckState(box), BST_CHECKED);
    // The trace covers the whole test, so a count still at 1 shows that BM_SETCHECK sent nothing.
    EXPECT_EQ(Notices().size(), 1u);
}

TEST_F(Controls, AutoRadioChecksItselfAndClearsOnlyItsGroup) {
    // Two groups, each started by a WS_GROUP button (0x50030009).
    HWND a1 = Control(u"BUTTON", u"a1", 0x50030009, RECT{0, 0, 50, 20}, parent, 1);
    HWND a2 = Control(u"BUTTON", u"a2", 0x50010009, RECT{0, 20, 50, 40}, parent, 2);
    HWND a3 = Control(u"BUTTON", u"a3", 0x50010009, RECT{0, 40, 50, 60}, parent, 3);
    HWND b1 = Control(u"BUTTON", u"b1", 0x50030009, RECT{60, 0, 110, 20}, parent, 4);
    SendMessageW(a1, BM_SETCHECK, BST_CHECKED, 0);
    // The second group is given a check of its own, as the witness that clicks in the first group
    // do not reach past the next WS_GROUP button.
    SendMessageW(b1, BM_SETCHECK, BST_CHECKED, 0);
    ASSERT_TRUE(wt::Click(a3));
    EXPECT_EQ(wt::CheckState(a1), BST_UNCHECKED);
    EXPECT_EQ(wt::CheckState(a2), BST_UNCHECKED);
    EXPECT_EQ(wt::CheckState(a3), BST_CHECKED);
    EXPECT_EQ(wt::CheckState(b1), BST_CHECKED);
    // A click in the middle of the group must also clear a button that comes after it, here a3.
    // The click on a3 only tested the ones before.
    ASSERT_TRUE(wt::Click(a2));
    EXPECT_EQ(wt::CheckState(a3), BST_UNCHECKED);
    EXPECT_EQ(wt::CheckState(a2), BST_CHECKED);
    // The program's own choice within a range of ids.
    CheckRadioButton(parent, 1, 3, 1);
    EXPECT_EQ(wt::CheckState(a1), BST_CHECKED);
    EXPECT_EQ(wt::CheckState(a2), BST_UNCHECKED);
    // CheckRadioButton works by id, and b1 has id 4, just outside the range 1 to 3.
    EXPECT_EQ(wt::CheckState(b1), BST_CHECKED);
}

// A radio that loses its check is drawn again without the dot: its box
// looks like that of one that was never checked.
TEST_F(Controls, AnUncheckedRadioIsRepaintedWithoutItsDot) {
    HWND first = Control(u"BUTTON", u"one", 0x50030009, RECT{0, 0, 50, 20}, parent, 1);
    HWND second = Control(u"BUTTON", u"two", 0x50010009, RECT{0, 20, 50, 40}, parent, 2);
    HWND never = Control(u"BUTTON", u"three", 0x50010009, RECT{0, 40, 50, 60}, parent, 3);
    CheckRadioButton(parent, 1, 3, 1);
    // This pump paints the dot on the first radio. Without it both changes would be painted at
    // once, the dot would never have been on the surface, and the comparison would prove nothing.
    windowing::PumpPending();
    CheckRadioButton(parent, 1, 3, 2);
    windowing::PumpPending();
    int w = 0, h = 0;
    // All three calls write the same w and h. That works because the buttons are all 50 by 20, so
    // one index fits the three pictures.
    const auto cleared = wt::ClientPixels(first, &w, &h);
    const auto checked = wt::ClientPixels(second, &w, &h);
    const auto plain = wt::ClientPixels(never, &w, &h);
    // Only the box is compared, because the labels differ. With a height of 20, top is 4 and rows
    // 4 to 15 are checked.
    const int box = 12, top = (h - box) / 2;
    int dotted = 0;
    for (int y = top; y < top + box; ++y)
        for (int x = 0; x < box; ++x) {
            const size_t at = static_cast<size_t>(y * w + x);
            EXPECT_EQ(cleared[at], plain[at]) << x << "," << y;
            if (checked[at] != plain[at]) ++dotted;
        }
    // Guards against an empty success: if no radio drew a dot at all, the cleared and the plain
    // box would match as well.
    EXPECT_GT(dotted, 0) << "the checked radio shows no dot";
}

TEST_F(Controls, ClickedOwnerDrawnButtonIsDrawnPressedReleasedThenFocused) {
    HWND button = Control(u"BUTTON", u"", 0x5001000B, RECT{10, 10, 70, 51}, parent, 12);
    windowing::PumpPending();
    // The pump has already had the button drawn once; clearing here leaves only what the click
    // causes.
    gDrawn.clear();
    ASSERT_TRUE(wt::Click(button));
    // At least three, so further drawing after the focus change does not fail the test. The first
    // three entries must still come in this order.
    ASSERT_GE(gDrawn.size(), 3u);
    EXPECT_EQ(gDrawn[0].action, ODA_SELECT);
    // Masked to the two bits of interest, so other state flags may be set. Focus must still be
    // absent here, because it is expected only after the release.
    EXPECT_EQ(gDrawn[0].state & (ODS_SELECTED | ODS_FOCUS), ODS_SELECTED);
    EXPECT_EQ(gDrawn[1].action, ODA_SELECT);
    EXPECT_EQ(gDrawn[1].state & (ODS_SELECTED | ODS_FOCUS), 0u);
    EXPECT_EQ(gDrawn[2].action, ODA_FOCUS);
    EXPECT_EQ(gDrawn[2].state & (ODS_SELECTED | ODS_FOCUS), ODS_FOCUS);
    EXPECT_TRUE(wt::HasFocus(button));
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0].wParam, MAKEWPARAM(12, BN_CLICKED));
}

TEST_F(Controls, ProgramChangesSendNoNotification) {
    HWND box = Control(u"BUTTON", u"", 0x50010002, RECT{0, 0, 50, 20}, parent, 1);
    HWND radio = Control(u"BUTTON", u"", 0x50030009, RECT{0, 20, 50, 40}, parent, 2);
    HWND combo = Control(u"combobox", u"", 0x50A10003, RECT{0, 40, 100, 120}, parent, 3);
    HWND bar = Control(TRACKBAR_CLASSW, u"", 0x50010001, RECT{0, 70, 200, 100}, parent, 4);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"one"));
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"two"));
    // The low word is the minimum and the high word the maximum, so the range is 10 to 200 and the
    // later position 120 lies inside it.
    SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELONG(10, 200));
    // One row for each change a program can make, including clearing the combo box's choice with
    // -1.
    struct {
        HWND window;
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    } const changes[] = {
        {box, BM_SETCHECK, BST_CHECKED, 0},
        {radio, BM_SETCHECK, BST_CHECKED, 0},
        {combo, CB_SETCURSEL, 1, 0},
        {combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0},
        {bar, TBM_SETPOS, TRUE, 120},
    };
    for (const auto& c : changes) SendMessageW(c.window, c.msg, c.wParam, c.lParam);
    // The pump comes before the check so that a notification posted for later would be caught too,
    // not just one sent at once.
    windowing::PumpPending();
    EXPECT_TRUE(Notices().empty());
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 120);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
}

TEST_F(Controls, ComboBoxKeepsItemsInOrderAndTellsOnlyTheUsersChoice) {
    HWND combo = Control(u"combobox", u"", 0x50A10003, RECT{0, 0, 180, 80}, parent, 310);
    for (const char16_t* item : {u"NTSC", u"PAL", u"NTSC-J"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    // The result is the new item's index. "Alpha" lands at 3, behind the other three, which shows
    // that this list is not sorted.
    EXPECT_EQ(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Alpha")), 3);
    WCHAR text[32] = {};
    // The result is the length without the terminator, 3 for "PAL".
    EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text)), 3);
    EXPECT_EQ(std::u16string(text), u"PAL");
    EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 9, reinterpret_cast<LPARAM>(text)), CB_ERR);
    ASSERT_TRUE(wt::SelectCombo(combo, 2));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0].wParam, MAKEWPARAM(310, CBN_SELCHANGE));
    // The notification carries the control's handle in lParam, so a parent with several combo
    // boxes can tell them apart.
    EXPECT_EQ(reinterpret_cast<HWND>(Notices()[0].lParam), combo);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    EXPECT_TRUE(wt::ComboItems(combo).empty());
    // The choice was 2 before the reset, so it has to go together with the items.
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
}

TEST_F(Controls, FindStringExactIgnoresCaseAndMatchesWholeStrings) {
    HWND combo = Control(u"combobox", u"", 0x50A10003, RECT{0, 0, 180, 80}, parent, 1);
    for (const char16_t* item : {u"Default", u"Night", u"night light", u"DAY"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    // Indexes 1 and 2 share the start "night", so a search by prefix would confuse them. "Nig" and
    // the trailing blank in "Default " check that neither a shorter nor a longer string counts as
    // a match.
    struct {
        const char16_t* wanted;
        LRESULT index;
    } const cases[] = {
        {u"night", 1}, {u"NIGHT LIGHT", 2}, {u"day", 3}, {u"Nig", CB_ERR}, {u"Default ", CB_ERR}, {u"", CB_ERR},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(c.wanted)),
                  c.index)
            << platform::Narrow(c.wanted);
}

TEST_F(Controls, GetTextIsBoundedByTheCallersCount) {
    HWND edit = Control(u"edit", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{0, 0, 200, 20}, parent, 1);
    ASSERT_TRUE(wt::TypeText(edit, u"A scheme name of forty characters long!!"));
    EXPECT_TRUE(wt::HasFocus(edit));
    WCHAR out[40];
    // The filler shows afterwards which elements were written.
    std::fill(std::begin(out), std::end(out), u'#');
    // The count of 32 includes the terminator: 31 of the 40 characters go to elements 0 to 30, the
    // terminator to 31, and element 32 must keep its filler.
    EXPECT_EQ(SendMessageW(edit, WM_GETTEXT, 32, reinterpret_cast<LPARAM>(out)), 31);
    EXPECT_EQ(std::u16string(out), u"A scheme name of forty characte");
    EXPECT_EQ(out[32], u'#');
}

TEST_F(Controls, TrackbarDragTracksThenEndsAndStepSendsItsPageCode) {
    HWND bar = Control(TRACKBAR_CLASSW, u"", 0x50010001, RECT{0, 0, 200, 30}, parent, 5);
    SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELONG(68, 188));
    SendMessageW(bar, TBM_SETPOS, TRUE, 100);
    SendMessageW(bar, TBM_SETTICFREQ, 4, 0);
    ASSERT_TRUE(wt::DragTrackbar(bar, 300));  // past the end: held at 188
    std::vector<wt::TracedMessage> drag = Notices();
    // The number of tracking messages on the way is left open. What is fixed is that there is at
    // least one and that the end message comes last.
    ASSERT_GE(drag.size(), 2u);
    for (size_t i = 0; i + 1 < drag.size(); ++i) EXPECT_EQ(LOWORD(drag[i].wParam), TB_THUMBTRACK);
    // The last tracking message holds the final position in its high word, already clamped from
    // 300 to 188.
    EXPECT_EQ(HIWORD(drag[drag.size() - 2].wParam), 188);
    EXPECT_EQ(LOWORD(drag.back().wParam), TB_ENDTRACK);
    EXPECT_EQ(reinterpret_cast<HWND>(drag.back().lParam), bar);
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 188);

    SendMessageW(bar, TBM_SETPAGESIZE, 0, 10);
    // The drag's messages stay in the trace, so the count taken here marks where the step's own
    // begin.
    const size_t before = Notices().size();
    ASSERT_TRUE(wt::StepTrackbar(bar, -1));
    const std::vector<wt::TracedMessage> all = Notices();
    const std::vector<wt::TracedMessage> step(all.begin() + static_cast<ptrdiff_t>(before), all.end());
    ASSERT_EQ(step.size(), 2u);
    EXPECT_EQ(LOWORD(step[0].wParam), TB_PAGEUP);
    EXPECT_EQ(LOWORD(step[1].wParam), TB_ENDTRACK);
    // One page of 10 back from 188.
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 178);
}

TEST_F(Controls, InputIsRefusedUnderAHiddenOrDisabledAncestor) {
    // The lambdas capture nothing, so they convert to plain function pointers and get the windows
    // as arguments.
    struct Case {
        const char* name;
        void (*arrange)(HWND page, HWND button);
    } const cases[] = {
        {"page disabled", [](HWND page, HWND) { EnableWindow(page, FALSE); }},
        {"page hidden", [](HWND page, HWND) { ShowWindow(page, SW_HIDE); }},
        {"top level disabled", [](HWND page, HWND) { EnableWindow(GetParent(page), FALSE); }},
        {"button disabled", [](HWND, HWND button) { EnableWindow(button, FALSE); }},
    };
    for (const Case& c : cases) {
        HWND page = Make(u"Page", PlainProc, WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 100}, parent);
        HWND button = Control(u"BUTTON", u"APPLY", 0x50010000, RECT{10, 10, 80, 30}, page, 9);
        HWND combo = Control(u"combobox", u"", 0x50A10003, RECT{10, 40, 80, 90}, page, 10);
        // The combo box needs an item, so that a refusal of index 0 comes from the window's state
        // and not from a missing item.
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"x"));
        c.arrange(page, button);
        EXPECT_FALSE(wt::Click(button)) << c.name;
        // Disabling the button leaves its sibling usable, so the combo box is expected to refuse
        // only when something above it is hidden or disabled.
        if (std::string(c.name) != "button disabled") {
            EXPECT_FALSE(wt::SelectCombo(combo, 0)) << c.name;
        }
        // The page is the direct parent of both controls, so a notification that slipped through
        // would show up in its trace.
        EXPECT_TRUE(Only(page, {WM_COMMAND}).empty()) << c.name;
        // Undoes the "top level disabled" case. Otherwise a later row would be refused because of
        // this one and not because of its own arrangement.
        EnableWindow(parent, TRUE);
        DestroyWindow(page);
    }
}

}  // namespace
}  // namespace windowing_test
