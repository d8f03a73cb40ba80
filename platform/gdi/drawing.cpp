// Drawing calls: each builds the DDI records a request needs and calls the
// driver's entry, as the graphics subsystem does on the board.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/gdi_internal.h"

using namespace gdi_internal;

namespace {

// Stand in for the brush and pen when a DC holds a null pointer for them.
constexpr ULONG kStockBrushColor = 0xFFFFFF;  // white
constexpr ULONG kStockPenColor = 0x000000;    // black

// What a drawing call needs from one DC. The pointers are borrowed, and PaletteSource may swap the
// surface and format for those of a copy.
struct Target {
    Dc* dc = nullptr;
    SURFOBJ* so = nullptr;
    const PixelFormat* format = nullptr;
};

// Callers use the fields only after a true answer.
bool TargetOf(HDC hdc, Target* t) {
    t->dc = AsDc(hdc);
    t->so = SurfaceOfDc(t->dc);
    t->format = FormatOfDc(t->dc);
    return t->so && t->format;
}

// Turns negative sizes into an ordered rectangle: x = 10 with w = -4 gives left 6 and right 10.
RECTL Normalised(int x, int y, int w, int h) {
    if (w < 0) x += w, w = -w;
    if (h < 0) y += h, h = -h;
    return RECTL{x, y, x + w, y + h};
}

// The DC's clip as the driver sees it: trivial when the area lies inside the
// surface and the DC sets no limit, else the limit within the surface.
// `empty` when the limit leaves nothing to draw.
struct Clip {
    CLIPOBJ co{};
    std::vector<RECTL> rects;
    bool empty = false;

    // Must stay alive until the driver call returns, because `co` may point into `rects`. `area`
    // matters only when the DC sets no limit.
    Clip(const Dc& dc, const SURFOBJ& so, const RECTL& area) {
        const RECTL whole{0, 0, so.sizlBitmap.cx, so.sizlBitmap.cy};
        co.rclBounds = whole;
        if (dc.clip.empty()) {
            const bool inside = area.left >= 0 && area.top >= 0 && area.right <= whole.right &&
                                area.bottom <= whole.bottom;
            // On a 100-pixel-wide surface, an area from 90 to 110 gets DC_RECT with the whole
            // surface as bounds, so the driver cuts it at 100.
            co.iDComplexity = inside ? DC_TRIVIAL : DC_RECT;
            return;
        }
        // Limits are cut to the surface, and those that fall outside it are dropped. They are not
        // compared with the drawing area.
        for (const RECTL& c : dc.clip) {
            const RECTL r = Intersect(c, whole);
            if (!IsEmpty(r)) rects.push_back(r);
        }
        if (rects.empty()) {
            empty = true;
        } else if (rects.size() == 1) {
            co.rclBounds = rects[0];
            co.iDComplexity = DC_RECT;
        } else {
            // The bounds stay the whole surface here; the list carries the real limit.
            co.iDComplexity = DC_COMPLEX;
            co.cRects = static_cast<ULONG>(rects.size());
            co.prclRects = rects.data();
        }
    }
};

// Logical coordinates of a DC to its surface's.
POINT Origin(const Dc* dc) { return dc ? dc->origin : POINT{}; }

// Order and size must match, as pixels are indices. The flags byte of an entry is ignored.
bool SamePalette(const std::vector<PALETTEENTRY>& a, const std::vector<PALETTEENTRY>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const PALETTEENTRY& x, const PALETTEENTRY& y) {
               return x.peRed == y.peRed && x.peGreen == y.peGreen && x.peBlue == y.peBlue;
           });
}

// The colour translation from one surface's pixels to another's.
struct Xlate {
    XLATEOBJ xo{};
    std::vector<ULONG> table;

