// The drawing calls a control program adds to the graphics subsystem, held
// against pixel arrays worked out here: mirrored and stretched transparent
// images, wide polylines, rounded rectangles, mono pattern brushes, text and
// the DC's state stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gpe/tests/test_driver.h"

namespace {

constexpr COLORREF Z = RGB(10, 20, 30);     // what the target held
constexpr COLORREF K = RGB(128, 0, 128);    // the transparent key
constexpr COLORREF A = RGB(255, 0, 0), B = RGB(0, 255, 0), C = RGB(0, 0, 255);
constexpr COLORREF D = RGB(255, 255, 0), E = RGB(0, 255, 255), F = RGB(255, 0, 255);

// A memory DC over a 32-bpp bitmap of w x h pixels, all `fill`.
class Canvas {
public:
    Canvas(int w, int h, COLORREF fill = Z) : w_(w), h_(h) {
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateBitmap(w, h, 1, 32, nullptr);
        SelectObject(dc_, bitmap_);
        HBRUSH b = CreateSolidBrush(fill);
        HGDIOBJ old = SelectObject(dc_, b);
        PatBlt(dc_, 0, 0, w, h, PATCOPY);
        SelectObject(dc_, old);
        DeleteObject(b);
    }
    // From rows of colours, top first.
    explicit Canvas(const std::vector<std::vector<COLORREF>>& rows)
        : Canvas(static_cast<int>(rows[0].size()), static_cast<int>(rows.size())) {
        std::vector<DWORD> bits;
        for (const auto& row : rows)
            for (COLORREF c : row) bits.push_back((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
        DeleteDC(dc_);
        DeleteObject(bitmap_);
        bitmap_ = CreateBitmap(w_, h_, 1, 32, bits.data());
        dc_ = CreateCompatibleDC(nullptr);
        SelectObject(dc_, bitmap_);
    }
    ~Canvas() {
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC Dc() const { return dc_; }
    std::vector<std::vector<COLORREF>> Rows() const {
        std::vector<std::vector<COLORREF>> rows(static_cast<size_t>(h_));
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) rows[static_cast<size_t>(y)].push_back(GetPixel(dc_, x, y));
        return rows;
    }

private:
    int w_, h_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
};

class Drawing : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gdi::StartDisplay(u"gpe_test_driver.dll", 1, kTestModeRgb32)); }
    void TearDown() override { gdi::StopDisplay(); }
};

using Rows = std::vector<std::vector<COLORREF>>;

// An asymmetric 3 x 2 picture with one key pixel.
const Rows kPicture = {{A, B, K}, {C, D, E}};

TEST_F(Drawing, TransparentImageMirrorsTurnsAndStretchesLeavingTheKeyOut) {
    struct Case {
        const char* name;
        int x, y, w, h;  // as the call takes them
        Rows expected;   // the 8 x 6 target afterwards
    };
    const Case cases[] = {
        {"mirrored", 4, 1, -3, 2,
         {{Z, Z, Z, Z, Z, Z, Z, Z}, {Z, Z, B, A, Z, Z, Z, Z}, {Z, E, D, C, Z, Z, Z, Z},
          {Z, Z, Z, Z, Z, Z, Z, Z}, {Z, Z, Z, Z, Z, Z, Z, Z}, {Z, Z, Z, Z, Z, Z, Z, Z}}},
        {"turned by 180 degrees", 8, 6, -3, -2,
         {{Z, Z, Z, Z, Z, Z, Z, Z}, {Z, Z, Z, Z, Z, Z, Z, Z}, {Z, Z, Z, Z, Z, Z, Z, Z},
          {Z, Z, Z, Z, Z, Z, Z, Z}, {Z, Z, Z, Z, Z, E, D, C}, {Z, Z, Z, Z, Z, Z, B, A}}},
        {"upside down", 0, 2, 3, -2,
         {{C, D, E, Z, Z, Z, Z, Z}, {A, B, Z, Z, Z, Z, Z, Z}, {Z, Z, Z, Z, Z, Z, Z, Z},
          {Z, Z, Z, Z, Z, Z, Z, Z}, {Z, Z, Z, Z, Z, Z, Z, Z}, {Z, Z, Z, Z, Z, Z, Z, Z}}},
        {"stretched twice", 1, 1, 6, 4,
         {{Z, Z, Z, Z, Z, Z, Z, Z}, {Z, A, A, B, B, Z, Z, Z}, {Z, A, A, B, B, Z, Z, Z},
          {Z, C, C, D, D, E, E, Z}, {Z, C, C, D, D, E, E, Z}, {Z, Z, Z, Z, Z, Z, Z, Z}}},
    };
    for (const Case& c : cases) {
        Canvas source(kPicture);
        Canvas target(8, 6);
        EXPECT_TRUE(TransparentImage(target.Dc(), c.x, c.y, c.w, c.h, source.Dc(), 0, 0, 3, 2, K)) << c.name;
        EXPECT_EQ(target.Rows(), c.expected) << c.name;
    }
}

