// The screen as the board shows it: top-level windows composed over the
// desktop onto the display's primary through the real driver, read back
// from the simulated monitor's picture.
#include <gtest/gtest.h>

#include "driver/core/tests/escape_fixture.h"
#include "platform/windowing/testing/windowing_testing.h"
#include "platform/windowing/windowing.h"

namespace {

namespace wt = windowing::testing;
using escape_test::BoardSetup;
using escape_test::EscapeBoard;

struct Depth {
    const char* name;
    DWORD modeRow;  // 640 x 480 at this depth
};
void PrintTo(const Depth& d, std::ostream* os) { *os << d.name; }

class Composition : public ::testing::TestWithParam<Depth> {};

void Fill(HDC dc, int x, int y, int w, int h, COLORREF color) {
    HBRUSH b = CreateSolidBrush(color);
    HGDIOBJ old = SelectObject(dc, b);
    PatBlt(dc, x, y, w, h, PATCOPY);
    SelectObject(dc, old);
    DeleteObject(b);
}

TEST_P(Composition, WindowShowsAtItsPlaceOverTheSceneAndFollowsMovesAndHiding) {
    EscapeBoard board(BoardSetup{.modeRow = GetParam().modeRow});
    ASSERT_TRUE(board.Ready());
    windowing::ResetWindowing();
    wt::SetFailureHandler([](const std::string& why) { ADD_FAILURE() << why; });
    // The scene: blue, with a red reference square drawn straight on the screen.
    Fill(board.Dc(), 0, 0, 640, 480, RGB(0, 0, 255));
    Fill(board.Dc(), 0, 0, 10, 10, RGB(255, 0, 0));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hbrBackground = red;
    wc.lpszClassName = u"Red";
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND w = CreateWindowExW(0, u"Red", u"", WS_POPUP | WS_VISIBLE, 100, 80, 60, 40, nullptr, nullptr, nullptr,
                             nullptr);
    windowing::PumpPending();

    const auto redOnScreen = board.Picture().At(5, 5), blueOnScreen = board.Picture().At(300, 300);
    ASSERT_NE(redOnScreen, blueOnScreen);
    auto at = [&](DWORD x, DWORD y) { return board.Picture().At(x, y); };
    for (auto [x, y] : {std::pair{100u, 80u}, {159u, 80u}, {100u, 119u}, {159u, 119u}}) EXPECT_EQ(at(x, y), redOnScreen);
    for (auto [x, y] : {std::pair{99u, 80u}, {160u, 100u}, {130u, 79u}, {130u, 120u}}) EXPECT_EQ(at(x, y), blueOnScreen);

    SetWindowPos(w, nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(at(200, 150), blueOnScreen);  // nothing changes before the pump
    windowing::PumpPending();
    EXPECT_EQ(at(100, 80), blueOnScreen);
    EXPECT_EQ(at(200, 150), redOnScreen);
    EXPECT_EQ(at(259, 189), redOnScreen);

    ShowWindow(w, SW_HIDE);
    windowing::PumpPending();
    EXPECT_EQ(at(200, 150), blueOnScreen);
    EXPECT_EQ(at(5, 5), redOnScreen);  // the scene outside stays as it was

    windowing::ResetWindowing();
    DeleteObject(red);
}

INSTANTIATE_TEST_SUITE_P(Depths, Composition, ::testing::Values(Depth{"Rgb565", 0}, Depth{"Xrgb8888", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