    // Picks one of three forms: trivial when pixels can be copied as they are, a table indexed by
    // source pixel for palette and mono sources, or a pair of mask sets between true-colour
    // layouts. The text and background colours matter only for mono sources.
    Xlate(const PixelFormat& src, const PixelFormat& dst, COLORREF text, COLORREF bk) {
        xo.flXlate = XO_TRIVIAL;
        // Relies on the format constants rising with depth, so that 1, 4 and 8 bits per pixel
        // compare as palette formats.
        const bool srcPalette = src.bmf <= BMF_8BPP, dstPalette = dst.bmf <= BMF_8BPP;
        if (src.bmf == BMF_1BPP) {
            // Mono to mono copies the bits unchanged; the DC's colours play no part.
            if (dst.bmf == BMF_1BPP) return;
            // Mono sources: 0 bits take the text colour, 1 bits the background.
            table = {DeviceColor(dst, text), DeviceColor(dst, bk)};
        } else if (srcPalette) {
            if (dst.bmf == src.bmf && SamePalette(dst.palette, src.palette)) return;
            // A source without its own palette is read through the default one, taken as 256
            // entries.
            const PALETTEENTRY* pal = src.palette.empty() ? GPEDefaultPalette() : src.palette.data();
            const size_t n = src.palette.empty() ? 256 : src.palette.size();
            for (size_t i = 0; i < n; ++i)
                table.push_back(DeviceColor(dst, MakeRGB(pal[i].peRed, pal[i].peGreen, pal[i].peBlue)));
        } else if (!dstPalette && !std::equal(src.masks, src.masks + 3, dst.masks)) {
            // With neither flag set, the two mask sets describe the conversion, for example from
            // 5-6-5 to 5-5-5.
            xo.flXlate = 0;
            xo.iSrcType = xo.iDstType = PAL_BITFIELDS;
            std::copy(src.masks, src.masks + 3, xo.aulSrcMasks);
            std::copy(dst.masks, dst.masks + 3, xo.aulDstMasks);
            return;
        } else {
            return;  // same layout (true colour onto a palette goes through PaletteSource)
        }
        xo.flXlate = XO_TABLE;
        xo.iSrcType = PAL_INDEXED;
        xo.iDstType = dstPalette ? PAL_INDEXED : PAL_BITFIELDS;
        xo.cEntries = static_cast<ULONG>(table.size());
        // Points into this object's own vector, so the Xlate must outlive the driver call that
        // uses it.
        xo.pulXlate = table.data();
    }
};

// The DC's brush realised for a target; unrealised again when done.
struct RealBrush {
    // Starts as "nothing realised": no solid colour and no driver data. ok() tests for a change in
    // either.
    BRUSHOBJ bo{kNoSolidColor, nullptr};
    POINTL origin{};

    RealBrush(const Target& t) {
        // A window's patterns line up with its client, not with its surface.
        origin = POINTL{t.dc->brushOrg.x + t.dc->origin.x, t.dc->brushOrg.y + t.dc->origin.y};
        const Brush* brush = t.dc->brush;
        // A solid colour needs no driver call; the pixel value is enough.
        if (!brush || brush->solid) {
            bo.iSolidColor = DeviceColor(*t.format, brush ? brush->color : kStockBrushColor);
            return;
        }
        // Needed only while the driver realises the pattern. A mono pattern takes the DC's text
        // and background colours here.
        Xlate xlate(brush->pattern->format, *t.format, t.dc->text, t.dc->bk);
        if (auto realize = EntryAs<PFN_DrvRealizeBrush>(INDEX_DrvRealizeBrush))
            realize(&bo, t.so, &brush->pattern->so, nullptr, &xlate.xo, 0);
    }
    // Solid brushes have no driver data, so there is nothing to give back for them.
    ~RealBrush() {
        if (bo.pvRbrush) {
            if (auto unrealize = EntryAs<PFN_DrvUnrealizeBrush>(INDEX_DrvUnrealizeBrush)) unrealize(&bo);
        }
    }
    // A copy would hand the same driver data back twice.
    RealBrush(const RealBrush&) = delete;
    RealBrush& operator=(const RealBrush&) = delete;
    bool ok() const { return bo.iSolidColor != kNoSolidColor || bo.pvRbrush; }
};

// A true-colour source drawn onto a palette surface: a copy of it in the
// destination's palette (nearest colours), as the driver has no translation
// for that direction.
struct PaletteSource {
    Target target;
    std::unique_ptr<Bitmap> copy;

