// The twelve calibration pictures drawn through the real driver into DCs of
// the callers' sizes, held pixel for pixel against pictures worked out in
// picture_reference.h, over the preview's and the full screen's sizes and
// an odd one, and over the settings the curves depend on.
#include <string>
#include <vector>

#include "utility/pages/calibration_painter.h"
#include "utility/tests/picture_reference.h"
#include "utility/tests/ramp_reference.h"
#include "utility/tests/utility_fixture.h"

namespace utility_test {
namespace {

constexpr COLORREF kBefore = RGB(1, 2, 3);  // what the DC held

// A memory DC over a 32-bpp bitmap, all kBefore.
class Canvas {
public:
    Canvas(int w, int h) : w_(w), h_(h) {
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateBitmap(w, h, 1, 32, nullptr);
        SelectObject(dc_, bitmap_);
        HBRUSH b = CreateSolidBrush(kBefore);
        HGDIOBJ old = SelectObject(dc_, b);
        PatBlt(dc_, 0, 0, w, h, PATCOPY);
        SelectObject(dc_, old);
        DeleteObject(b);
    }
    ~Canvas() {
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC Dc() const { return dc_; }
    // The bitmap's pixels (8-8-8 words) as colours.
    Image Pixels() const {
        Image img(w_, h_, 0);
        const SURFOBJ* so = gdi::SurfaceOf(dc_);
        for (int y = 0; y < h_; ++y) {
            const auto* row = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(so->pvScan0) + y * so->lDelta);
            for (int x = 0; x < w_; ++x) img.Set(x, y, RGB(row[x] >> 16, row[x] >> 8, row[x]));
        }
        return img;
    }

private:
    int w_, h_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
};

struct Placement {
    const char* name;
    int canvasWidth, canvasHeight;
    RECT rect;  // right and bottom inclusive
};

// The preview button's DC is 111 x 83 and gets 0..110 x 0..82, the
// full-screen window's the client less one on the right and bottom: the
// curves' white ground, which reaches one row below the picture, falls
// outside those DCs. The odd rectangle lies inside a larger DC, where that
// row shows.
const Placement kPlacements[] = {
    {"the 111 x 83 preview", 111, 83, {0, 0, 110, 82}},
    {"640 x 480", 640, 480, {0, 0, 639, 479}},
    {"800 x 600", 800, 600, {0, 0, 799, 599}},
    {"333 x 211 at (7, 5) of a larger DC", 341, 218, {7, 5, 339, 215}},
};

struct Setting {
    const char* name;
    int channel;
    float gamma[3];
    int gridOn, columns, rows;
};

const Setting kSettings[] = {
    {"defaults", 3, {1.0f, 1.0f, 1.0f}, 1, 8, 8},
    {"red gamma 2.0 alone", 0, {2.0f, 1.0f, 1.0f}, 1, 8, 8},
    {"Link RGB at gamma 2.0", 3, {2.0f, 2.0f, 2.0f}, 1, 8, 8},
    {"gridOn 0", 3, {1.0f, 1.0f, 1.0f}, 0, 8, 8},
    {"a 5 x 3 grid", 0, {2.0f, 1.0f, 1.0f}, 1, 5, 3},
};

class CalibrationPictures : public UtilityBoard, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        UtilityBoard::SetUp();
        Boot();
        gamma2_ = ReferenceRamp({2.0f, 1.0f, 1.0f});
        for (int i = 0; i < 256; ++i) identity_[i] = i;
    }
    void TearDown() override {
        gdi::SetPolylineObserver({});
        UtilityBoard::TearDown();
    }

    GammaState StateFor(int picture, const Setting& s) const {
        GammaState state{};
        InitGammaState(&state);
        state.picture = picture;
        state.edited.picture = picture;
        state.edited.channel = s.channel;
        for (int c = 0; c < 3; ++c) state.edited.gamma[c] = s.gamma[c];
        ComputeGammaRamp(&state.edited);
        state.gridOn = s.gridOn;
        state.gridColumns = s.columns;
        state.gridRows = s.rows;
        return state;
    }
    CurveSettings CurvesFor(const Setting& s) const {
        CurveSettings c;
        c.channel = s.channel;
        c.red = s.gamma[0] == 2.0f ? gamma2_ : identity_;
        c.green = s.gamma[1] == 2.0f ? gamma2_ : identity_;
        c.blue = s.gamma[2] == 2.0f ? gamma2_ : identity_;
        c.gridOn = s.gridOn != 0;
        c.columns = s.columns;
        c.rows = s.rows;
        return c;
    }

    RampRow gamma2_{}, identity_{};
};

// Where the drawn picture first differs from the reference, or "".
std::string FirstDifference(const Image& got, const Image& want) {
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x)
            if (got.At(x, y) != want.At(x, y)) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d, %d) is 0x%06X, not 0x%06X", x, y,
                              static_cast<unsigned>(got.At(x, y)), static_cast<unsigned>(want.At(x, y)));
                return text;
            }
    return "";
}