TEST_F(Drawing, PolylineAtWidthsOneAndTwo) {
    const POINT corner[] = {{1, 1}, {6, 1}, {6, 5}};  // right, then down; the last point is not drawn
    struct Case {
        int width;
        std::vector<std::string> expected;  // '#' pen, '.' untouched
    };
    const Case cases[] = {
        // The corner pixel belongs to the second line, the last point to none.
        {1, {"........", ".######.", "......#.", "......#.", "......#.", "........", "........"}},
        // A 2 x 2 square on each of those pixels.
        {2, {"........", ".#######", ".#######", "......##", "......##", "......##", "........"}},
    };
    for (const Case& c : cases) {
        Canvas canvas(8, 7);
        HPEN pen = CreatePen(PS_SOLID, c.width, A);
        HGDIOBJ old = SelectObject(canvas.Dc(), pen);
        EXPECT_TRUE(Polyline(canvas.Dc(), corner, 3));
        SelectObject(canvas.Dc(), old);
        DeleteObject(pen);
        std::vector<std::string> drawn;
        for (const auto& row : canvas.Rows()) {
            std::string line;
            for (COLORREF p : row) line += p == A ? '#' : p == Z ? '.' : '?';
            drawn.push_back(line);
        }
        EXPECT_EQ(drawn, c.expected) << "width " << c.width;
    }
}

TEST_F(Drawing, RoundRectCutsItsCornersAndOutlinesTheRest) {
    Canvas canvas(14, 12);
    HPEN pen = CreatePen(PS_SOLID, 1, A);
    HBRUSH brush = CreateSolidBrush(B);
    HGDIOBJ oldPen = SelectObject(canvas.Dc(), pen), oldBrush = SelectObject(canvas.Dc(), brush);
    // 12 x 10 at (1, 1) with 4 x 4 corners: a corner pixel's centre lies
    // outside the corner's circle of radius 2, its neighbours' inside.
    EXPECT_TRUE(RoundRect(canvas.Dc(), 1, 1, 13, 11, 4, 4));
    SelectObject(canvas.Dc(), oldPen);
    SelectObject(canvas.Dc(), oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
    const Rows got = canvas.Rows();
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 14; ++x) {
            const bool inside = x >= 1 && x < 13 && y >= 1 && y < 11;
            const bool corner = (x == 1 || x == 12) && (y == 1 || y == 10);
            const bool ring = x == 1 || x == 12 || y == 1 || y == 10;
            const COLORREF want = !inside || corner ? Z : ring ? A : B;
            EXPECT_EQ(got[static_cast<size_t>(y)][static_cast<size_t>(x)], want) << x << "," << y;
        }
    }
}

