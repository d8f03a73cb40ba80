// What the adjustments dialog draws, pixel for pixel, against pictures worked
// out here from the bitmaps' own pixels and the drawing rules of
// picture_reference.h: the sample screen placed by the position and its
// range (4 pixels larger at the largest vertical size, clipped by its button
// when the range is short or long), and each arrow button's face with its
// triangle or its plus or minus sign, black or grey, one pixel down and right
// while pressed.
#include <cmath>

#include "utility/pages/tv_adjust_bitmaps.h"
#include "utility/tests/picture_reference.h"
#include "utility/tests/tv_adjust_fixture.h"

namespace utility_test {
namespace {

using Words = std::vector<DWORD>;
constexpr COLORREF kKey = RGB(128, 0, 128);

windowing::Picture Bitmap(const std::u16string& name, WORD id = 0) {
    for (const windowing::Picture& p : UtilityResources().bitmaps)
        if ((id && p.id == id) || (!id && p.name == name)) return p;
    ADD_FAILURE() << "no bitmap " << platform::Narrow(name.c_str()) << " " << id;
    return {};
}

// Up to five differing pixels reported; the count of all.
int Compare(const std::vector<COLORREF>& got, const Image& want) {
    int wrong = 0;
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x) {
            const COLORREF g = got[static_cast<size_t>(y * want.width + x)], w = want.At(x, y);
            if (g != w && ++wrong <= 5)
                ADD_FAILURE() << "(" << x << ", " << y << ") is " << std::hex << g << ", not " << w;
        }
    return wrong;
}

// ---- The sample ----

struct SampleCase {
    const char* name;
    Words positionRange, position, sizeRange, size;
    int x, y;      // where the picture's top-left corner lands
    bool larger;   // drawn 4 pixels wider and higher
};
void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.name; }

class TvAdjustSample : public TvAdjustBoard, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(TvAdjustSample, ThePictureSitsWhereThePositionPutsIt) {
    const SampleCase& c = GetParam();
    BootTv(kKind2);
    Answer(33, 1, c.positionRange);
    Answer(34, 1, c.position);
    Answer(36, 1, c.sizeRange);
    Answer(37, 1, c.size);
    std::vector<COLORREF> got;
    int w = 0, h = 0;
    RunDialog({[&] {
        windowing::PumpPending();
        got = wt::ClientPixels(Control(IDC_TV_SAMPLE), &w, &h);
        EXPECT_TRUE(wt::CaptionOK(DialogWindow()));
    }});
    ASSERT_EQ(w, 92);
    ASSERT_EQ(h, 71);
    Image want(w, h, RGB(0, 0, 0));
    const windowing::Picture b = Bitmap(u"", 171);
    ASSERT_EQ(b.width, 78);
    ASSERT_EQ(b.height, 57);
    const int dw = b.width + (c.larger ? 4 : 0), dh = b.height + (c.larger ? 4 : 0);
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) {
            // The stretch takes the source pixel at offset * source / destination.
            const int sx = x * b.width / dw, sy = y * b.height / dh;
            want.Set(c.x + x, c.y + y, b.pixels[static_cast<size_t>(sy * b.width + sx)]);
        }
    EXPECT_EQ(Compare(got, want), 0);
    EXPECT_TRUE(failures.empty());
}

// x = h - (h max - 10) / 2 + 2, y likewise, in signed arithmetic; the
// maxima are one less than the ranges' steps.
const SampleCase kSampleCases[] = {
    {"Centred", {11, 11}, {5, 5}, {3, 3}, {1, 1}, 7, 7, false},
    {"Moved", {11, 11}, {8, 2}, {3, 3}, {1, 1}, 10, 4, false},
    {"LargestVerticalSize", {11, 11}, {5, 5}, {3, 3}, {1, 2}, 5, 5, true},
    // A single vertical size is also the largest one.
    {"NoVerticalSizeRangeStaysAtSevenAtItsLargest", {11, 11}, {9, 1}, {3, 0}, {1, 0}, 5, 5, true},
    {"NoVerticalPositionRangeStaysAtSeven", {11, 0}, {9, 0}, {3, 3}, {1, 1}, 7, 7, false},
    {"ShortPositionRange", {5, 5}, {4, 0}, {3, 3}, {1, 1}, 9, 5, false},
    {"LongPositionRangeClippedAtTheLeft", {31, 31}, {0, 30}, {3, 3}, {1, 1}, -8, 22, false},
};

