/*
 * Draws the scene through GDI and, separately, computes which colour chosen pixels of it must
 * have. Both sides take their coordinates from one Layout built from the same width and height, so
 * a changed fraction moves drawing and probes together. The colours are shared constants, but the
 * probes also rely on the drawing order and on GDI leaving out right, bottom and line-end pixels,
 * so a change to either needs matching probes.
 */
#include "tools/board/test_scene.h"

#include <iterator>

namespace {

constexpr COLORREF BACKGROUND = RGB(0, 0, 128);
constexpr COLORREF BARS[] = {RGB(255, 255, 255), RGB(255, 255, 0), RGB(0, 255, 255), RGB(0, 255, 0),
                             RGB(255, 0, 255),   RGB(255, 0, 0),   RGB(0, 0, 255),   RGB(0, 0, 0)};
constexpr int BAR_COUNT = static_cast<int>(std::size(BARS));
// A mono 8 x 8 checker of 4-pixel squares, rows padded to 4 bytes; bit 7 of a
// row's byte is its left pixel.
constexpr BYTE CHECKER[8 * 2] = {0xF0, 0, 0xF0, 0, 0xF0, 0, 0xF0, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0};
constexpr COLORREF CHECKER_SET = RGB(255, 255, 0);  // 1 bits take the background colour
constexpr COLORREF CHECKER_CLEAR = RGB(255, 0, 0);  // 0 bits the text colour
constexpr COLORREF OUTLINE = RGB(0, 0, 0);
constexpr COLORREF LINE = RGB(0, 255, 0);

// Where each part lies on a width x height screen.
struct Layout {
    // Members initialise in declaration order, so the bar fields must stay declared before
    // copyFrom and copySize, which use them. At 640 x 480 the bars are 80 wide and cover rows 30
    // to 149, box is 40, 240, 253, 360, and the 160 x 60 copy goes to 360, 270.
    Layout(int w, int h)
        : barTop(h / 16), barHeight(h / 4), barWidth(w / BAR_COUNT),
          box{w / 16, h / 2, w / 16 + w / 3, h / 2 + h / 4},
          copyFrom{0, barTop}, copySize{2 * barWidth, barHeight / 2}, copyTo{w / 2 + w / 16, h / 2 + h / 16},
          hLineY(h - h / 8), hLineEnd(w - 1),
          vLineX(w - w / 16), vLineTop(h / 2), vLineBottom(h - h / 16),
          diagonal{w / 2 + w / 8, h / 3}, diagonalLength(h / 8) {}

    int barTop, barHeight, barWidth;
    RECT box;  // the pattern rectangle, outline included; right and bottom excluded
    POINT copyFrom, copySize, copyTo;
    int hLineY, hLineEnd;  // from x 0 to hLineEnd, the end not drawn
    int vLineX, vLineTop, vLineBottom;
    POINT diagonal;  // down and to the right at 45 degrees
    int diagonalLength;
};

// The brush origin stays at the screen's corner, so the pattern repeats from there.
COLORREF CheckerAt(int x, int y) {
    // Times 2 skips each row's padding byte. For x 5, y 1 the byte 0xF0 shifted right by 2 ends in
    // a 0 bit, giving CHECKER_CLEAR.
    return (CHECKER[(y & 7) * 2] >> (7 - (x & 7))) & 1 ? CHECKER_SET : CHECKER_CLEAR;
}

// The GDI objects of one drawing, deleted after the DC that holds them.
class Objects {
public:
    // GDI does not delete an object still selected into a DC, so the DC has to go first.
    ~Objects() {
        for (HGDIOBJ obj : objects_) DeleteObject(obj);
    }
    template <typename H>
    H Keep(H obj) {
        // A null handle is passed through but not stored, which lets creation calls be nested in
        // Keep.
        if (obj) objects_.push_back(obj);
        return obj;
    }

private:
    std::vector<HGDIOBJ> objects_;
};

bool Draw(HDC dc, int w, int h, Objects& objects) {
    const Layout at(w, h);
    SelectObject(dc, objects.Keep(CreateSolidBrush(BACKGROUND)));
    if (!PatBlt(dc, 0, 0, w, h, PATCOPY)) return false;

    // The division drops a remainder: a width of 1366 gives bars of 170 and leaves 6 background
    // columns at the right.
    for (int i = 0; i < BAR_COUNT; ++i) {
        SelectObject(dc, objects.Keep(CreateSolidBrush(BARS[i])));
        if (!PatBlt(dc, i * at.barWidth, at.barTop, at.barWidth, at.barHeight, PATCOPY)) return false;
    }

    HBRUSH checker = objects.Keep(CreatePatternBrush(objects.Keep(CreateBitmap(8, 8, 1, 1, CHECKER))));
    SelectObject(dc, checker);
    SelectObject(dc, objects.Keep(CreatePen(PS_SOLID, 1, OUTLINE)));
    // A mono pattern brush takes its two colours from the DC, so both are set before Rectangle;
    // CheckerAt assumes the same assignment.
    SetTextColor(dc, CHECKER_CLEAR);
    SetBkColor(dc, CHECKER_SET);
    if (!Rectangle(dc, at.box.left, at.box.top, at.box.right, at.box.bottom)) return false;

    // Reads the screen itself, so the bars must already be drawn. The source is the upper half of
    // the first two bars, white and yellow.
    if (!BitBlt(dc, at.copyTo.x, at.copyTo.y, at.copySize.x, at.copySize.y, dc, at.copyFrom.x, at.copyFrom.y,
                SRCCOPY))
        return false;

    SelectObject(dc, objects.Keep(CreatePen(PS_SOLID, 1, LINE)));
    MoveToEx(dc, 0, at.hLineY, nullptr);
    // LineTo leaves out its end point: at width 640 the line covers x 0 to 638, and column 639
    // stays background.
    if (!LineTo(dc, at.hLineEnd, at.hLineY)) return false;
    MoveToEx(dc, at.vLineX, at.vLineTop, nullptr);
    if (!LineTo(dc, at.vLineX, at.vLineBottom)) return false;
    MoveToEx(dc, at.diagonal.x, at.diagonal.y, nullptr);
    return LineTo(dc, at.diagonal.x + at.diagonalLength, at.diagonal.y + at.diagonalLength) != FALSE;
}

}  // namespace

