// Windows and the pump: creation, the user-data slot, destruction, painting
// and erasing, timers on the virtual clock, the window scroll bar and the
// order of top-level windows.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/text.h"
#include "platform/windowing/tests/windowing_fixture.h"

namespace windowing_test {
namespace {

// An object bound to its window by the first message, the way a program's
// one window procedure finds the object that owns a window.
struct Bound {
    bool created = false;
};
// Must point at an object before a window of this procedure is created, because WM_CREATE writes
// through the pointer taken from here.
Bound* gPending = nullptr;

// The first message finds the slot empty and stores the pending object. Later messages reach the
// object through the slot alone, so `gPending` may then change without affecting this window.
LRESULT BindingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (GetWindowLongW(h, GWL_USERDATA) == 0) SetWindowLongW(h, GWL_USERDATA, reinterpret_cast<LONG_PTR>(gPending));
    auto* self = reinterpret_cast<Bound*>(GetWindowLongW(h, GWL_USERDATA));
    if (m == WM_CREATE) self->created = true;
    return DefWindowProcW(h, m, w, l);
}

TEST_F(Windowing, CreateReturnsAfterWmCreateHasRunOnTheBoundObject) {
    Bound object;
    gPending = &object;
    // The parent is made while the arguments are evaluated. It uses PlainProc, so it does not take
    // the pending object.
    HWND w = Make(u"Bound", BindingProc, WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10},
                  Make(u"Top", PlainProc, WS_POPUP, RECT{0, 0, 50, 50}));
    ASSERT_NE(w, nullptr);
    // No pump has run yet, so WM_CREATE must have been delivered inside the create call itself.
    EXPECT_TRUE(object.created);
    EXPECT_EQ(GetWindowLongW(w, GWL_USERDATA), reinterpret_cast<LONG_PTR>(&object));
    const auto trace = wt::MessageTrace(w);
    ASSERT_GE(trace.size(), 2u);
    // WM_NCCREATE comes first, so the object is already bound when WM_CREATE needs it.
    EXPECT_EQ(trace[0].msg, WM_NCCREATE);
    EXPECT_EQ(trace[1].msg, WM_CREATE);
}

TEST_F(Windowing, UserDataSlotIsPointerSizedAndWindowBytesAreThirtyTwoBits) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainProc;
    // Four extra bytes make room for exactly one 32-bit value, at offset 0.
    wc.cbWndExtra = 4;
    wc.lpszClassName = u"WithBytes";
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND w = CreateWindowExW(0, u"WithBytes", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetWindowLongW(w, GWL_USERDATA), 0);
    // The upper half is not zero, so a slot that kept only 32 bits would give back a different
    // value.
    const LONG_PTR above4GB = static_cast<LONG_PTR>(0x00007F12345678A0LL);
    SetWindowLongW(w, GWL_USERDATA, above4GB);
    EXPECT_EQ(GetWindowLongW(w, GWL_USERDATA), above4GB);
    SetWindowLongW(w, 0, 0x11223344);
    EXPECT_EQ(GetWindowLongW(w, 0), 0x11223344);
    EXPECT_EQ(GetWindowLongW(w, 4), 0);  // past the class's bytes
}

TEST_F(Windowing, RegisteringAClassAgainFailsAndKeepsTheFirst) {
    // Static because a window procedure must be a lambda without captures, which can still reach a
    // static local.
    static int firstCalls = 0;
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        ++firstCalls;
        return DefWindowProcW(h, m, w, l);
    };
    wc.lpszClassName = u"DeviceListWnd";
    ASSERT_NE(RegisterClassW(&wc), 0);
    wc.lpfnWndProc = PlainProc;
    EXPECT_EQ(RegisterClassW(&wc), 0);
    // The name is in lower case, so the lookup must ignore case. A rising count shows that the
    // first procedure is still the registered one.
    CreateWindowExW(0, u"devicelistwnd", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_GT(firstCalls, 0);
}

std::vector<std::string> gDestroyed;
// Records the text at WM_DESTROY, so a window must still have its text while that message is
// handled.
LRESULT NamedProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_DESTROY) gDestroyed.push_back(platform::Narrow(wt::GetText(h)));
    return DefWindowProcW(h, m, w, l);
}

