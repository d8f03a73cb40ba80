// What a program keeps on a DC between drawing calls: stock objects, the
// state stack, the background mode; the DCs a window system gives out over a
// window's surface; and the display DC by device name.
#include <cstring>

#include "platform/gdi/gdi_internal.h"
#include "platform/text.h"

using namespace gdi_internal;

namespace gdi_internal {

// Writes one pixel in the surface's own layout. Nothing here checks x or y, so the caller must
// keep them inside the bitmap.
void WritePixel(SURFOBJ& so, int x, int y, ULONG pixel) {
    auto* row = static_cast<BYTE*>(so.pvScan0) + static_cast<ptrdiff_t>(y) * so.lDelta;
    switch (BppOfBmf(so.iBitmapFormat)) {
        case 1: {
            // The leftmost pixel is the top bit: x = 10 goes to byte 1 with mask 0x80 >> 2 = 0x20.
            // A nonzero pixel sets the bit.
            const BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
            row[x >> 3] = static_cast<BYTE>(pixel ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
            break;
        }
        case 4: {
            // An even x takes the high nibble: x = 4 shifts by 4 and x = 5 by 0, both in byte 2,
            // whose other nibble is kept.
            const int shift = 4 - 4 * (x & 1);
            row[x >> 1] = static_cast<BYTE>((row[x >> 1] & ~(0xF << shift)) | ((pixel & 0xF) << shift));
            break;
        }
        case 8: row[x] = static_cast<BYTE>(pixel); break;
        case 16: {
            const uint16_t v = static_cast<uint16_t>(pixel);
            // Copied as bytes, so the row address need not be aligned for a 16-bit store.
            std::memcpy(row + 2 * x, &v, 2);
            break;
        }
        case 24:
            row[3 * x] = static_cast<BYTE>(pixel), row[3 * x + 1] = static_cast<BYTE>(pixel >> 8);
            row[3 * x + 2] = static_cast<BYTE>(pixel >> 16);
            break;
        case 32: std::memcpy(row + 4 * x, &pixel, 4); break;
        default: break;
    }
}

// Fills x0 up to but not including x1 on one row, in the DC's coordinates; an empty run succeeds.
// A null colour means the DC's own brush.
BOOL FillRun(HDC hdc, int x0, int x1, int y, const COLORREF* color) {
    Dc* dc = AsDc(hdc);
    if (!dc) return FALSE;
    if (x1 <= x0) return TRUE;
    if (!color) return PatBlt(hdc, x0, y, x1 - x0, 1, PATCOPY);
    // A solid brush of the colour for this one run; the DC's own comes back.
    Brush run;
    run.color = *color;
    Brush* saved = dc->brush;
    dc->brush = &run;
    const BOOL ok = PatBlt(hdc, x0, y, x1 - x0, 1, PATCOPY);
    // `run` ends with this call, so the DC must stop pointing at it before the return.
    dc->brush = saved;
    return ok;
}

}  // namespace gdi_internal

namespace {

// Ownership stays with the process: the callers keep the pointer in a function static and do not
// delete it.
Brush* StockBrush(COLORREF color, bool hollow) {
    auto* b = new Brush;
    b->color = color;
    b->hollow = hollow;
    b->stock = true;
    Register(b);
    return b;
}

Pen* StockPen(int style, COLORREF color) {
    auto* p = new Pen;
    p->style = style;
    p->color = color;
    p->stock = true;
    Register(p);
    return p;
}

// Null is tested first because _wcsicmp needs two real strings; a null name simply does not match.
bool SameTextCaseBlind(LPCWSTR a, const char16_t* b) { return a && _wcsicmp(a, b) == 0; }

}  // namespace

// Made on the first call. This is a separate object from GetStockObject(BLACK_PEN), so the two
// pointers differ although the pens look alike.
Pen* gdi_internal::DefaultPen() {
    static Pen* const black = StockPen(PS_SOLID, 0);
    return black;
}

Brush* gdi_internal::DefaultBrush() {
    static Brush* const white = StockBrush(MakeRGB(0xFF, 0xFF, 0xFF), false);
    return white;
}

namespace gdi {

HDC CreateSurfaceDc(HBITMAP surface, POINT origin, const RECT& clip) {
    Bitmap* bm = AsBitmap(surface);
    if (!bm) return nullptr;
    auto* dc = new Dc;
    dc->bitmap = bm;
    // The DC counts as one selection of the bitmap, though no select call was made.
    ++bm->selections;
    dc->window = true;
    dc->origin = origin;
    // An empty clip is stored as one empty rectangle, not as an empty list. The drawing code reads
    // an empty list as "no limit", so a fully covered window would otherwise draw over the whole
    // surface.
    dc->baseClip.assign(1, IsEmpty(clip) ? RECTL{0, 0, 0, 0} : clip);
    dc->clip = dc->baseClip;
    Register(dc);
    return dc;
}

}  // namespace gdi

HDC CreateDCW(LPCWSTR lpszDriver, LPCWSTR lpszDevice, LPCWSTR lpszOutput, const void* lpInitData) {
    // Device names that start with a backslash are handled below; other requests pass through
    // unchanged.
    if (lpszDriver || !lpszDevice || lpszDevice[0] != u'\\')
        return CreateDC(lpszDriver, lpszDevice, lpszOutput, lpInitData);
    // Finds the part after the last backslash: \\.\DISPLAY1 leaves DISPLAY1. A name ending in a
    // backslash leaves an empty string, which matches no display.
    LPCWSTR last = lpszDevice;
    for (LPCWSTR p = lpszDevice; *p; ++p)
        if (*p == u'\\') last = p + 1;
    if (!SameTextCaseBlind(last, u"DISPLAY") && !SameTextCaseBlind(last, u"DISPLAY1") &&
        !SameTextCaseBlind(last, u"DISPLAY2"))
        return nullptr;
    return CreateDC(u"DISPLAY", last, lpszOutput, lpInitData);
}

// The first call makes the whole set, whichever index it asks for. An index outside the switch
// gives null.
HGDIOBJ GetStockObject(int index) {
    // Made once and kept for the process: programs select them freely.
    static Brush* const white = StockBrush(MakeRGB(0xFF, 0xFF, 0xFF), false);
    static Brush* const ltgray = StockBrush(MakeRGB(0xC0, 0xC0, 0xC0), false);
    static Brush* const black = StockBrush(0, false);
    static Brush* const null = StockBrush(0, true);
    static Pen* const blackPen = StockPen(PS_SOLID, 0);
    static Pen* const nullPen = StockPen(PS_NULL, 0);
    switch (index) {
        case WHITE_BRUSH: return white;
        case BLACK_PEN: return blackPen;
        case LTGRAY_BRUSH: return ltgray;
        case BLACK_BRUSH: return black;
        case NULL_BRUSH: return null;
        case NULL_PEN: return nullPen;
        default: return nullptr;
    }
}

// Answers for bitmaps alone. A buffer shorter than BITMAP gives 0; in a longer one the bytes after
// the structure are left as they were.
int GetObjectW(HGDIOBJ obj, int size, void* out) {
    Bitmap* bm = AsBitmap(obj);
    if (!bm || !out || size < static_cast<int>(sizeof(BITMAP))) return 0;
    BITMAP info{};
    info.bmWidth = bm->so.sizlBitmap.cx;
    info.bmHeight = bm->so.sizlBitmap.cy;
    info.bmWidthBytes = bm->so.lDelta;
    info.bmPlanes = 1;
    info.bmBitsPixel = static_cast<WORD>(BppOfBmf(bm->so.iBitmapFormat));
    // Points at the bitmap's live pixels, not at a copy.
    info.bmBits = bm->so.pvScan0;
    std::memcpy(out, &info, sizeof info);
    return sizeof info;
}

// The result is the stack depth after the push, so the first save is level 1 and 0 is free to mean
// failure. The selected bitmap is not part of the state.
int SaveDC(HDC hdc) {
    Dc* dc = AsDc(hdc);
    if (!dc) return 0;
    dc->saved.push_back(Dc::State{dc->brush, dc->pen, dc->text, dc->bk, dc->rop2, dc->bkMode, dc->pos,
                                  dc->brushOrg, dc->clip});
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
    Dc* dc = AsDc(hdc);
    if (!dc || saved == 0) return FALSE;
    const int depth = static_cast<int>(dc->saved.size());
    // A negative number counts back from the top: with three saves, -1 means level 3 and -3 level
    // 1, while -4 gives 0 and is refused.
    const int level = saved > 0 ? saved : depth + 1 + saved;
    if (level < 1 || level > depth) return FALSE;
    // Copied out first, because the resize below destroys this entry together with those above it.
    const Dc::State s = dc->saved[static_cast<size_t>(level - 1)];
    dc->saved.resize(static_cast<size_t>(level - 1));
    dc->brush = s.brush, dc->pen = s.pen, dc->text = s.text, dc->bk = s.bk;
    dc->rop2 = s.rop2, dc->bkMode = s.bkMode, dc->pos = s.pos, dc->brushOrg = s.brushOrg;
    dc->clip = s.clip;
    return TRUE;
}

int SetBkMode(HDC hdc, int mode) {
    Dc* dc = AsDc(hdc);
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    const int old = dc->bkMode;
    dc->bkMode = mode;
    return old;
}

// Converts to a device pixel and back, so the answer is the colour the surface can really show.
COLORREF GetNearestColor(HDC hdc, COLORREF color) {
    const PixelFormat* f = FormatOfDc(AsDc(hdc));
    if (!f) return CLR_INVALID;
    return ColorOf(*f, DeviceColor(*f, color));
}
