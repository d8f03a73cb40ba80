/*
 * Paints one of six test pictures over a window's client area. SetPattern stores the number and
 * calls Refresh; HandleMessage answers WM_PAINT through PaintTestPattern, which picks the drawing
 * function by currentPattern. The drawing happens between SaveDC and RestoreDC, so whatever a
 * picture leaves selected is undone before the DC is released. Colours are COLORREFs with red in
 * the low byte: 0x0000FF is red and 0xFF0000 blue.
 */
#include "utility/pages/tv_test_window.h"

#include "platform/text.h"

// Three bands cover the 640 x 480 picture: seven bars down to row 320, seven to 360 and eight of
// unequal width to 480. Neighbours share an edge value, so they still meet after scaling.
const ColorBarRect ColorBarTable[] = {
    {0, 0, 92, 320, 0xCCCCCC},     {92, 0, 184, 320, 0x00FFFF},    {184, 0, 276, 320, 0xFFFF00},
    {276, 0, 368, 320, 0x00FF00},  {368, 0, 460, 320, 0xFF00FF},   {460, 0, 552, 320, 0x0000FF},
    {552, 0, 640, 320, 0xFF0000},  {0, 320, 92, 360, 0xFF0000},    {92, 320, 184, 360, 0x131313},
    {184, 320, 276, 360, 0xFF00FF}, {276, 320, 368, 360, 0x131313}, {368, 320, 460, 360, 0xFFFF00},
    {460, 320, 552, 360, 0x131313}, {552, 320, 640, 360, 0xCCCCCC}, {0, 360, 112, 480, 0x593E08},
    {112, 360, 224, 480, 0xFFFFFF}, {224, 360, 336, 480, 0x7E003A}, {336, 360, 460, 480, 0x131313},
    {460, 360, 488, 480, 0x000000}, {488, 360, 520, 480, 0x131313}, {520, 360, 552, 480, 0x262626},
    {552, 360, 640, 480, 0x131312}, {-1, 0, 0, 0, 0},
};

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kGrey = 0x808080;

// Rows from the top, each padded to a whole WORD.
constexpr BYTE kPatternBits[8 * 2] = {0x0F, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0, 0, 0, 0, 0, 0, 0};

void FillClient(HDC dc, const RECT& c, HBRUSH brush) {
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Rectangle(dc, c.left, c.top, c.right, c.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}

void FillSolid(HDC dc, const RECT& c, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillClient(dc, c, brush);
    DeleteObject(brush);
}

void DrawColorBars(HDC dc, int w, int h) {
    // Neither selection is undone here; RestoreDC in PaintTestPattern does that.
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SelectObject(dc, GetStockObject(NULL_PEN));
    for (const ColorBarRect* bar = ColorBarTable; bar->left != -1; ++bar) {
        HBRUSH brush = CreateSolidBrush(GetNearestColor(dc, bar->color));
        HGDIOBJ old = SelectObject(dc, brush);
        // Multiplying before dividing keeps the precision: at a width of 800 the edge 92 becomes
        // 92 * 800 / 640 = 115, while 800 / 640 taken first would give 1.
        Rectangle(dc, bar->left * w / 640, bar->top * h / 480, bar->right * w / 640, bar->bottom * h / 480);
        SelectObject(dc, old);
        DeleteObject(brush);
    }
}

void DrawFrameAndCircles(HDC dc, const RECT& c, int w, int h) {
    HPEN white = CreatePen(PS_SOLID, 2, kWhite);
    HGDIOBJ oldPen = SelectObject(dc, white);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, c.left + 1, c.top, c.right, c.bottom);

    HPEN grey = CreatePen(PS_SOLID, 2, kGrey);
    // The hollow brush lets the inner frame and the circles lie over the grid without filling it
    // in.
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SelectObject(dc, grey);
    for (int k = 1; k <= 7; ++k) {
        const int x = c.left + k * w / 8;
        MoveToEx(dc, x, c.top, nullptr);
        LineTo(dc, x, c.bottom);
    }
    for (int k = 1; k <= 5; ++k) {
        const int y = c.top + k * h / 6;
        MoveToEx(dc, c.left, y, nullptr);
        LineTo(dc, c.right - 1, y);
    }

    SelectObject(dc, white);
    // At a width of 640 the inner frame stands 32 pixels in and the circles are 200 across.
    const int d = c.right / 20, e = c.right * 200 / 640;
    Rectangle(dc, c.left + d, c.top + d, c.right - d, c.bottom - d);
    Ellipse(dc, 0, 0, e, e);
    Ellipse(dc, c.right - e - 1, 0, c.right, e);
    Ellipse(dc, 0, c.bottom - e - 1, e, c.bottom);
    Ellipse(dc, c.right - e - 1, c.bottom - e - 1, c.right, c.bottom);

    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(grey);
    DeleteObject(white);
}

void DrawPatternBrush(HDC dc, const RECT& c) {
    HBITMAP bits = CreateBitmap(8, 8, 1, 1, kPatternBits);
    HBRUSH pattern = CreatePatternBrush(bits);
    // The brush keeps its own copy of the pattern, so the bitmap can go before the first use.
    DeleteObject(bits);
    FillClient(dc, c, pattern);
    DeleteObject(pattern);
    HPEN white = CreatePen(PS_SOLID, 0, kWhite);
    HGDIOBJ oldPen = SelectObject(dc, white);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, c.left, c.top, c.right, c.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(white);
}

}  // namespace

TVTestWindow::TVTestWindow() {
    StringCchCopyW(className, 260, u"TVTestWindow");
    RegisterClass();
}

// The number is not checked: one outside 0 to 5 matches no case in PaintTestPattern and leaves the
// client area undrawn.
void TVTestWindow::SetPattern(int index) {
    currentPattern = index;
    Refresh();
}

LRESULT TVTestWindow::HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) PaintTestPattern(hwnd);
    const LRESULT result = DefWindowProcW(hwnd, msg, wParam, lParam);
    Forget(msg);
    return result;
}

void TVTestWindow::PaintTestPattern(HWND hwnd) {
    // This empty pair marks the window as painted; without it WM_PAINT would keep coming. The
    // drawing goes through GetDC, whose DC is not clipped to the update region, so each paint
    // renews the whole picture.
    PAINTSTRUCT ps{};
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    // Each picture brings the dialog back above the window and to the keys.
    SetWindowPos(owner, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetFocus(owner);

    HDC dc = GetDC(hwnd);
    RECT c{};
    GetClientRect(hwnd, &c);
    const int w = c.right - c.left, h = c.bottom - c.top;
    const int saved = SaveDC(dc);
    switch (currentPattern) {
        case 0: DrawColorBars(dc, w, h); break;
        case 1: DrawFrameAndCircles(dc, c, w, h); break;
        case 2: FillSolid(dc, c, 0x0000FF); break;
        case 3: FillSolid(dc, c, 0x00FF00); break;
        case 4: FillSolid(dc, c, 0xFF0000); break;
        case 5: DrawPatternBrush(dc, c); break;
        default: break;
    }
    RestoreDC(dc, saved);
    ReleaseDC(hwnd, dc);
}