TEST_F(Windowing, DestroyTakesChildrenFirstAndTheCloseBoxDestroys) {
    gDestroyed.clear();
    WNDCLASSW wc{};
    wc.lpfnWndProc = NamedProc;
    wc.lpszClassName = u"Named";
    RegisterClassW(&wc);
    HWND top = CreateWindowExW(0, u"Named", u"top", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
    HWND child = CreateWindowExW(0, u"Named", u"child", WS_CHILD, 0, 0, 50, 50, top, nullptr, nullptr, nullptr);
    CreateWindowExW(0, u"Named", u"grandchild", WS_CHILD, 0, 0, 5, 5, child, nullptr, nullptr, nullptr);
    CreateWindowExW(0, u"Named", u"second", WS_CHILD, 0, 0, 5, 5, top, nullptr, nullptr, nullptr);
    // NamedProc leaves closing to the default processing, which has to destroy the window. The
    // expected order takes the newest child first and each window after its own children:
    // "second", then "grandchild" before "child", and "top" last.
    ASSERT_TRUE(wt::CaptionClose(top));
    EXPECT_EQ(gDestroyed, (std::vector<std::string>{"second", "grandchild", "child", "top"}));
    EXPECT_TRUE(wt::TopLevelWindows().empty());
}

LRESULT LazyPaintProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_PAINT) return 0;  // never validates
    return DefWindowProcW(h, m, w, l);
}

// The window stays invalid because its handler never calls BeginPaint. The second pump must not
// send WM_PAINT again, or such a handler would keep the pump busy for ever.
TEST_F(Windowing, PaintIsSentOnceToAHandlerThatNeverValidates) {
    HWND w = Make(u"Lazy", LazyPaintProc, WS_POPUP | WS_VISIBLE, RECT{0, 0, 40, 40});
    InvalidateRect(w, nullptr, TRUE);
    windowing::PumpPending();
    windowing::PumpPending();
    EXPECT_EQ(Only(w, {WM_PAINT}).size(), 1u);
}

TEST_F(Windowing, ClassBrushErasesAnInvalidRegionAndNoBrushKeepsThePixels) {
    const COLORREF red = RGB(255, 0, 0);
    // The same steps run for both classes and only the last colour differs: the brush's grey
    // replaces the red, while without a brush the red stays.
    struct {
        const char16_t* name;
        HBRUSH brush;
        COLORREF after;
    } const cases[] = {
        {u"Brushed", static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)), RGB(0xC0, 0xC0, 0xC0)},
        {u"Bare", nullptr, red},
    };
    for (const auto& c : cases) {
        HWND w = Make(c.name, PlainProc, WS_POPUP | WS_VISIBLE, RECT{0, 0, 20, 10}, nullptr, c.brush);
        // Handles the painting owed since creation, so that a later erase can only come from the
        // InvalidateRect below.
        windowing::PumpPending();
        // Drawing outside WM_PAINT stays in the window.
        HDC dc = GetDC(w);
        HBRUSH fill = CreateSolidBrush(red);
        HGDIOBJ old = SelectObject(dc, fill);
        PatBlt(dc, 0, 0, 20, 10, PATCOPY);
        // The old brush goes back first, because a brush should not be deleted while it is
        // selected into a device context.
        SelectObject(dc, old);
        DeleteObject(fill);
        ReleaseDC(w, dc);
        int width = 0, height = 0;
        // Pixels are stored row by row, so this is column 7 of row 5 in a window 20 pixels wide.
        EXPECT_EQ(wt::ClientPixels(w, &width, &height)[5 * 20 + 7], red);
        InvalidateRect(w, nullptr, TRUE);
        windowing::PumpPending();
        const auto pixels = wt::ClientPixels(w, &width, &height);
        // 200 is every pixel of the 20 by 10 client area, so a partial erase fails too.
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), c.after), 200) << platform::Narrow(c.name);
    }
}

