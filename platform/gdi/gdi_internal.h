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
    COLORREF color = 0;
    std::unique_ptr<Bitmap> pattern;  // a copy of the bitmap it was made from
};

struct Pen : Object {
    Pen() : Object(Kind::Pen) {}
    int style = PS_SOLID;
    COLORREF color = 0;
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
    std::vector<RECTL> clip;  // empty: no limit
};

// Handle checks: null unless the handle is a live object of that kind.
Dc* AsDc(HDC h);
Bitmap* AsBitmap(HGDIOBJ h);
Brush* AsBrush(HGDIOBJ h);
Pen* AsPen(HGDIOBJ h);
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

}  // namespace gdi_internal
