// The adjustments dialog's pictures: the sample screen inside the sample
// button, the arrow buttons with their marks, and the dialog's own picture
// of a computer with the frame around the filter controls.
#include "platform/gdi/gdi.h"
#include "platform/text.h"
#include "utility/pages/tv_adjust_bitmaps.h"
#include "utility/pages/tv_adjust_dialog.h"
#include "utility/pages/rotate_bitmaps.h"
#include "utility/resources.h"
#include "utility/startup.h"

namespace {

constexpr COLORREF kMarkEnabled = RGB(0, 0, 0);
constexpr COLORREF kMarkDisabled = 0x828282;

// Draws a bitmap of the program at (x, y) at its own size, its key colour
// left out.
void DrawButtonBitmap(HDC dc, const WCHAR* name, int x, int y) {
    HBITMAP bitmap = LoadBitmapW(AppInstance, name);
    if (!bitmap) return;
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, bitmap);
    TransparentImage(dc, x, y, info.bmWidth, info.bmHeight, source, 0, 0, info.bmWidth, info.bmHeight,
                     kTvButtonKeyColour);
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(bitmap);
}

// The position arrows' triangles, in the order up, left, down, right.
constexpr POINT kTriangles[4][3] = {
    {{16, 4}, {11, 11}, {21, 11}},
    {{3, 16}, {10, 11}, {10, 21}},
    {{15, 13}, {10, 6}, {20, 6}},
    {{13, 16}, {6, 11}, {6, 21}},
};

// The size arrows' strokes: a plus sign grows, a minus sign shrinks.
struct Stroke {
    POINT from, to;
};
struct Strokes {
    int count;
    Stroke stroke[2];
};
constexpr Strokes kStrokes[4] = {
    {2, {{{12, 8}, {22, 8}}, {{17, 3}, {17, 13}}}},   // up: plus
    {1, {{{3, 16}, {13, 16}}, {}}},                   // left: minus
    {1, {{{11, 9}, {21, 9}}, {}}},                    // down: minus
    {2, {{{5, 17}, {15, 17}}, {{10, 12}, {10, 22}}}},  // right: plus
};

}  // namespace

void TvAdjustDialog::DrawTvAdjustItem(const DRAWITEMSTRUCT& item) {
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const int id = static_cast<int>(item.CtlID);
    if (id == IDC_TV_SAMPLE) {
        DrawSample(item);
        return;
    }
    if (id == IDC_POSITION_CENTER || id == IDC_SIZE_CENTER) {
        DrawButtonBitmap(item.hDC, pressed ? u"TV_BTN_CENTER_DOWN" : u"TV_BTN_CENTER_NORMAL", item.rcItem.left,
                         item.rcItem.top);
        return;
    }
    const bool isSize = id >= IDC_SIZE_UP && id <= IDC_SIZE_RIGHT;
    const bool isPosition = id >= IDC_POSITION_UP && id <= IDC_POSITION_RIGHT;
    if (!isSize && !isPosition) return;
    // Ids run up, down, left, right; the records up, left, down, right.
    constexpr ArrowSlot kSlotOfId[4] = {ARROW_UP, ARROW_DOWN, ARROW_LEFT, ARROW_RIGHT};
    constexpr const WCHAR* kNames[ARROW_COUNT] = {u"UP", u"LEFT", u"DOWN", u"RIGHT", u"CENTER"};
    const ArrowSlot slot = kSlotOfId[id - (isSize ? IDC_SIZE_UP : IDC_POSITION_UP)];
    const TvAdjustState::Arrows& arrows = isSize ? current.size : current.position;
    const DWORD flags[4] = {arrows.upEnabled, arrows.leftEnabled, arrows.downEnabled, arrows.rightEnabled};
    const bool enabled = flags[slot] != 0 && !(item.itemState & ODS_DISABLED);

    WCHAR name[40] = u"TV_BTN_";
    StringCchCatW(name, 40, kNames[slot]);
    StringCchCatW(name, 40, pressed ? u"_DOWN" : u"_NORMAL");
    DrawArrow(item, name, enabled, isSize, slot);
}