TEST_F(Windowing, TimerUnderAModalDialogFiresOnlyAsTheClockAdvances) {
    static int ticks = 0;
    // The counter is static and would keep its value if the test were repeated in one process.
    ticks = 0;
    HWND page = Make(u"Polling", [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_TIMER && w == 1) ++ticks;
        return DefWindowProcW(h, m, w, l);
    }, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    ASSERT_EQ(SetTimer(page, 1, 600, nullptr), 1u);
    std::vector<int> seen;
    HWND dialog = nullptr;
    // The steps must be in place before the dialog opens, because the dialog call below blocks
    // until one of them ends it. The first step fetches the handle that the last one needs, and
    // the steps between them move the clock.
    wt::SetIdleSteps({
        [&] { dialog = wt::ActiveModal(); seen.push_back(ticks); },
        [&] { wt::AdvanceTime(599); seen.push_back(ticks); },
        [&] { wt::AdvanceTime(1); seen.push_back(ticks); },
        [&] { wt::AdvanceTime(1200); seen.push_back(ticks); },
        [&] { EndDialog(dialog, 7); },
    });
    const auto bytes = windowing::BuildDialogTemplate({0x90C80880, 0, 0, 0, 180, 70, u"No YUV Data", 0, u""});
    EXPECT_EQ(DialogBoxIndirectParamW(TestInstance(), reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), page,
                                      [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; }, 0),
              7);
    // The timer period is 600: nothing has fired at 0 or 599, one tick comes at 600, and two more
    // by 1800 make three.
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 1, 3}));
}

TEST_F(Windowing, ScrollingMovesChildButtonsAndAnEmptyRangeHidesTheBar) {
    HWND list = Make(u"DeviceList", PlainProc, 0x40110000 | WS_VISIBLE, RECT{5, 5, 305, 100},
                     Make(u"Top", PlainProc, WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 200}));
    HWND a = Control(u"BUTTON", u"", 0x5001000B, RECT{10, 10, 70, 51}, list, 1);
    HWND b = Control(u"BUTTON", u"", 0x5001000B, RECT{250, 10, 310, 51}, list, 2);
    RECT before;
    GetClientRect(list, &before);
    // A range of 0 to 600 with a page of 300 leaves something to scroll, so the bar must appear.
    // It takes its height from the bottom of the client area.
    SCROLLINFO si{28, SIF_RANGE | SIF_PAGE, 0, 600, 300, 0, 0};
    SetScrollInfo(list, SB_HORZ, &si, TRUE);
    bool shown = false;
    wt::ScrollState(list, SB_HORZ, &shown);
    EXPECT_TRUE(shown);
    RECT with;
    GetClientRect(list, &with);
    EXPECT_LT(with.bottom, before.bottom);
    ScrollWindowEx(list, -50, 0, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    // Both buttons move by the same -50, from 10 to -40 and from 250 to 200. The positions are
    // relative to the list, whose own left edge is at 5.
    EXPECT_EQ(wt::WindowRect(a).left, -40);
    EXPECT_EQ(wt::WindowRect(b).left, 200);
    EXPECT_TRUE(wt::ScrollBar(list, SB_HORZ, SB_LINERIGHT));
    EXPECT_EQ(Only(list, {WM_HSCROLL}).size(), 1u);
    // Only the range is set here, so the page given above stays. A range of 1 to 1 has a single
    // position, which hides the bar and gives the client area its height back.
    si = SCROLLINFO{28, SIF_RANGE, 1, 1, 0, 0, 0};
    SetScrollInfo(list, SB_HORZ, &si, TRUE);
    wt::ScrollState(list, SB_HORZ, &shown);
    EXPECT_FALSE(shown);
    // A hidden bar cannot be clicked, and the helper reports that by returning false.
    EXPECT_FALSE(wt::ScrollBar(list, SB_HORZ, SB_LINERIGHT));
    RECT without;
    GetClientRect(list, &without);
    EXPECT_EQ(without.bottom, before.bottom);
}