TEST_F(Drawing, MonoPatternBrushTakesTextColourForZeroBitsAndBackgroundForOnes) {
    // Rows as the platform lays them out: each padded to a whole WORD.
    const BYTE rows[8 * 2] = {0x0F, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0, 0, 0, 0, 0, 0, 0};
    HBITMAP mono = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH pattern = CreatePatternBrush(mono);
    DeleteObject(mono);
    Canvas canvas(16, 8);
    SetTextColor(canvas.Dc(), C);
    SetBkColor(canvas.Dc(), D);
    HGDIOBJ old = SelectObject(canvas.Dc(), pattern);
    HGDIOBJ oldPen = SelectObject(canvas.Dc(), GetStockObject(NULL_PEN));
    EXPECT_TRUE(Rectangle(canvas.Dc(), 0, 0, 16, 8));
    SelectObject(canvas.Dc(), oldPen);
    SelectObject(canvas.Dc(), old);
    DeleteObject(pattern);
    const Rows got = canvas.Rows();
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool one = (rows[y * 2] >> (7 - (x & 7))) & 1;
            EXPECT_EQ(got[static_cast<size_t>(y)][static_cast<size_t>(x)], one ? D : C) << x << "," << y;
        }
    }
}

TEST_F(Drawing, TextDrawsInsideItsRectangleOnlyAndLinesStackDown) {
    ASSERT_TRUE(gdi::TextFontAvailable()) << "fonts-dejavu-core is missing";
    Canvas canvas(120, 60, RGB(255, 255, 255));
    SetTextColor(canvas.Dc(), A);
    SetBkMode(canvas.Dc(), TRANSPARENT);
    RECT measured{0, 0, 0, 0};
    const int height = DrawTextW(canvas.Dc(), u"Gamma\nValue", -1, &measured, DT_CALCRECT);
    EXPECT_EQ(height, 2 * gdi::TextLineHeight());
    RECT box{10, 5, 60, 5 + gdi::TextLineHeight()};
    EXPECT_EQ(DrawTextW(canvas.Dc(), u"Gamma\nValue", -1, &box, 0), height);
    const Rows got = canvas.Rows();
    int inside = 0, outside = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x) {
            const COLORREF p = got[static_cast<size_t>(y)][static_cast<size_t>(x)];
            ASSERT_TRUE(p == A || p == RGB(255, 255, 255)) << "anti-aliased at " << x << "," << y;
            const bool in = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
            if (p == A) ++(in ? inside : outside);
        }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);  // the second line lies below the rectangle: clipped
    // Opaque mode fills behind the glyphs with the background colour.
    SetBkMode(canvas.Dc(), OPAQUE);
    SetBkColor(canvas.Dc(), C);
    RECT line{10, 30, 120, 60};
    DrawTextW(canvas.Dc(), u"IGA", -1, &line, DT_SINGLELINE);
    EXPECT_EQ(canvas.Rows()[30][10 + 1], C);
}

TEST_F(Drawing, SaveAndRestoreBringBackObjectsColoursAndModes) {
    Canvas canvas(4, 4);
    HDC dc = canvas.Dc();
    HBRUSH red = CreateSolidBrush(A);
    SelectObject(dc, red);
    SetTextColor(dc, B);
    SetBkMode(dc, TRANSPARENT);
    const int level = SaveDC(dc);
    EXPECT_EQ(level, 1);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    SetTextColor(dc, C);
    SetBkMode(dc, OPAQUE);
    SaveDC(dc);
    EXPECT_TRUE(RestoreDC(dc, -2));
    EXPECT_FALSE(RestoreDC(dc, 1));  // nothing saved any more
    EXPECT_EQ(SetTextColor(dc, 0), B);
    EXPECT_EQ(SetBkMode(dc, OPAQUE), TRANSPARENT);
    PatBlt(dc, 0, 0, 4, 4, PATCOPY);
    EXPECT_EQ(GetPixel(dc, 2, 2), A);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    DeleteObject(red);
    // Stock objects survive being deleted.
    EXPECT_TRUE(DeleteObject(GetStockObject(LTGRAY_BRUSH)));
    SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    PatBlt(dc, 0, 0, 4, 4, PATCOPY);
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0xC0, 0xC0, 0xC0));
}