INSTANTIATE_TEST_SUITE_P(Positions, TvAdjustSample, ::testing::ValuesIn(kSampleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The arrows ----

struct ArrowCase {
    const char* name;
    int id;
    const char16_t* bitmap;  // without _NORMAL or _DOWN
    bool pressed;
};
void PrintTo(const ArrowCase& c, std::ostream* os) { *os << c.name; }

// The pixels a filled polygon covers (centres inside, by the crossings of
// each row's centre line), then its outline of one-pixel lines.
void Triangle(Image& img, const std::vector<POINT>& p, COLORREF c) {
    int top = p[0].y, bottom = p[0].y;
    for (const POINT& q : p) top = std::min<int>(top, q.y), bottom = std::max<int>(bottom, q.y);
    for (int y = top; y < bottom; ++y) {
        std::vector<double> xs;
        const double py = y + 0.5;
        for (size_t i = 0; i < p.size(); ++i) {
            const POINT a = p[i], b = p[(i + 1) % p.size()];
            if (a.y == b.y) continue;
            if (py < std::min(a.y, b.y) || py >= std::max(a.y, b.y)) continue;
            xs.push_back(a.x + (py - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t k = 0; k + 1 < xs.size(); k += 2)
            for (int x = static_cast<int>(std::ceil(xs[k] - 0.5)); x < static_cast<int>(std::ceil(xs[k + 1] - 0.5)); ++x)
                img.Set(x, y, c);
    }
    for (size_t i = 0; i < p.size(); ++i) Line(img, p[i], p[(i + 1) % p.size()], c);
}

class TvAdjustArrows : public TvAdjustBoard, public ::testing::WithParamInterface<ArrowCase> {};

TEST_P(TvAdjustArrows, FaceAndMarkFollowTheButtonAndItsState) {
    const ArrowCase& c = GetParam();
    BootTv(kKind2);
    std::vector<COLORREF> before, got;
    int w = 0, h = 0;
    bool enabled = false;
    RunDialog({[&] {
        HWND button = Control(c.id);
        ASSERT_NE(button, nullptr);
        windowing::PumpPending();
        enabled = wt::IsEffectivelyEnabled(button);
        before = wt::ClientPixels(button, &w, &h);
        RECT r{};
        GetClientRect(button, &r);
        HDC dc = GetDC(button);
        DRAWITEMSTRUCT item{ODT_BUTTON, static_cast<UINT>(c.id), 0, ODA_SELECT,
                            (c.pressed ? ODS_SELECTED : 0u) | (enabled ? 0u : ODS_DISABLED), button, dc, r, 0};
        SendMessageW(DialogWindow(), WM_DRAWITEM, static_cast<WPARAM>(c.id), reinterpret_cast<LPARAM>(&item));
        ReleaseDC(button, dc);
        got = wt::ClientPixels(button, &w, &h);
        EXPECT_TRUE(wt::CaptionOK(DialogWindow()));
    }});
    const windowing::Picture face = Bitmap(std::u16string(c.bitmap) + (c.pressed ? u"_DOWN" : u"_NORMAL"));
    ASSERT_EQ(w, face.width);
    ASSERT_EQ(h, face.height);
    // The face where it is not the key colour; what was there shows through elsewhere.
    Image want(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF p = face.pixels[static_cast<size_t>(y * w + x)];
            want.Set(x, y, p == kKey ? before[static_cast<size_t>(y * w + x)] : p);
        }
    const COLORREF mark = enabled ? RGB(0, 0, 0) : 0x828282;
    const int s = c.pressed ? 1 : 0;
    const auto at = [&](int x, int y) { return POINT{x + s, y + s}; };
    switch (c.id) {
        case IDC_POSITION_UP: Triangle(want, {at(16, 4), at(11, 11), at(21, 11)}, mark); break;
        case IDC_POSITION_DOWN: Triangle(want, {at(15, 13), at(10, 6), at(20, 6)}, mark); break;
        case IDC_POSITION_LEFT: Triangle(want, {at(3, 16), at(10, 11), at(10, 21)}, mark); break;
        case IDC_POSITION_RIGHT: Triangle(want, {at(13, 16), at(6, 11), at(6, 21)}, mark); break;
        case IDC_SIZE_UP:
            Line(want, at(12, 8), at(22, 8), mark, 2);
            Line(want, at(17, 3), at(17, 13), mark, 2);
            break;
        case IDC_SIZE_DOWN: Line(want, at(11, 9), at(21, 9), mark, 2); break;
        case IDC_SIZE_LEFT: Line(want, at(3, 16), at(13, 16), mark, 2); break;
        case IDC_SIZE_RIGHT:
            Line(want, at(5, 17), at(15, 17), mark, 2);
            Line(want, at(10, 12), at(10, 22), mark, 2);
            break;
        default: break;  // the centres: the face alone
    }
    EXPECT_EQ(Compare(got, want), 0) << (enabled ? "enabled" : "disabled");
    EXPECT_TRUE(failures.empty());
}

std::vector<ArrowCase> ArrowCases() {
    const ArrowCase released[] = {
        {"PositionUp", IDC_POSITION_UP, u"TV_BTN_UP", false},
        {"PositionDown", IDC_POSITION_DOWN, u"TV_BTN_DOWN", false},
        {"PositionLeft", IDC_POSITION_LEFT, u"TV_BTN_LEFT", false},
        {"PositionRight", IDC_POSITION_RIGHT, u"TV_BTN_RIGHT", false},
        {"PositionCentre", IDC_POSITION_CENTER, u"TV_BTN_CENTER", false},
        // Kind 2 has no horizontal size and its vertical size starts at 0:
        // down, left and right are disabled, so grey.
        {"SizeUp", IDC_SIZE_UP, u"TV_BTN_UP", false},
        {"SizeDown", IDC_SIZE_DOWN, u"TV_BTN_DOWN", false},
        {"SizeLeft", IDC_SIZE_LEFT, u"TV_BTN_LEFT", false},
        {"SizeRight", IDC_SIZE_RIGHT, u"TV_BTN_RIGHT", false},
        {"SizeCentre", IDC_SIZE_CENTER, u"TV_BTN_CENTER", false},
    };
    std::vector<ArrowCase> out;
    for (const ArrowCase& c : released) {
        out.push_back(c);
        ArrowCase pressed = c;
        pressed.pressed = true;
        out.push_back(pressed);
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Buttons, TvAdjustArrows, ::testing::ValuesIn(ArrowCases()), [](const auto& info) {
    return std::string(info.param.name) + (info.param.pressed ? "Pressed" : "Released");
});

}  // namespace
}  // namespace utility_test