    // Other combinations pass straight through with `target` unchanged. When a copy is made,
    // `target` points into it, so this object must live as long as the target is used.
    PaletteSource(const Target& src, const PixelFormat& dst) : target(src) {
        if (src.format->bmf <= BMF_8BPP || dst.bmf > BMF_8BPP) return;
        const SIZEL size = src.so->sizlBitmap;
        // The copy covers the whole source surface, not just the wanted area, so source
        // coordinates stay valid for it.
        copy.reset(NewEngineBitmap(size.cx, size.cy, dst.bmf, dst));
        if (!copy) return;
        copy->so.dhpdev = src.so->dhpdev;
        for (LONG y = 0; y < size.cy; ++y) {
            BYTE* row = copy->bits.data() + static_cast<size_t>(y) * copy->so.lDelta;
            for (LONG x = 0; x < size.cx; ++x) {
                // Each pixel goes from the source layout to a colour, then to the destination's
                // palette index.
                const ULONG index = DeviceColor(dst, ColorOf(*src.format, ReadPixel(*src.so, x, y)));
                // At 4 bits per pixel two pixels share a byte: x = 5 goes to the low nibble of
                // byte 2. The OR relies on the row starting at zero.
                if (dst.bmf == BMF_8BPP) row[x] = static_cast<BYTE>(index);
                else row[x >> 1] = static_cast<BYTE>(row[x >> 1] | (index << (4 - 4 * (x & 1))));
            }
        }
        target.so = &copy->so;
        target.format = &copy->format;
    }
};

// The operation sits in bits 16 to 23: SRCCOPY, 0x00CC0020, gives 0xCC.
BYTE Rop3Of(DWORD rop) { return static_cast<BYTE>(rop >> 16); }
// In a ROP3 byte, results that differ only in the source bit lie two places apart, so the code
// matters to the source if such a pair differs. For 0xCC, 0x33 ^ 0xCC = 0xFF, and masking leaves
// 0x33: true. For PATCOPY's 0xF0, 0x3C ^ 0xF0 = 0xCC, and masking leaves 0: false.
bool UsesSource(BYTE rop) { return ((rop >> 2) ^ rop) & 0x33; }
// The same test for the pattern bit, whose pairs lie four places apart: 0xF0 leaves 0x0F, so true;
// 0xCC leaves 0, so false.
bool UsesPattern(BYTE rop) { return ((rop >> 4) ^ rop) & 0x0F; }

// The common end of PatBlt, BitBlt and MaskBlt. Rectangles and points arrive in surface
// coordinates; `fore` applies where the mask is set and `back` where it is clear.
BOOL Blt(const Target& dst, const Target* src, SURFOBJ* mask, const RECTL& rect, POINTL srcPt,
         POINTL maskPt, BYTE fore, BYTE back) {
    auto bitBlt = EntryAs<PFN_DrvBitBlt>(INDEX_DrvBitBlt);
    if (!bitBlt) return FALSE;
    Clip clip(*dst.dc, *dst.so, rect);
    // Nothing visible is a success, and it is settled before a brush is realised.
    if (clip.empty) return TRUE;
    const bool pattern = UsesPattern(fore) || UsesPattern(back);
    // A hollow brush paints nothing, so an operation that needs the pattern ends here as a
    // success. Operations without a pattern ignore the brush.
    if (pattern && dst.dc->brush && dst.dc->brush->hollow) return TRUE;
    RealBrush brush(dst);
    if (pattern && !brush.ok()) return FALSE;
    // Declared outside the block below because the driver call still points into both objects.
    std::unique_ptr<PaletteSource> source;
    std::unique_ptr<Xlate> xlate;
    if (src) {
        source = std::make_unique<PaletteSource>(*src, *dst.format);
        // From here on the source may be the palette copy, so the translation must be built from
        // its format, not the caller's.
        src = &source->target;
        xlate = std::make_unique<Xlate>(*src->format, *dst.format, dst.dc->text, dst.dc->bk);
    }
    RECTL target = rect;
    // The foreground code fills the low byte and the background code the high one: 0xCC and 0xAA
    // make 0xAACC.
    return bitBlt(dst.so, src ? src->so : nullptr, mask, &clip.co, xlate ? &xlate->xo : nullptr, &target,
                  src ? &srcPt : nullptr, mask ? &maskPt : nullptr, pattern ? &brush.bo : nullptr,
                  &brush.origin, static_cast<ROP4>(fore | (back << 8)));
}

}  // namespace

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
    Target t;
    if (!TargetOf(hdc, &t)) return FALSE;
    const BYTE rop3 = Rop3Of(rop);
    // There is no source DC here, so operations that read one are refused.
    if (UsesSource(rop3)) return FALSE;
    const POINT o = Origin(t.dc);
    return Blt(t, nullptr, nullptr, Normalised(x + o.x, y + o.y, w, h), {}, {}, rop3, rop3);
}

