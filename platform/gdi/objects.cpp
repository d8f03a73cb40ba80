// Device contexts, bitmaps, brushes and pens, and the colours of a surface.
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "platform/gdi/gdi_internal.h"
#include "platform/gpe/color_masks.h"

namespace gdi_internal {

namespace {

std::mutex gObjectsLock;
std::unordered_set<Object*> gObjects;

template <typename T>
T* As(void* h, Kind kind) {
    auto* obj = static_cast<Object*>(h);
    std::lock_guard<std::mutex> guard(gObjectsLock);
    return (obj && gObjects.count(obj) && obj->kind == kind) ? static_cast<T*>(obj) : nullptr;
}

Display* DisplayOfDc(const Dc* dc) {
    Subsystem* s = Current();
    return (dc && s && dc->monitor < s->displays.size()) ? &s->displays[dc->monitor] : nullptr;
}

const ULONG k565[3] = {0xF800, 0x07E0, 0x001F};
const ULONG k888[3] = {0xFF0000, 0x00FF00, 0x0000FF};

}  // namespace

void Register(Object* obj) {
    std::lock_guard<std::mutex> guard(gObjectsLock);
    gObjects.insert(obj);
}

void Unregister(Object* obj) {
    std::lock_guard<std::mutex> guard(gObjectsLock);
    gObjects.erase(obj);
}

Dc* AsDc(HDC h) { return As<Dc>(h, Kind::Dc); }
Bitmap* AsBitmap(HGDIOBJ h) { return As<Bitmap>(h, Kind::Bitmap); }
Brush* AsBrush(HGDIOBJ h) { return As<Brush>(h, Kind::Brush); }
Pen* AsPen(HGDIOBJ h) { return As<Pen>(h, Kind::Pen); }

Bitmap::~Bitmap() {
    if (deviceBitmap) {
        if (auto del = EntryAs<PFN_DrvDeleteDeviceBitmap>(INDEX_DrvDeleteDeviceBitmap)) del(deviceBitmap);
    }
}

SURFOBJ* SurfaceOfDc(Dc* dc) {
    if (!dc) return nullptr;
    if (dc->display) {
        Display* d = DisplayOfDc(dc);
        return d ? d->primary : nullptr;
    }
    return dc->bitmap ? &dc->bitmap->so : nullptr;
}

const PixelFormat* FormatOfDc(Dc* dc) {
    if (!dc) return nullptr;
    if (dc->display) {
        Display* d = DisplayOfDc(dc);
        return d ? &d->format : nullptr;
    }
    return dc->bitmap ? &dc->bitmap->format : nullptr;
}

const PixelFormat* FormatOfSurface(const SURFOBJ& so) {
    if (Subsystem* s = Current()) {
        for (const Display& d : s->displays)
            if (d.primary == &so) return &d.format;
    }
    std::lock_guard<std::mutex> guard(gObjectsLock);
    for (Object* obj : gObjects) {
        if (obj->kind == Kind::Bitmap && &static_cast<Bitmap*>(obj)->so == &so)
            return &static_cast<Bitmap*>(obj)->format;
    }
    return nullptr;
}

int BppOfBmf(ULONG bmf) {
    switch (bmf) {
        case BMF_1BPP: return 1;
        case BMF_4BPP: return 4;
        case BMF_8BPP: return 8;
        case BMF_16BPP: return 16;
        case BMF_24BPP: return 24;
        case BMF_32BPP: return 32;
        default: return 0;
    }
}

namespace {

int Distance(const PALETTEENTRY& e, COLORREF c) {
    const int dr = e.peRed - GetRValue(c), dg = e.peGreen - GetGValue(c), db = e.peBlue - GetBValue(c);
    return dr * dr + dg * dg + db * db;
}

}  // namespace

ULONG DeviceColor(const PixelFormat& f, COLORREF color) {
    switch (f.bmf) {
        case BMF_1BPP:
            return (GetRValue(color) + GetGValue(color) + GetBValue(color)) >= 3 * 128 ? 1 : 0;
        case BMF_4BPP:
        case BMF_8BPP: {
            const PALETTEENTRY* pal = f.palette.empty() ? GPEDefaultPalette() : f.palette.data();
            const size_t n = f.palette.empty() ? 256 : f.palette.size();
            size_t best = 0;
            for (size_t i = 1; i < n; ++i)
                if (Distance(pal[i], color) < Distance(pal[best], color)) best = i;
            return static_cast<ULONG>(best);
        }
        default:
            return FieldOf(GetRValue(color), f.masks[0]) | FieldOf(GetGValue(color), f.masks[1]) |
                   FieldOf(GetBValue(color), f.masks[2]);
    }
}

COLORREF ColorOf(const PixelFormat& f, ULONG pixel) {
    switch (f.bmf) {
        case BMF_1BPP: return pixel ? 0xFFFFFF : 0;
        case BMF_4BPP:
        case BMF_8BPP: {
            const PALETTEENTRY* pal = f.palette.empty() ? GPEDefaultPalette() : f.palette.data();
            const size_t n = f.palette.empty() ? 256 : f.palette.size();
            if (pixel >= n) return 0;
            return MakeRGB(pal[pixel].peRed, pal[pixel].peGreen, pal[pixel].peBlue);
        }
        default:
            return MakeRGB(ChannelOf(pixel, f.masks[0]), ChannelOf(pixel, f.masks[1]),
                           ChannelOf(pixel, f.masks[2]));
    }
}

ULONG ReadPixel(const SURFOBJ& so, int x, int y) {
    const auto* row = static_cast<const BYTE*>(so.pvScan0) + static_cast<ptrdiff_t>(y) * so.lDelta;
    switch (BppOfBmf(so.iBitmapFormat)) {
        case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case 4: return (row[x >> 1] >> (4 - 4 * (x & 1))) & 0xF;
        case 8: return row[x];
        case 16: {
            uint16_t v;
            std::memcpy(&v, row + 2 * x, 2);
            return v;
        }
        case 24: return row[3 * x] | (row[3 * x + 1] << 8) | (static_cast<ULONG>(row[3 * x + 2]) << 16);
        case 32: {
            uint32_t v;
            std::memcpy(&v, row + 4 * x, 4);
            return v;
        }
        default: return 0;
    }
}

// An engine bitmap of `bmf` with rows padded to 4 bytes.
Bitmap* NewEngineBitmap(int width, int height, ULONG bmf, const PixelFormat& format) {
    const int bpp = BppOfBmf(bmf);
    if (width <= 0 || height <= 0 || bpp == 0 || width > 32768 || height > 32768) return nullptr;
    auto* bm = new Bitmap;
    const LONG stride = (width * bpp + 31) / 32 * 4;
    bm->bits.assign(static_cast<size_t>(stride) * height, 0);
    bm->so.sizlBitmap = SIZEL{width, height};
    bm->so.pvScan0 = bm->bits.data();
    bm->so.lDelta = stride;
    bm->so.iBitmapFormat = bmf;
    bm->so.iType = STYPE_BITMAP;
    if (Subsystem* s = Current(); s && !s->displays.empty()) bm->so.dhpdev = s->displays[0].device;
    bm->format = format;
    bm->format.bmf = bmf;
    return bm;
}

}  // namespace gdi_internal