void TvAdjustDialog::DrawArrow(const DRAWITEMSTRUCT& item, const WCHAR* bitmapName, bool enabled, bool isSize,
                               ArrowSlot slot) {
    HDC dc = item.hDC;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const int shift = pressed ? 1 : 0;
    const int ox = item.rcItem.left + shift, oy = item.rcItem.top + shift;
    DrawButtonBitmap(dc, bitmapName, item.rcItem.left, item.rcItem.top);
    const COLORREF colour = enabled ? kMarkEnabled : kMarkDisabled;

    if (!isSize) {
        POINT points[3];
        for (int i = 0; i < 3; ++i) points[i] = {kTriangles[slot][i].x + ox, kTriangles[slot][i].y + oy};
        // Filled first, then outlined, so the tip and the edges show whole.
        HBRUSH brush = CreateSolidBrush(colour);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
        Polygon(dc, points, 3);
        HPEN pen = CreatePen(PS_SOLID, 1, colour);
        SelectObject(dc, pen);
        Polygon(dc, points, 3);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(pen);
        DeleteObject(brush);
        return;
    }
    HPEN pen = CreatePen(PS_SOLID, 2, colour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    const Strokes& strokes = kStrokes[slot];
    for (int i = 0; i < strokes.count; ++i) {
        const Stroke& s = strokes.stroke[i];
        MoveToEx(dc, s.from.x + ox, s.from.y + oy, nullptr);
        LineTo(dc, s.to.x + ox, s.to.y + oy);
    }
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

void TvAdjustDialog::DrawSample(const DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, item.rcItem.left, item.rcItem.top, item.rcItem.right, item.rcItem.bottom);
    SelectObject(dc, oldBrush);

    HBITMAP bitmap = LoadBitmapW(AppInstance, MAKEINTRESOURCE(IDB_SAMPLE_LANDSCAPE));
    if (!bitmap) return;
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);

    // Signed arithmetic: a position range of fewer than 10 steps moves the
    // picture right and down of its centre, and the button clips it.
    const TvAdjustState::Arrows& p = current.position;
    const TvAdjustState::Arrows& s = current.size;
    int x = 7, y = 7;
    if (s.verticalMax != 0 && p.verticalMax != 0) {
        x = static_cast<int>(p.horizontalValue) - (static_cast<int>(p.horizontalMax) - 10) / 2 + 2;
        y = static_cast<int>(p.verticalValue) - (static_cast<int>(p.verticalMax) - 10) / 2 + 2;
    }
    int width = info.bmWidth, height = info.bmHeight;
    if (s.supported && s.verticalValue == s.verticalMax) {
        // At its largest the picture fills 4 more pixels each way.
        x -= 2, y -= 2, width += 4, height += 4;
    }
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, bitmap);
    StretchBlt(dc, item.rcItem.left + x, item.rcItem.top + y, width, height, source, 0, 0, info.bmWidth,
               info.bmHeight, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(bitmap);
}

void TvAdjustDialog::PaintTvAdjustDialog(HWND hwnd) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r{};
    GetClientRect(hwnd, &r);
    if (filterControlsExist) {
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
        RoundRect(dc, r.left + 10, r.top + 140, r.right - 10, r.top + 190, 10, 10);
        SelectObject(dc, oldBrush);
    }
    // The computer without its stand's lowest rows, enlarged a little.
    HBITMAP computer = LoadBitmapW(AppInstance, u"Computer");
    if (computer) {
        BITMAP info{};
        GetObjectW(computer, sizeof info, &info);
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, computer);
        TransparentImage(dc, r.left + 19, r.top + 18, 102, 90, source, 0, 0, info.bmWidth, info.bmHeight - 10,
                         kComputerTransparent);
        SelectObject(source, old);
        DeleteDC(source);
        DeleteObject(computer);
    }
    EndPaint(hwnd, &ps);
}