BOOL BitBlt(HDC hdcDest, int x, int y, int w, int h, HDC hdcSrc, int xSrc, int ySrc, DWORD rop) {
    const BYTE rop3 = Rop3Of(rop);
    // Decided before hdcSrc is looked at, so a source DC is not needed for fills. Negative sizes
    // are accepted on this path and refused below.
    if (!UsesSource(rop3)) return PatBlt(hdcDest, x, y, w, h, rop);
    Target dst, src;
    if (!TargetOf(hdcDest, &dst) || !TargetOf(hdcSrc, &src) || w < 0 || h < 0) return FALSE;
    const POINT o = Origin(dst.dc), so = Origin(src.dc);
    x += o.x, y += o.y, xSrc += so.x, ySrc += so.y;
    return Blt(dst, &src, nullptr, RECTL{x, y, x + w, y + h}, POINTL{xSrc, ySrc}, {}, rop3, rop3);
}

BOOL MaskBlt(HDC hdcDest, int x, int y, int w, int h, HDC hdcSrc, int xSrc, int ySrc, HBITMAP hbmMask,
             int xMask, int yMask, DWORD rop4) {
    // An operation of 0xAACC0020 gives fore 0xCC (copy the source) and back 0xAA (keep the
    // destination).
    const BYTE fore = static_cast<BYTE>(rop4 >> 16), back = static_cast<BYTE>(rop4 >> 24);
    Target dst, src;
    Bitmap* mask = AsBitmap(hbmMask);
    if (!TargetOf(hdcDest, &dst) || w < 0 || h < 0) return FALSE;
    // The source DC is checked only if one of the two operations reads it.
    const bool needSource = UsesSource(fore) || UsesSource(back);
    if (needSource && !TargetOf(hdcSrc, &src)) return FALSE;
    if (mask && mask->so.iBitmapFormat != BMF_1BPP) return FALSE;
    // Without a source, Origin gets null and answers (0,0), leaving xSrc and ySrc as they were.
    const POINT o = Origin(dst.dc), so = Origin(needSource ? src.dc : nullptr);
    x += o.x, y += o.y, xSrc += so.x, ySrc += so.y;
    return Blt(dst, needSource ? &src : nullptr, mask ? &mask->so : nullptr, RECTL{x, y, x + w, y + h},
               POINTL{xSrc, ySrc}, POINTL{xMask, yMask}, fore, mask ? back : fore);  // no mask: foreground only
}

BOOL StretchBlt(HDC hdcDest, int x, int y, int w, int h, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop) {
    // Equal sizes need no scaling and take the plain copy, which also works without DrvAnyBlt.
    if (w == wSrc && h == hSrc) return BitBlt(hdcDest, x, y, w, h, hdcSrc, xSrc, ySrc, rop);
    Target dst, from;
    auto anyBlt = EntryAs<PFN_DrvAnyBlt>(INDEX_DrvAnyBlt);
    // Mirroring (negative sizes) is not offered.
    if (!TargetOf(hdcDest, &dst) || !TargetOf(hdcSrc, &from) || !anyBlt || w <= 0 || h <= 0 || wSrc <= 0 ||
        hSrc <= 0)
        return FALSE;
    PaletteSource source(from, *dst.format);
    const Target& src = source.target;
    const BYTE rop3 = Rop3Of(rop);
    // The original source DC gives the origin; it holds for a palette copy too, as that copy has
    // the same size and layout of coordinates.
    const POINT o = Origin(dst.dc), so = Origin(from.dc);
    RECTL d{x + o.x, y + o.y, x + o.x + w, y + o.y + h};
    RECTL s{xSrc + so.x, ySrc + so.y, xSrc + so.x + wSrc, ySrc + so.y + hSrc};
    Clip clip(*dst.dc, *dst.so, d);
    if (clip.empty) return TRUE;
    RealBrush brush(dst);
    Xlate xlate(*src.format, *dst.format, dst.dc->text, dst.dc->bk);
    return anyBlt(dst.so, src.so, nullptr, &clip.co, &xlate.xo, &d, &s, nullptr,
                  UsesPattern(rop3) ? &brush.bo : nullptr, &brush.origin, static_cast<ROP4>(rop3 | (rop3 << 8)));
}

