// The graphics subsystem stand-in's own objects (not for programs).
#pragma once

#include <memory>
#include <vector>

#include "platform/gdi/gdi.h"

namespace gdi_internal {

// How the pixels of a surface read as colours.
struct PixelFormat {
    ULONG bmf = 0;
    ULONG masks[3] = {};                        // 16, 24 and 32 bits per pixel
    std::vector<PALETTEENTRY> palette;          // 8 bits per pixel
};

// One display: the device, its primary and what the subsystem knows of them.
struct Display {
    DHPDEV device = nullptr;
    DEVINFO info{};
    SURFOBJ* primary = nullptr;
    PixelFormat format;
};

// The loaded driver.
struct Subsystem {
    HMODULE module = nullptr;
    DRVENABLEDATA table{};
    std::vector<Display> displays;
};

Subsystem* Current();
PFN Entry(ULONG iFunc);
template <typename F>
F EntryAs(ULONG iFunc) {
    return reinterpret_cast<F>(Entry(iFunc));
}

enum class Kind { Dc, Bitmap, Brush, Pen };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
};

struct Bitmap : Object {
    Bitmap() : Object(Kind::Bitmap) {}
    ~Bitmap() override;
    SURFOBJ so{};
    SURFOBJ* deviceBitmap = nullptr;  // made by the driver; so is a copy of it
    std::vector<BYTE> bits;           // an engine bitmap's pixels
    PixelFormat format;
    int selections = 0;
};

struct Brush : Object {
    Brush() : Object(Kind::Brush) {}
    bool solid = true;
    bool hollow = false;  // NULL_BRUSH: fills nothing
    bool stock = false;   // GetStockObject's: never deleted
    COLORREF color = 0;
    std::unique_ptr<Bitmap> pattern;  // a copy of the bitmap it was made from
};

struct Pen : Object {
    Pen() : Object(Kind::Pen) {}
    int style = PS_SOLID;
    int width = 1;  // 0 and 1 draw one pixel wide
    COLORREF color = 0;
    bool stock = false;
};

struct Dc : Object {
    Dc() : Object(Kind::Dc) {}
    bool display = false;
    ULONG monitor = 0;
    Bitmap* bitmap = nullptr;  // memory DC
    Brush* brush = nullptr;    // null: the white stock brush
    Pen* pen = nullptr;        // null: the black stock pen
    COLORREF text = 0;
    COLORREF bk = 0xFFFFFF;
    int rop2 = R2_COPYPEN;
    POINT pos{};
    POINT brushOrg{};
    std::vector<RECTL> clip;  // surface coordinates; empty: no limit
    int bkMode = OPAQUE;
    // A window's DC: logical (0, 0) lies at `origin` of the window's surface,
    // and nothing is drawn outside `baseClip` (the window's visible client).
    bool window = false;
    POINT origin{};
    std::vector<RECTL> baseClip;
    // SaveDC's stack: what RestoreDC brings back.
    struct State {
        Brush* brush;
        Pen* pen;
        COLORREF text, bk;
        int rop2, bkMode;
        POINT pos, brushOrg;
        std::vector<RECTL> clip;
    };
    std::vector<State> saved;
};

// Handle checks: null unless the handle is a live object of that kind.
Dc* AsDc(HDC h);
Bitmap* AsBitmap(HGDIOBJ h);
Brush* AsBrush(HGDIOBJ h);
Pen* AsPen(HGDIOBJ h);
// What a DC holds before a program selects its own: real stock objects, so
// that the object SelectObject hands back can be selected again.
Pen* DefaultPen();      // the black stock pen
Brush* DefaultBrush();  // the white stock brush
void Register(Object* obj);
void Unregister(Object* obj);

// The surface and pixel format a DC draws on; null surface for an empty memory DC.
SURFOBJ* SurfaceOfDc(Dc* dc);
const PixelFormat* FormatOfDc(Dc* dc);
const PixelFormat* FormatOfSurface(const SURFOBJ& so);

// A colour in a surface's layout, and back.
ULONG DeviceColor(const PixelFormat& f, COLORREF color);
COLORREF ColorOf(const PixelFormat& f, ULONG pixel);
int BppOfBmf(ULONG bmf);
// An engine bitmap of bmf with rows padded to 4 bytes; null for a bad size.
Bitmap* NewEngineBitmap(int width, int height, ULONG bmf, const PixelFormat& format);
ULONG ReadPixel(const SURFOBJ& so, int x, int y);
void WritePixel(SURFOBJ& so, int x, int y, ULONG pixel);

// Fills [x0, x1) of row y (logical coordinates) with one colour, or with the
// DC's brush when `color` is null; through the driver like any PatBlt.
BOOL FillRun(HDC hdc, int x0, int x1, int y, const COLORREF* color);
// ExtEscape through the escape tap: `driver(context)` unless an armed answer serves it.
int TapEscape(int code, int cbInput, LPCSTR in, int cbOutput, LPSTR out, int (*driver)(void*), void* context);

// An empty rectangle: nothing to draw.
inline bool IsEmpty(const RECTL& r) { return r.right <= r.left || r.bottom <= r.top; }
inline RECTL Intersect(const RECTL& a, const RECTL& b) {
    return RECTL{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
                 a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
}

}  // namespace gdi_internal