using namespace gdi_internal;

namespace {

bool SameText(LPCWSTR a, const char* b) {
    if (!a) return false;
    for (; *a && *b; ++a, ++b) {
        const char16_t ca = (*a >= u'a' && *a <= u'z') ? static_cast<char16_t>(*a - 32) : *a;
        if (ca != static_cast<unsigned char>(*b)) return false;
    }
    return *a == 0 && *b == 0;
}

}  // namespace

namespace gdi {

const SURFOBJ* SurfaceOf(HDC hdc) { return SurfaceOfDc(AsDc(hdc)); }

}  // namespace gdi

HDC CreateDC(LPCWSTR lpszDriver, LPCWSTR lpszDevice, LPCWSTR, const void*) {
    if (!SameText(lpszDriver, "DISPLAY")) return nullptr;
    ULONG monitor = 0;
    if (lpszDevice && !SameText(lpszDevice, "DISPLAY") && !SameText(lpszDevice, "DISPLAY1")) {
        if (!SameText(lpszDevice, "DISPLAY2")) return nullptr;
        monitor = 1;
    }
    Subsystem* s = Current();
    if (!s || monitor >= s->displays.size() || !s->displays[monitor].primary) return nullptr;
    auto* dc = new Dc;
    dc->display = true;
    dc->monitor = monitor;
    Register(dc);
    return dc;
}