BOOL TransparentImage(HDC hdcDest, int x, int y, int w, int h, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                      int hSrc, COLORREF transparent) {
    Target dst, from;
    auto transparentBlt = EntryAs<PFN_DrvTransparentBlt>(INDEX_DrvTransparentBlt);
    if (!TargetOf(hdcDest, &dst) || !TargetOf(hdcSrc, &from) || !transparentBlt || w == 0 || h == 0 ||
        wSrc <= 0 || hSrc <= 0)
        return FALSE;
    const POINT o = Origin(dst.dc), so = Origin(from.dc);
    xSrc += so.x, ySrc += so.y;
    const SIZEL size = from.so->sizlBitmap;
    // The source area must lie wholly inside its surface, since the turning loop below reads
    // pixels without a check of its own.
    if (xSrc < 0 || ySrc < 0 || xSrc + wSrc > size.cx || ySrc + hSrc > size.cy) return FALSE;
    // A mirrored picture is drawn from a turned-over copy of the source
    // area, so the driver only ever sees a plain stretch.
    std::unique_ptr<Bitmap> turned;
    Target src = from;
    if (w < 0 || h < 0) {
        turned.reset(NewEngineBitmap(wSrc, hSrc, from.so->iBitmapFormat, *from.format));
        if (!turned) return FALSE;
        turned->so.dhpdev = from.so->dhpdev;
        // With w negative and wSrc = 4, column 0 is read from xSrc + 3 and column 3 from xSrc.
        // Rows turn the same way when h is negative.
        for (int ty = 0; ty < hSrc; ++ty)
            for (int tx = 0; tx < wSrc; ++tx)
                WritePixel(turned->so, tx, ty,
                           ReadPixel(*from.so, xSrc + (w < 0 ? wSrc - 1 - tx : tx), ySrc + (h < 0 ? hSrc - 1 - ty : ty)));
        src.so = &turned->so;
        src.format = &turned->format;
        // The turned copy holds just the source area, so the area now starts at its corner.
        xSrc = ySrc = 0;
    }
    // Comes after the turning, so a mirrored true-colour picture bound for a palette surface is
    // converted from the turned copy. `turned` must outlive this object, which may point at it.
    PaletteSource source(src, *dst.format);
    const Target& s2 = source.target;
    RECTL d = Normalised(x + o.x, y + o.y, w, h), s{xSrc, ySrc, xSrc + wSrc, ySrc + hSrc};
    Clip clip(*dst.dc, *dst.so, d);
    if (clip.empty) return TRUE;
    Xlate xlate(*s2.format, *dst.format, dst.dc->text, dst.dc->bk);
    // The key is compared with source pixels already in the destination's layout.
    return transparentBlt(dst.so, s2.so, &clip.co, &xlate.xo, &d, &s, DeviceColor(*dst.format, transparent));
}

// Both rectangles go to the driver without their sizes being compared, so scaling is left to it.
BOOL AlphaBlend(HDC hdcDest, int x, int y, int w, int h, HDC hdcSrc, int xSrc, int ySrc, int wSrc, int hSrc,
                BLENDFUNCTION blend) {
    Target dst, src;
    auto alphaBlend = EntryAs<PFN_DrvAlphaBlend>(INDEX_DrvAlphaBlend);
    if (!TargetOf(hdcDest, &dst) || !TargetOf(hdcSrc, &src) || !alphaBlend || w < 0 || h < 0) return FALSE;
    const POINT o = Origin(dst.dc), so = Origin(src.dc);
    RECTL d{x + o.x, y + o.y, x + o.x + w, y + o.y + h};
    RECTL s{xSrc + so.x, ySrc + so.y, xSrc + so.x + wSrc, ySrc + so.y + hSrc};
    Clip clip(*dst.dc, *dst.so, d);
    if (clip.empty) return TRUE;
    Xlate xlate(*src.format, *dst.format, dst.dc->text, dst.dc->bk);
    BLENDOBJ blendObj{blend};
    return alphaBlend(dst.so, src.so, &clip.co, &xlate.xo, &d, &s, &blendObj, nullptr);
}

BOOL GradientFill(HDC hdc, TRIVERTEX* vertices, ULONG nVertex, PVOID mesh, ULONG nMesh, ULONG mode) {
    Target t;
    auto gradient = EntryAs<PFN_DrvGradientFill>(INDEX_DrvGradientFill);
    if (!TargetOf(hdc, &t) || !gradient) return FALSE;
    // The extent is the whole surface, so a DC without a clip gets a trivial one. Vertices and
    // mesh are passed on unread.
    RECTL whole{0, 0, t.so->sizlBitmap.cx, t.so->sizlBitmap.cy};
    Clip clip(*t.dc, *t.so, whole);
    POINTL dither{0, 0};
    return gradient(t.so, &clip.co, nullptr, vertices, nVertex, mesh, nMesh, &whole, &dither, mode);
}