bool DrawTestScene(LPCWSTR device, SIZE* size) {
    Objects objects;
    HDC dc = CreateDC(u"DISPLAY", device, nullptr, nullptr);
    if (!dc) return false;
    *size = SIZE{GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
    const bool drawn = Draw(dc, size->cx, size->cy, objects);
    // Comes before objects goes out of scope, which its destructor relies on.
    DeleteDC(dc);
    return drawn;
}

std::vector<SceneProbe> SceneProbes(int w, int h) {
    const Layout at(w, h);
    std::vector<SceneProbe> probes;
    const int barMiddle = at.barTop + at.barHeight * 3 / 4;  // below the copied half
    for (int i = 0; i < BAR_COUNT; ++i)
        probes.push_back({"colour bar", i * at.barWidth + at.barWidth / 2, barMiddle, BARS[i]});
    probes.push_back({"background above the bars", w / 2, at.barTop / 2, BACKGROUND});
    probes.push_back({"background below the bars", w / 4, at.barTop + at.barHeight + 2, BACKGROUND});
    probes.push_back({"background at the bottom right", w - 2, h - 2, BACKGROUND});

    const RECT& box = at.box;
    probes.push_back({"pattern rectangle's outline", box.left, (box.top + box.bottom) / 2, OUTLINE, true});
    probes.push_back({"pattern rectangle's outline", (box.left + box.right) / 2, box.bottom - 1, OUTLINE, true});
    // box.right is the first column outside the outline, so this catches a rectangle drawn one
    // pixel too wide.
    probes.push_back({"background right of the pattern rectangle", box.right, box.top + 4, BACKGROUND, true});
    // Pixels of squares of both colours, two of them side by side across an edge.
    const int cx = (box.left + box.right) / 2 & ~7, cy = (box.top + box.bottom) / 2 & ~7;
    // Rounding cx and cy down to multiples of 8 makes the offsets positions within one pattern
    // cell: at 640 x 480 they are 144 and 296.
    for (const POINT p : {POINT{cx + 1, cy + 1}, POINT{cx + 5, cy + 1}, POINT{cx + 1, cy + 6}, POINT{cx + 3, cy + 2}, POINT{cx + 4, cy + 2}})
        probes.push_back({"pattern", p.x, p.y, CheckerAt(p.x, p.y), true});

    probes.push_back({"copied block, first bar", at.copyTo.x + at.barWidth / 2, at.copyTo.y + at.copySize.y / 2,
                      BARS[0]});
    probes.push_back({"copied block, second bar", at.copyTo.x + at.barWidth * 3 / 2, at.copyTo.y + 1, BARS[1], true});
    probes.push_back({"background below the copied block", at.copyTo.x + 1, at.copyTo.y + at.copySize.y, BACKGROUND, true});

    probes.push_back({"horizontal line", 0, at.hLineY, LINE, true});
    probes.push_back({"horizontal line", w / 3, at.hLineY, LINE, true});
    probes.push_back({"below the horizontal line", w / 3, at.hLineY + 1, BACKGROUND, true});
    probes.push_back({"horizontal line's end, not drawn", at.hLineEnd, at.hLineY, BACKGROUND, true});
    // A third of the way down stays above the horizontal line, which crosses this one: row 310
    // against 420 at 640 x 480.
    probes.push_back({"vertical line", at.vLineX, at.vLineTop + (at.vLineBottom - at.vLineTop) / 3, LINE, true});
    probes.push_back({"vertical line's end, not drawn", at.vLineX, at.vLineBottom, BACKGROUND, true});
    const int step = at.diagonalLength / 2;
    probes.push_back({"diagonal line", at.diagonal.x + step, at.diagonal.y + step, LINE, true});
    // At 640 x 480 the line passes 430, 190 and this probe is 431, 190, so a line two pixels thick
    // would fail.
    probes.push_back({"beside the diagonal line", at.diagonal.x + step + 1, at.diagonal.y + step, BACKGROUND, true});
    return probes;
}