TEST_F(Windowing, TopmostStaysAboveAndChildrenIgnoreIt) {
    HWND sheet = Make(u"Sheet", PlainProc, WS_POPUP | WS_VISIBLE | WS_CAPTION, RECT{0, 0, 100, 100});
    SetWindowTextW(sheet, u"Tamber/Quarnix Moncalo");
    HWND dialog = Make(u"Dialog", PlainProc, WS_POPUP | WS_VISIBLE, RECT{10, 10, 50, 50});
    HWND child = Make(u"Child", PlainProc, WS_CHILD | WS_VISIBLE, RECT{0, 0, 5, 5}, dialog, nullptr, 0, WS_EX_TOPMOST);
    // The two flags make the call ignore the zero position and size, so only the stacking order
    // changes and the left edge stays at 10.
    EXPECT_TRUE(SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(wt::WindowRect(dialog).left, 10);
    EXPECT_EQ(FindWindowW(nullptr, u"Tamber/Quarnix Moncalo"), sheet);
    SetForegroundWindow(sheet);
    // The list runs from bottom to top. Bringing the sheet to the foreground does not lift it over
    // the topmost dialog.
    EXPECT_EQ(wt::TopLevelWindows(), (std::vector<HWND>{sheet, dialog}));
    // The child has had the topmost style since creation and is now asked for it again. Neither
    // may turn it into a top-level window or take it from its parent.
    SetWindowPos(child, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(wt::TopLevelWindows().size(), 2u);
    EXPECT_EQ(GetParent(child), dialog);
}

TEST_F(Windowing, PostedMessagesArriveInOrderAtTheNextPump) {
    HWND w = Make(u"Posted", PlainProc, WS_POPUP, RECT{0, 0, 10, 10});
    // The higher message number is posted first and wParam records the posting order, so delivery
    // sorted by number would be noticed.
    PostMessageW(w, WM_USER + 11, 1, 0);
    PostMessageW(w, WM_USER + 10, 2, 0);
    EXPECT_TRUE(Only(w, {WM_USER + 10, WM_USER + 11}).empty());
    windowing::PumpPending();
    const auto got = Only(w, {WM_USER + 10, WM_USER + 11});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].wParam, 1u);
    EXPECT_EQ(got[1].wParam, 2u);
}

TEST_F(Windowing, DumpTreeListsEachWindowWithItsPlaceAndState) {
    HWND top = Make(u"Top", PlainProc, WS_POPUP | WS_VISIBLE, RECT{20, 30, 220, 130});
    HWND box = Control(u"BUTTON", u"Link RGB", 0x50010002, RECT{5, 6, 105, 26}, top, 518);
    SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
    HWND bar = Control(TRACKBAR_CLASSW, u"", 0x50010001, RECT{5, 30, 185, 60}, top, 4);
    SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELONG(10, 200));
    SendMessageW(bar, TBM_SETPOS, TRUE, 100);
    // Disabling sets the WS_DISABLED bit, so the dump shows the style 50010001 as 58010001.
    EnableWindow(bar, FALSE);
    // Children are indented and their rectangles are relative to the parent: the button is listed
    // at (5,6) although its parent stands at (20,30).
    EXPECT_EQ(wt::DumpTree(),
              "Top id=0 \"\" style=90000000 ex=00000000 rect=(20,30)-(220,130) visible enabled\n"
              "  BUTTON id=518 \"Link RGB\" style=50010002 ex=00000000 rect=(5,6)-(105,26) visible enabled checked\n"
              "  msctls_trackbar32 id=4 \"\" style=58010001 ex=00000000 rect=(5,30)-(185,60) visible disabled "
              "range=10..200 pos=100\n");
}

// Two children of one text and id, the first hidden in a hidden parent: the
// plain searches take the first, the shown ones the one the user sees.
TEST_F(Windowing, TheShownSearchesSkipHiddenWindowsOfTheSameTextAndId) {
    HWND top = Make(u"Top", PlainProc, WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200});
    HWND hiddenPanel = Make(u"Panel", PlainProc, WS_CHILD, RECT{0, 0, 100, 100}, top);
    HWND shownPanel = Make(u"Panel", PlainProc, WS_CHILD | WS_VISIBLE, RECT{100, 0, 200, 100}, top);
    // The button itself has the visible style and only its panel lacks it, so the shown searches
    // have to check the ancestors too.
    HWND hidden = Control(u"BUTTON", u"Advanced...", WS_CHILD | WS_VISIBLE, RECT{0, 0, 90, 25}, hiddenPanel, 307);
    HWND shown = Control(u"BUTTON", u"Advanced...", WS_CHILD | WS_VISIBLE, RECT{0, 0, 90, 25}, shownPanel, 307);
    EXPECT_EQ(wt::FindByText(u"Advanced..."), hidden);
    EXPECT_EQ(wt::FindDescendant(top, 307), hidden);
    EXPECT_EQ(wt::FindShownByText(u"Advanced..."), shown);
    EXPECT_EQ(wt::FindShownDescendant(top, 307), shown);
    // With both panels hidden the shown searches must find nothing, rather than fall back to a
    // hidden match.
    ShowWindow(shownPanel, SW_HIDE);
    EXPECT_EQ(wt::FindShownByText(u"Advanced..."), nullptr);
    EXPECT_EQ(wt::FindShownDescendant(top, 307), nullptr);
}

}  // namespace
}  // namespace windowing_test