// The position is kept in logical coordinates; LineTo adds the window's origin when it draws.
// `old` may be null.
BOOL MoveToEx(HDC hdc, int x, int y, POINT* old) {
    Dc* dc = AsDc(hdc);
    if (!dc) return FALSE;
    if (old) *old = dc->pos;
    dc->pos = POINT{x, y};
    return TRUE;
}

namespace {

// The pixels a one-pixel line from `from` to `to` draws, end point excluded:
// Bresenham's walk, as the class library's line drawer steps.
std::vector<POINT> LinePixels(POINT from, POINT to) {
    // From (0,0) to (3,1) this gives (0,0), (1,0) and (2,1). Equal points give no pixels.
    std::vector<POINT> pixels;
    const int dx = std::abs(to.x - from.x), dy = std::abs(to.y - from.y);
    const int sx = to.x >= from.x ? 1 : -1, sy = to.y >= from.y ? 1 : -1;
    int x = from.x, y = from.y, err = dx - dy;
    while (x != to.x || y != to.y) {
        pixels.push_back(POINT{x, y});
        // Both tests use the error as it was before the step, so one step can move diagonally.
        const int e2 = 2 * err;
        if (e2 > -dy) err -= dy, x += sx;
        if (e2 < dx) err += dx, y += sy;
    }
    return pixels;
}

}  // namespace

BOOL LineTo(HDC hdc, int x, int y) {
    Target t;
    auto lineTo = EntryAs<PFN_DrvLineTo>(INDEX_DrvLineTo);
    if (!TargetOf(hdc, &t) || !lineTo) return FALSE;
    const POINT from = t.dc->pos;
    // The position moves before the pen is looked at, so a null pen still moves it.
    t.dc->pos = POINT{x, y};
    const Pen* pen = t.dc->pen;
    if (pen && pen->style == PS_NULL) return TRUE;
    const COLORREF color = pen ? pen->color : kStockPenColor;
    // Wide pens stamp a square, reaching right and down from each path pixel: width 3 at x = 10
    // covers 10 to 12. The points stay logical because FillRun goes through PatBlt, which adds the
    // origin. The DC's rop2 is not used here.
    if (pen && pen->width > 1) {
        BOOL ok = TRUE;
        for (const POINT& p : LinePixels(from, POINT{x, y}))
            for (int row = 0; row < pen->width; ++row) ok = FillRun(hdc, p.x, p.x + pen->width, p.y + row, &color) && ok;
        return ok;
    }
    const POINT o = Origin(t.dc);
    const POINT a{from.x + o.x, from.y + o.y}, b{x + o.x, y + o.y};
    BRUSHOBJ bo{DeviceColor(*t.format, color), nullptr};
    // Right and bottom are exclusive, hence the + 1: a level line from (2,5) to (8,5) gets
    // {2,5,9,6} instead of a rectangle without height.
    RECTL bounds{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
    Clip clip(*t.dc, *t.so, bounds);
    if (clip.empty) return TRUE;
    // The same rop2 serves as foreground and background mix: 0x0D becomes 0x0D0D.
    const ULONG mix = static_cast<ULONG>(t.dc->rop2 | (t.dc->rop2 << 8));
    return lineTo(t.so, &clip.co, &bo, a.x, a.y, b.x, b.y, &bounds, mix);
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    Dc* dc = AsDc(hdc);
    if (!dc || right <= left || bottom <= top) return FALSE;
    // A DC without a pen still gets an outline, as LineTo then draws in black.
    const bool outline = !(dc->pen && dc->pen->style == PS_NULL);
    const int inset = outline ? 1 : 0;
    BOOL ok = TRUE;
    const bool fill = !(dc->brush && dc->brush->hollow);
    // The fill keeps clear of the outline: a width of 10 leaves 8 pixels inside, and a width of 2
    // is all outline and skips the fill.
    if (fill && right - left > 2 * inset && bottom - top > 2 * inset)
        ok = PatBlt(hdc, left + inset, top + inset, right - left - 2 * inset, bottom - top - 2 * inset, PATCOPY);
    if (!outline) return ok;
    // Four edges, each without its end point: the corners are drawn once.
    const POINT saved = dc->pos;
    const POINT corners[5] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}, {left, top}};
    MoveToEx(hdc, corners[0].x, corners[0].y, nullptr);
    // Each edge starts where the last one ended. LineTo stands before `&& ok`, so the remaining
    // edges are drawn even after one fails.
    for (int i = 1; i < 5; ++i) ok = LineTo(hdc, corners[i].x, corners[i].y) && ok;
    dc->pos = saved;
    return ok;
}