HDC CreateCompatibleDC(HDC hdc) {
    Dc* from = AsDc(hdc);
    if (hdc && !from) return nullptr;
    auto* dc = new Dc;
    dc->monitor = from ? from->monitor : 0;
    Register(dc);
    return dc;
}

BOOL DeleteDC(HDC hdc) {
    Dc* dc = AsDc(hdc);
    if (!dc) return FALSE;
    if (dc->bitmap) --dc->bitmap->selections;
    Unregister(dc);
    delete dc;
    return TRUE;
}

namespace {
// What display DCs report as their resolution instead of the primary's size.
std::optional<SIZE> gReportedResolution;
}  // namespace

namespace gdi {

void SetReportedResolution(LONG width, LONG height) {
    if (width > 0 && height > 0) gReportedResolution = SIZE{width, height};
    else gReportedResolution.reset();
}

}  // namespace gdi

int GetDeviceCaps(HDC hdc, int index) {
    Dc* dc = AsDc(hdc);
    const SURFOBJ* so = SurfaceOfDc(dc);
    if (!so) return 0;
    const bool reported = dc->display && gReportedResolution;
    switch (index) {
        case HORZRES: return reported ? gReportedResolution->cx : so->sizlBitmap.cx;
        case VERTRES: return reported ? gReportedResolution->cy : so->sizlBitmap.cy;
        case BITSPIXEL: return BppOfBmf(so->iBitmapFormat);
        default: return 0;
    }
}

int ExtEscape(HDC hdc, int nEscape, int cbInput, LPCSTR lpszInData, int cbOutput, LPSTR lpszOutData) {
    Dc* dc = AsDc(hdc);
    SURFOBJ* so = SurfaceOfDc(dc);
    auto escape = EntryAs<PFN_DrvEscape>(INDEX_DrvEscape);
    if (!dc || !dc->display || !so || !escape) return 0;
    struct Call {
        PFN_DrvEscape escape;
        SURFOBJ* so;
        int code, cbInput, cbOutput;
        LPCSTR in;
        LPSTR out;
    } call{escape, so, nEscape, cbInput, cbOutput, lpszInData, lpszOutData};
    return TapEscape(nEscape, cbInput, lpszInData, cbOutput, lpszOutData, [](void* context) {
        auto* c = static_cast<Call*>(context);
        return static_cast<int>(c->escape(c->so, static_cast<ULONG>(c->code), static_cast<ULONG>(c->cbInput),
                                          const_cast<char*>(c->in), static_cast<ULONG>(c->cbOutput), c->out));
    }, &call);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    Dc* dc = AsDc(hdc);
    const SURFOBJ* like = SurfaceOfDc(dc);
    const PixelFormat* format = FormatOfDc(dc);
    if (!like || !format || width <= 0 || height <= 0) return nullptr;
    auto create = EntryAs<PFN_DrvCreateDeviceBitmap>(INDEX_DrvCreateDeviceBitmap);
    SURFOBJ* device = (create && like->dhpdev)
                          ? create(like->dhpdev, SIZEL{width, height}, like->iBitmapFormat)
                          : nullptr;
    Bitmap* bm = nullptr;
    if (device) {
        bm = new Bitmap;
        bm->deviceBitmap = device;
        bm->so = *device;
        bm->format = *format;
    } else {
        bm = NewEngineBitmap(width, height, like->iBitmapFormat, *format);
        if (!bm) return nullptr;
        bm->so.dhpdev = like->dhpdev;
    }
    Register(bm);
    return bm;
}