TEST_P(CalibrationPictures, EqualTheReferenceAtEverySizeAndSetting) {
    const int picture = GetParam();
    const COLORREF shadow = GetSysColor(COLOR_3DDKSHADOW);
    CalibrationPainter painter(TestInstance());
    for (const Placement& place : kPlacements) {
        for (const Setting& setting : kSettings) {
            SCOPED_TRACE(std::string(place.name) + ", " + setting.name);
            const GammaState state = StateFor(picture, setting);
            const CurveSettings curves = CurvesFor(setting);
            Canvas canvas(place.canvasWidth, place.canvasHeight);
            std::vector<int> polylines;
            gdi::SetPolylineObserver([&](const POINT*, int count) { polylines.push_back(count); });
            // The picture gives back the DC's pen and brush as it found them.
            HPEN pen = CreatePen(PS_SOLID, 1, RGB(9, 9, 9));
            HBRUSH brush = CreateSolidBrush(RGB(8, 8, 8));
            SelectObject(canvas.Dc(), pen);
            SelectObject(canvas.Dc(), brush);
            DrawCalibrationPicture(&painter, canvas.Dc(), &place.rect, &state);
            EXPECT_EQ(SelectObject(canvas.Dc(), GetStockObject(BLACK_PEN)), pen);
            EXPECT_EQ(SelectObject(canvas.Dc(), GetStockObject(WHITE_BRUSH)), brush);
            DeleteObject(pen);
            DeleteObject(brush);
            gdi::SetPolylineObserver({});

            Image want(place.canvasWidth, place.canvasHeight, kBefore);
            CalibrationPicture(want, picture, place.rect, curves, shadow);
            const Image got = canvas.Pixels();
            EXPECT_EQ(FirstDifference(got, want), "");

            // Each curve: one polyline through its points, one back over its end.
            std::vector<int> expected;
            if (picture == 0) {
                const RampRow* ramps[3] = {&curves.red, &curves.green, &curves.blue};
                for (int c = 0; c < (curves.channel == 3 ? 1 : 3); ++c) {
                    expected.push_back(static_cast<int>(CurvePoints(place.rect, *ramps[c]).size()));
                    expected.push_back(2);
                }
            }
            EXPECT_EQ(polylines, expected);
            if (place.canvasWidth == 111) {
                // At most one point per column of the 111 and the two corners.
                for (int count : polylines) EXPECT_LE(count, 113);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, CalibrationPictures, ::testing::Range(0, 12),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Picture" + std::to_string(info.param);
                         });

using CalibrationPictureValues = CalibrationPictures;

// The pictures' own numbers, read off what was drawn into the 640 x 480 DC.
TEST_F(CalibrationPictureValues, ShowTheColoursTheirNamesPromise) {
    CalibrationPainter painter(TestInstance());
    const RECT full{0, 0, 639, 479};
    const auto draw = [&](int picture, const Setting& s) {
        Canvas canvas(640, 480);
        const GammaState state = StateFor(picture, s);
        DrawCalibrationPicture(&painter, canvas.Dc(), &full, &state);
        return canvas.Pixels();
    };
    const Image map = draw(1, kSettings[0]);
    EXPECT_EQ(map.At(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(map.At(639, 0), RGB(15, 240, 0));
    EXPECT_EQ(map.At(0, 479), RGB(0, 0, 255));
    EXPECT_EQ(map.At(639, 479), RGB(0, 240, 255));
    const Image ramp = draw(2, kSettings[0]);
    // 640 / 33: the 248 cell ends at x 620, the 255 cell runs to the edge.
    EXPECT_EQ(ramp.At(619, 0), RGB(248, 0, 0));
    EXPECT_EQ(ramp.At(620, 0), RGB(255, 0, 0));
    EXPECT_EQ(ramp.At(639, 479), RGB(255, 255, 255));
    EXPECT_EQ(draw(10, kSettings[0]).At(320, 240), RGB(191, 191, 191));
    const Image bars = draw(3, kSettings[0]);
    EXPECT_EQ(bars.At(0, 0), RGB(191, 191, 191));
    EXPECT_EQ(bars.At(639, 0), RGB(0, 0, 0));

    // Red gamma 2.0: in the middle column the red curve lies above the
    // diagonal, where blue (drawn last, over green) is.
    const Image curves = draw(0, kSettings[1]);
    int red = 0;
    for (int y = 0; y < 480; ++y)
        if (curves.At(320, y) == RGB(255, 0, 0)) {
            ++red;
            EXPECT_LT(y, 239 - 20) << "a red pixel at (320, " << y << ")";
        }
    EXPECT_GT(red, 0);
    EXPECT_EQ(curves.At(320, 479 - 479 * 128 / 255), RGB(0, 0, 255));
}

TEST_F(CalibrationPictureValues, DrawNothingWithoutAPictureARectangleOrAState) {
    CalibrationPainter painter(TestInstance());
    const RECT rect{0, 0, 110, 82};
    for (int picture : {12, -1}) {
        Canvas canvas(111, 83);
        const GammaState state = StateFor(picture, kSettings[0]);
        DrawCalibrationPicture(&painter, canvas.Dc(), &rect, &state);
        EXPECT_EQ(FirstDifference(canvas.Pixels(), Image(111, 83, kBefore)), "") << "picture " << picture;
    }
    Canvas canvas(111, 83);
    const GammaState state = StateFor(1, kSettings[0]);
    DrawCalibrationPicture(&painter, canvas.Dc(), nullptr, &state);
    DrawCalibrationPicture(&painter, canvas.Dc(), &rect, nullptr);
    EXPECT_EQ(FirstDifference(canvas.Pixels(), Image(111, 83, kBefore)), "");
}

}  // namespace
}  // namespace utility_test