// What SelectObject hands back for a DC's first pen and brush selects them
// again: the black pen and the white brush, as the usual save-and-restore
// around a drawing call expects.
TEST_F(Drawing, TheDefaultPenAndBrushComeBackWhenSelectedAgain) {
    Canvas canvas(4, 4);
    HDC dc = canvas.Dc();
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    EXPECT_EQ(oldPen, GetStockObject(BLACK_PEN));
    EXPECT_EQ(oldBrush, GetStockObject(WHITE_BRUSH));
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    Rectangle(dc, 0, 0, 4, 4);
    const Rows got = canvas.Rows();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool ring = x == 0 || x == 3 || y == 0 || y == 3;
            EXPECT_EQ(got[static_cast<size_t>(y)][static_cast<size_t>(x)], ring ? RGB(0, 0, 0) : RGB(255, 255, 255))
                << x << "," << y;
        }
}

TEST(DrawingOn565, NearestColourIsWhatThePixelReadsBackAs) {
    ASSERT_TRUE(gdi::StartDisplay(u"gpe_test_driver.dll", 1, kTestModeRgb565));
    HDC screen = CreateDCW(nullptr, u"\\\\.\\DISPLAY1", nullptr, nullptr);
    ASSERT_NE(screen, nullptr);
    // 5-6-5 keeps the top 5, 6 and 5 bits of red, green and blue.
    const COLORREF asked = RGB(0x87, 0x43, 0x2D);
    const COLORREF nearest = GetNearestColor(screen, asked);
    HBRUSH b = CreateSolidBrush(asked);
    SelectObject(screen, b);
    PatBlt(screen, 0, 0, 2, 2, PATCOPY);
    EXPECT_EQ(GetPixel(screen, 1, 1), nearest);
    EXPECT_EQ(GetRValue(nearest) >> 3, 0x87 >> 3);
    EXPECT_EQ(GetGValue(nearest) >> 2, 0x43 >> 2);
    EXPECT_EQ(GetBValue(nearest) >> 3, 0x2D >> 3);
    DeleteDC(screen);
    DeleteObject(b);
    EXPECT_EQ(CreateDCW(nullptr, u"\\\\.\\PRINTER", nullptr, nullptr), nullptr);
    gdi::StopDisplay();
}

}  // namespace

namespace {

// What SelectObject hands back for a DC's own pen and brush can be selected
// again: the usual save-and-restore brings back the black pen and the white
// brush, not the object selected in between.
TEST_F(Drawing, TheDefaultPenAndBrushComeBackWhenRestored) {
    Canvas canvas(5, 4);
    HPEN pen = CreatePen(PS_SOLID, 1, A);
    HBRUSH brush = CreateSolidBrush(B);
    HGDIOBJ oldPen = SelectObject(canvas.Dc(), GetStockObject(NULL_PEN));
    SelectObject(canvas.Dc(), pen);
    HGDIOBJ oldBrush = SelectObject(canvas.Dc(), brush);
    ASSERT_NE(oldPen, nullptr);
    ASSERT_NE(oldBrush, nullptr);
    SelectObject(canvas.Dc(), oldPen);
    SelectObject(canvas.Dc(), oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
    EXPECT_TRUE(Rectangle(canvas.Dc(), 0, 0, 4, 3));
    constexpr COLORREF K0 = RGB(0, 0, 0), W = RGB(255, 255, 255);
    EXPECT_EQ(canvas.Rows(), (std::vector<std::vector<COLORREF>>{
                                 {K0, K0, K0, K0, Z}, {K0, W, W, K0, Z}, {K0, K0, K0, K0, Z}, {Z, Z, Z, Z, Z}}));
}

}  // namespace