namespace gdi {

HBITMAP CreateDeviceBitmap(HDC hdc, int width, int height, UINT bitsPerPixel) {
    Dc* dc = AsDc(hdc);
    const SURFOBJ* like = SurfaceOfDc(dc);
    auto create = EntryAs<PFN_DrvCreateDeviceBitmap>(INDEX_DrvCreateDeviceBitmap);
    if (!like || !like->dhpdev || !create || width <= 0 || height <= 0 ||
        (bitsPerPixel != 16 && bitsPerPixel != 32))
        return nullptr;
    SURFOBJ* device = create(like->dhpdev, SIZEL{width, height}, bitsPerPixel == 16 ? BMF_16BPP : BMF_32BPP);
    if (!device) return nullptr;
    auto* bm = new Bitmap;
    bm->deviceBitmap = device;
    bm->so = *device;
    std::memcpy(bm->format.masks, bitsPerPixel == 16 ? k565 : k888, sizeof bm->format.masks);
    bm->format.bmf = device->iBitmapFormat;
    Register(bm);
    return bm;
}

}  // namespace gdi

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    const ULONG bmf = bitsPerPixel == 1 ? BMF_1BPP : bitsPerPixel == 8 ? BMF_8BPP
                      : bitsPerPixel == 16 ? BMF_16BPP : bitsPerPixel == 24 ? BMF_24BPP
                      : bitsPerPixel == 32 ? BMF_32BPP : 0;
    if (planes != 1 || bmf == 0) return nullptr;
    PixelFormat format;
    std::memcpy(format.masks, bitsPerPixel == 16 ? k565 : k888, sizeof format.masks);
    if (Subsystem* s = Current(); bmf == BMF_8BPP && s && !s->displays.empty())
        format.palette = s->displays[0].format.palette;
    Bitmap* bm = NewEngineBitmap(width, height, bmf, format);
    if (!bm) return nullptr;
    // The caller's rows are word aligned, as the platform defines them; the
    // engine bitmap's are padded to 4 bytes.
    if (bits) {
        const size_t from = (static_cast<size_t>(width) * bitsPerPixel + 15) / 16 * 2;
        for (int y = 0; y < height; ++y)
            std::memcpy(bm->bits.data() + static_cast<size_t>(y) * bm->so.lDelta,
                        static_cast<const BYTE*>(bits) + static_cast<size_t>(y) * from, from);
    }
    Register(bm);
    return bm;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto* brush = new Brush;
    brush->color = color;
    Register(brush);
    return brush;
}

HBRUSH CreatePatternBrush(HBITMAP hbm) {
    Bitmap* from = AsBitmap(hbm);
    if (!from) return nullptr;
    // The brush keeps a copy, so the bitmap may be deleted afterwards.
    const SIZEL size = from->so.sizlBitmap;
    std::unique_ptr<Bitmap> copy(NewEngineBitmap(size.cx, size.cy, from->so.iBitmapFormat, from->format));
    if (!copy) return nullptr;
    for (LONG y = 0; y < size.cy; ++y)
        std::memcpy(copy->bits.data() + static_cast<size_t>(y) * copy->so.lDelta,
                    static_cast<const BYTE*>(from->so.pvScan0) + static_cast<ptrdiff_t>(y) * from->so.lDelta,
                    static_cast<size_t>(copy->so.lDelta));
    auto* brush = new Brush;
    brush->solid = false;
    brush->pattern = std::move(copy);
    Register(brush);
    return brush;
}

HPEN CreatePen(int style, int width, COLORREF color) {
    if ((style != PS_SOLID && style != PS_NULL) || width < 0) return nullptr;
    auto* pen = new Pen;
    pen->style = style;
    pen->width = width < 1 ? 1 : width;
    pen->color = color;
    Register(pen);
    return pen;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
    Dc* dc = AsDc(hdc);
    if (!dc) return nullptr;
    if (Bitmap* bm = AsBitmap(obj)) {
        if (dc->display || dc->window) return nullptr;
        Bitmap* old = dc->bitmap;
        if (old) --old->selections;
        dc->bitmap = bm;
        ++bm->selections;
        return old;
    }
    // A DC that never had one selected draws with the stock defaults, and
    // hands them back so that selecting the old object again restores them.
    if (Brush* brush = AsBrush(obj)) {
        HGDIOBJ old = dc->brush ? dc->brush : GetStockObject(WHITE_BRUSH);
        dc->brush = brush;
        return old ? old : DefaultBrush();
    }
    if (Pen* pen = AsPen(obj)) {
        HGDIOBJ old = dc->pen ? dc->pen : GetStockObject(BLACK_PEN);
        dc->pen = pen;
        return old ? old : DefaultPen();
    }
    return nullptr;
}

BOOL DeleteObject(HGDIOBJ obj) {
    auto* o = static_cast<Object*>(obj);
    if (Bitmap* bm = AsBitmap(obj)) {
        if (bm->selections > 0) return FALSE;  // still selected into a DC
    } else if (Brush* brush = AsBrush(obj)) {
        if (brush->stock) return TRUE;
    } else if (Pen* pen = AsPen(obj)) {
        if (pen->stock) return TRUE;
    } else {
        return FALSE;
    }
    Unregister(o);
    delete o;
    return TRUE;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    Dc* dc = AsDc(hdc);
    if (!dc) return CLR_INVALID;
    const COLORREF old = dc->text;
    dc->text = color;
    return old;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
    Dc* dc = AsDc(hdc);
    if (!dc) return CLR_INVALID;
    const COLORREF old = dc->bk;
    dc->bk = color;
    return old;
}

int SetROP2(HDC hdc, int rop2) {
    Dc* dc = AsDc(hdc);
    if (!dc || rop2 < 1 || rop2 > 16) return 0;
    const int old = dc->rop2;
    dc->rop2 = rop2;
    return old;
}

BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* old) {
    Dc* dc = AsDc(hdc);
    if (!dc) return FALSE;
    if (old) *old = dc->brushOrg;
    dc->brushOrg = POINT{x, y};
    return TRUE;
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    Dc* dc = AsDc(hdc);
    if (!dc) return 0;
    const RECTL r{left + dc->origin.x, top + dc->origin.y, right + dc->origin.x, bottom + dc->origin.y};
    if (!dc->window) {
        dc->clip.assign(1, r);
        return 2;  // a simple region
    }
    // A window's DC stays within the window.
    dc->clip.clear();
    for (const RECTL& b : dc->baseClip) {
        const RECTL c = Intersect(b, r);
        if (!IsEmpty(c)) dc->clip.push_back(c);
    }
    if (dc->clip.empty()) dc->clip.push_back(RECTL{0, 0, 0, 0});
    return dc->clip.size() == 1 ? 2 : 3;
}

BOOL SetClipRects(HDC hdc, const RECT* rects, UINT count) {
    Dc* dc = AsDc(hdc);
    if (!dc) return FALSE;
    if (!dc->window) {
        dc->clip.assign(rects, rects + (rects ? count : 0));
        return TRUE;
    }
    dc->clip.clear();
    for (UINT i = 0; rects && i < count; ++i) {
        const RECTL r{rects[i].left + dc->origin.x, rects[i].top + dc->origin.y, rects[i].right + dc->origin.x,
                      rects[i].bottom + dc->origin.y};
        for (const RECTL& b : dc->baseClip) {
            const RECTL c = Intersect(b, r);
            if (!IsEmpty(c)) dc->clip.push_back(c);
        }
    }
    if (dc->clip.empty()) dc->clip = (rects && count) ? std::vector<RECTL>{RECTL{0, 0, 0, 0}} : dc->baseClip;
    return TRUE;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    Dc* dc = AsDc(hdc);
    if (dc) x += dc->origin.x, y += dc->origin.y;
    const SURFOBJ* so = SurfaceOfDc(dc);
    const PixelFormat* format = FormatOfDc(dc);
    if (!so || !format || x < 0 || y < 0 || x >= so->sizlBitmap.cx || y >= so->sizlBitmap.cy)
        return CLR_INVALID;
    return ColorOf(*format, ReadPixel(*so, x, y));
}
