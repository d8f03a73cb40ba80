// The emulated blit's row routines: the ROPs the graphics subsystem sends
// most, drawn a row at a time. Everything that differs between blits (the
// routine, the clip, the direction, the pixel readers and writers) is settled
// once before the loops. Whatever they do not cover, or could draw differently
// from the general path, is left to it.
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/gpe/emulated_blt_paths.h"
#include "platform/gpe/gpe.h"
#include "platform/gpe/pixel.h"

namespace gpe_emulated {
namespace {

using gpe_pixel::Read;
using gpe_pixel::Write;

// Pixels of 8 to 32 bits are whole bytes and a ROP is bitwise, so a ROP
// applied to the bytes of a row, a word at a time, gives what it gives pixel
// by pixel. Each operation takes (pattern, source, destination).
struct NotDst { template <class T> T operator()(T, T, T d) const { return ~d; } };
struct PatXorDst { template <class T> T operator()(T p, T, T d) const { return p ^ d; } };
struct PatAndDst { template <class T> T operator()(T p, T, T d) const { return p & d; } };
struct PatOrDst { template <class T> T operator()(T p, T, T d) const { return p | d; } };
struct NotPatAndDst { template <class T> T operator()(T p, T, T d) const { return ~p & d; } };
struct SrcOrDst { template <class T> T operator()(T, T s, T d) const { return s | d; } };
struct SrcAndDst { template <class T> T operator()(T, T s, T d) const { return s & d; } };
struct SrcXorDst { template <class T> T operator()(T, T s, T d) const { return s ^ d; } };
struct SrcAndNotDst { template <class T> T operator()(T, T s, T d) const { return s & ~d; } };
struct NotSrc { template <class T> T operator()(T, T s, T) const { return ~s; } };
struct NotSrcOrDst { template <class T> T operator()(T, T s, T d) const { return ~s | d; } };

// d[0..n) = op(p, s, d) over bytes; p and s are read only when the operation
// takes them (otherwise they may be null).
using RowFn = void (*)(BYTE* d, const BYTE* p, const BYTE* s, size_t n);

template <class Op, bool kPat, bool kSrc>
void RowOp(BYTE* __restrict d, const BYTE* __restrict p, const BYTE* __restrict s, size_t n) {
    const Op op;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t dv, pv = 0, sv = 0;
        std::memcpy(&dv, d + i, 8);
        if constexpr (kPat) std::memcpy(&pv, p + i, 8);
        if constexpr (kSrc) std::memcpy(&sv, s + i, 8);
        dv = op(pv, sv, dv);
        std::memcpy(d + i, &dv, 8);
    }
    for (; i < n; ++i) {
        const uint64_t pv = kPat ? p[i] : 0, sv = kSrc ? s[i] : 0;
        d[i] = static_cast<BYTE>(op(pv, sv, uint64_t{d[i]}));
    }
}

void CopyPattern(BYTE* d, const BYTE* p, const BYTE*, size_t n) { std::memcpy(d, p, n); }
void CopySource(BYTE* d, const BYTE*, const BYTE* s, size_t n) { std::memcpy(d, s, n); }

struct RopRow {
    BYTE rop;
    RowFn row;
};

constexpr RopRow kRopRows[] = {
    {0xF0, CopyPattern},                            // PATCOPY
    {0x5A, RowOp<PatXorDst, true, false>},          // PATINVERT
    {0x55, RowOp<NotDst, false, false>},            // DSTINVERT
    {0xA0, RowOp<PatAndDst, true, false>},
    {0xFA, RowOp<PatOrDst, true, false>},
    {0x0A, RowOp<NotPatAndDst, true, false>},
    {0xCC, CopySource},                             // SRCCOPY
    {0xEE, RowOp<SrcOrDst, false, true>},           // SRCPAINT
    {0x88, RowOp<SrcAndDst, false, true>},          // SRCAND
    {0x66, RowOp<SrcXorDst, false, true>},          // SRCINVERT
    {0x44, RowOp<SrcAndNotDst, false, true>},       // SRCERASE
    {0x33, RowOp<NotSrc, false, true>},             // NOTSRCCOPY
    {0xBB, RowOp<NotSrcOrDst, false, true>},        // MERGEPAINT
};

RowFn FindRopRow(BYTE rop) {
    for (const RopRow& r : kRopRows)
        if (r.rop == rop) return r.row;
    return nullptr;
}

// Copies the source pixels whose mask bit equals `copyWhere`; the others keep
// the destination (MaskBlt's 0xAACC and 0xCCAA).
using MaskedFn = void (*)(BYTE* d, const BYTE* s, const BYTE* mask, LONG mx, LONG n, unsigned copyWhere);

template <class T>
T Select(T s, T d, unsigned take) {
    const T m = static_cast<T>(T{0} - static_cast<T>(take));
    return static_cast<T>((s & m) | (d & static_cast<T>(~m)));
}

// Pixels are chosen without a branch (3-byte pixels byte by byte), eight to a
// mask byte; mask bytes that copy or keep all eight are done at once.
// For each mask byte, eight pixels of kBytes bytes: all ones where the bit
// (leftmost pixel in bit 7) is set.
template <int kBytes>
struct PixelMasks {
    BYTE bytes[256][8 * kBytes];
};

template <int kBytes>
constexpr PixelMasks<kBytes> MakePixelMasks() {
    PixelMasks<kBytes> t{};
    for (int b = 0; b < 256; ++b)
        for (int k = 0; k < 8; ++k)
            for (int i = 0; i < kBytes; ++i) t.bytes[b][k * kBytes + i] = ((b >> (7 - k)) & 1) ? 0xFF : 0x00;
    return t;
}

template <int kBytes>
constexpr PixelMasks<kBytes> kPixelMasks = MakePixelMasks<kBytes>();

template <int kBytes>
void MaskedCopy(BYTE* __restrict d, const BYTE* __restrict s, const BYTE* __restrict mask, LONG mx, LONG n,
                unsigned copyWhere) {
    using T = std::conditional_t<kBytes == 4, uint32_t, std::conditional_t<kBytes == 2, uint16_t, uint8_t>>;
    constexpr int kUnit = kBytes == 3 ? 1 : kBytes;
    auto pixel = [&](LONG j, unsigned take) {
        for (int b = 0; b < kBytes; b += kUnit) {
            T sv, dv;
            std::memcpy(&sv, s + j * kBytes + b, sizeof sv);
            std::memcpy(&dv, d + j * kBytes + b, sizeof dv);
            dv = Select(sv, dv, take);
            std::memcpy(d + j * kBytes + b, &dv, sizeof dv);
        }
    };
    auto bitAt = [&](LONG j) { return static_cast<unsigned>(mask[(mx + j) >> 3] >> (7 - ((mx + j) & 7))) & 1; };
    LONG j = 0;
    for (; j < n && ((mx + j) & 7); ++j) pixel(j, bitAt(j) == copyWhere);
    for (; j + 8 <= n; j += 8) {
        const BYTE bits = mask[(mx + j) >> 3];
        const BYTE take = copyWhere ? bits : static_cast<BYTE>(~bits);
        if (take == 0x00) continue;
        BYTE* dd = d + j * kBytes;
        const BYTE* ss = s + j * kBytes;
        if (take == 0xFF) {
            std::memcpy(dd, ss, 8 * kBytes);
            continue;
        }
        // Eight pixels are kBytes words; the mask byte selects their bytes.
        const BYTE* select = kPixelMasks<kBytes>.bytes[take];
        for (int w = 0; w < kBytes; ++w) {
            uint64_t sv, dv, mv;
            std::memcpy(&sv, ss + 8 * w, 8);
            std::memcpy(&dv, dd + 8 * w, 8);
            std::memcpy(&mv, select + 8 * w, 8);
            dv = (sv & mv) | (dv & ~mv);
            std::memcpy(dd + 8 * w, &dv, 8);
        }
    }
    for (; j < n; ++j) pixel(j, bitAt(j) == copyWhere);
}

MaskedFn PickMasked(int bytes) {
    switch (bytes) {
        case 1: return MaskedCopy<1>;
        case 2: return MaskedCopy<2>;
        case 3: return MaskedCopy<3>;
        case 4: return MaskedCopy<4>;
        default: return nullptr;
    }
}

// Copies the source pixels that differ from the key. Pixels equal to it are
// written back unchanged, which lets the loop run without a branch.
using KeyedFn = void (*)(BYTE* d, const BYTE* s, LONG n, ULONG key);

template <class T>
void KeyedCopyWords(BYTE* __restrict d, const BYTE* __restrict s, LONG n, ULONG key) {
    const T k = static_cast<T>(key);
    for (LONG j = 0; j < n; ++j) {
        T sv, dv;
        std::memcpy(&sv, s + j * sizeof(T), sizeof(T));
        std::memcpy(&dv, d + j * sizeof(T), sizeof(T));
        dv = sv == k ? dv : sv;
        std::memcpy(d + j * sizeof(T), &dv, sizeof(T));
    }
}

void KeyedCopy24(BYTE* __restrict d, const BYTE* __restrict s, LONG n, ULONG key) {
    for (LONG j = 0; j < n; ++j) {
        const ULONG v = Read(s, j, 24);
        if (v != key) Write(d, j, 24, v);
    }
}

KeyedFn PickKeyed(int bpp) {
    switch (bpp) {
        case 8: return KeyedCopyWords<uint8_t>;
        case 16: return KeyedCopyWords<uint16_t>;
        case 24: return KeyedCopy24;
        case 32: return KeyedCopyWords<uint32_t>;
        default: return nullptr;
    }
}

// A source row of another depth or through the blit's translation, written in
// the destination's layout.
enum class Xlate { None, Lookup, Convert };
using ConvertFn = void (*)(BYTE* d, const BYTE* srcRow, LONG sx, LONG n, const GPEBltParms* p);

template <int kSrcBpp, int kDstBpp, Xlate kXlate>
void ConvertRow(BYTE* d, const BYTE* srcRow, LONG sx, LONG n, const GPEBltParms* p) {
    const ULONG* lookup = p->pLookup;
    ColorConverter* converter = p->pColorConverter;
    const auto convert = p->pConvert;
    for (LONG j = 0; j < n; ++j) {
        ULONG v = Read(srcRow, sx + j, kSrcBpp);
        if constexpr (kXlate == Xlate::Lookup) v = lookup[v];
        if constexpr (kXlate == Xlate::Convert) v = (converter->*convert)(v);
        Write(d, j, kDstBpp, v);
    }
}

template <int kSrcBpp, Xlate kXlate>
ConvertFn PickConvertTo(int dstBpp) {
    switch (dstBpp) {
        case 8: return ConvertRow<kSrcBpp, 8, kXlate>;
        case 16: return ConvertRow<kSrcBpp, 16, kXlate>;
        case 24: return ConvertRow<kSrcBpp, 24, kXlate>;
        case 32: return ConvertRow<kSrcBpp, 32, kXlate>;
        default: return nullptr;
    }
}

template <Xlate kXlate>
ConvertFn PickConvert(int srcBpp, int dstBpp) {
    switch (srcBpp) {
        case 1: return PickConvertTo<1, kXlate>(dstBpp);
        case 8: return PickConvertTo<8, kXlate>(dstBpp);
        default: break;
    }
    // A lookup table has an entry per index of a palette source only.
    if constexpr (kXlate == Xlate::Lookup) return nullptr;
    switch (srcBpp) {
        case 16: return PickConvertTo<16, kXlate>(dstBpp);
        case 24: return PickConvertTo<24, kXlate>(dstBpp);
        case 32: return PickConvertTo<32, kXlate>(dstBpp);
        default: return nullptr;
    }
}

// The pattern of each destination row, laid out from the blit's left edge in
// the destination's format. A brush's rows are expanded once and kept while
// they fit in a modest cache; a solid colour is one row.
class PatternRows {
public:
    PatternRows(const GPEBltParms* p, const RECTL& area) : m_bytesPerPixel(p->pDst->BytesPerPixel()) {
        const LONG n = area.right - area.left;
        m_rowBytes = static_cast<size_t>(n) * m_bytesPerPixel;
        if (p->solidColor != kNoSolidColor) {
            m_rows = std::make_unique<BYTE[]>(m_rowBytes);
            for (LONG j = 0; j < n; ++j) Write(m_rows.get(), j, p->pDst->Bpp(), p->solidColor);
            return;
        }
        m_brush = p->pBrush;
        const POINTL org = p->pptlBrush ? *p->pptlBrush : POINTL{0, 0};
        m_orgY = org.y;
        m_phase = Wrap(area.left - org.x, m_brush->Width());
        m_n = n;
        constexpr size_t kCacheBytes = 256 * 1024;
        const LONG wanted = std::min(m_brush->Height(), area.bottom - area.top);
        m_slots = std::max<LONG>(1, std::min<LONG>(wanted, static_cast<LONG>(kCacheBytes / std::max<size_t>(m_rowBytes, 1))));
        m_rows = std::make_unique<BYTE[]>(m_rowBytes * m_slots);
        m_tags = std::make_unique<LONG[]>(m_slots);
        std::fill(m_tags.get(), m_tags.get() + m_slots, -1);
    }

    const BYTE* Row(LONG y) {
        if (!m_brush) return m_rows.get();
        const LONG py = Wrap(y - m_orgY, m_brush->Height());
        const LONG slot = py % m_slots;
        BYTE* row = m_rows.get() + static_cast<size_t>(slot) * m_rowBytes;
        if (m_tags[slot] != py) {
            Expand(row, m_brush->GetPtr(0, py));
            m_tags[slot] = py;
        }
        return row;
    }

private:
    // Pixel j of the row is brush pixel (phase + j) mod width.
    void Expand(BYTE* out, const BYTE* brushRow) const {
        const LONG width = m_brush->Width();
        LONG j = 0, from = m_phase;
        while (j < m_n) {
            const LONG run = std::min(width - from, m_n - j);
            std::memcpy(out + static_cast<size_t>(j) * m_bytesPerPixel,
                        brushRow + static_cast<size_t>(from) * m_bytesPerPixel,
                        static_cast<size_t>(run) * m_bytesPerPixel);
            j += run;
            from = 0;
        }
    }

    size_t m_bytesPerPixel;
    size_t m_rowBytes = 0;
    const GPESurf* m_brush = nullptr;
    LONG m_orgY = 0, m_phase = 0, m_n = 0, m_slots = 1;
    std::unique_ptr<BYTE[]> m_rows;
    std::unique_ptr<LONG[]> m_tags;
};

// The bytes a rectangle of a surface spans, first to last row whichever way
// the stride runs.
struct ByteSpan {
    uintptr_t lo, hi;
};

ByteSpan SpanOf(const GPESurf* s, const RECTL& r) {
    const auto first = reinterpret_cast<uintptr_t>(s->GetPtr(r.left, r.top));
    const auto last = reinterpret_cast<uintptr_t>(s->GetPtr(r.left, r.bottom - 1));
    const uintptr_t rowEnd =
        reinterpret_cast<uintptr_t>(s->GetPtr(r.right - 1, r.top)) + std::max(1, s->BytesPerPixel()) - first;
    return ByteSpan{std::min(first, last), std::max(first, last) + rowEnd};
}

bool Meet(ByteSpan a, ByteSpan b) { return a.lo < b.hi && b.lo < a.hi; }

RECTL Shifted(const RECTL& r, LONG dx, LONG dy) {
    return RECTL{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// The part of `area` whose pixels map inside a surface of `bounds` at offset
// (dx, dy); computed wide so that far-off rectangles cannot overflow.
RECTL ClipToMapped(const RECTL& area, const RECTL& bounds, LONGLONG dx, LONGLONG dy) {
    auto clamp = [](LONGLONG v) {
        return static_cast<LONG>(std::clamp<LONGLONG>(v, INT32_MIN, INT32_MAX));
    };
    return Intersect(area, RECTL{clamp(bounds.left - dx), clamp(bounds.top - dy), clamp(bounds.right - dx),
                                 clamp(bounds.bottom - dy)});
}

enum class Kind { Rop, Masked, Keyed };

}  // namespace

bool RowBlt(GPEBltParms* p) {
    if (!p->prclDst || !Drawable(p->pDst)) return false;
    if (p->bltFlags & (BLT_STRETCH | BLT_ALPHABLEND)) return false;
    GPESurf* dst = p->pDst;
    const int dbpp = dst->Bpp();
    if (dbpp < 8) return false;
    const BYTE fore = ForegroundRop(p), back = BackgroundRop(p);

    // The routine.
    Kind kind = Kind::Rop;
    RowFn ropRow = nullptr;
    unsigned copyWhere = 0;
    bool useSrc = true, usePat = false;
    if (fore == back) {
        useSrc = gpe_pixel::UsesSource(fore);
        usePat = gpe_pixel::UsesPattern(fore);
        if ((p->bltFlags & BLT_TRANSPARENT) && useSrc) {
            if (fore != 0xCC) return false;
            kind = Kind::Keyed;
        } else if (!(ropRow = FindRopRow(fore))) {
            return false;
        }
    } else {
        if (p->bltFlags & BLT_TRANSPARENT) return false;
        if (fore == 0xCC && back == 0xAA) copyWhere = 1;
        else if (fore == 0xAA && back == 0xCC) copyWhere = 0;
        else return false;
        kind = Kind::Masked;
        if (!Drawable(p->pMask) || p->pMask->Bpp() != 1) return false;
    }

    // The source's readers.
    const GPESurf* src = p->pSrc;
    bool direct = true;
    ConvertFn convert = nullptr;
    if (useSrc) {
        if (!Drawable(src) || !p->prclSrc) return false;
        const Xlate xlate = p->pLookup ? Xlate::Lookup
                            : (p->pConvert && p->pColorConverter) ? Xlate::Convert
                                                                  : Xlate::None;
        direct = xlate == Xlate::None && src->Bpp() == dbpp;
        if (!direct) {
            // A key is compared with the source as read; keep that to the general path.
            if (kind == Kind::Keyed) return false;
            convert = xlate == Xlate::Lookup    ? PickConvert<Xlate::Lookup>(src->Bpp(), dbpp)
                      : xlate == Xlate::Convert ? PickConvert<Xlate::Convert>(src->Bpp(), dbpp)
                                                : PickConvert<Xlate::None>(src->Bpp(), dbpp);
            if (!convert) return false;
        }
    }
    const bool solid = usePat && p->solidColor != kNoSolidColor;
    if (usePat && !solid) {
        const GPESurf* brush = p->pBrush;
        if (!Drawable(brush) || brush->Bpp() != dbpp || brush->Width() <= 0 || brush->Height() <= 0)
            return false;
    }

    // The clip: the destination, and whatever the source and mask cover of it.
    const RECTL dr = *p->prclDst;
    if (Empty(dr)) return false;
    RECTL area = Intersect(dr, Bounds(dst));
    LONG ox = 0, oy = 0;
    if (useSrc) {
        const LONGLONG dx = LONGLONG{p->prclSrc->left} - dr.left, dy = LONGLONG{p->prclSrc->top} - dr.top;
        area = ClipToMapped(area, Bounds(src), dx, dy);
        // Within the clip the offsets are less than the surfaces' sizes.
        if (!Empty(area)) {
            ox = static_cast<LONG>(dx);
            oy = static_cast<LONG>(dy);
        }
    }
    LONG mx = 0, my = 0;
    if (kind == Kind::Masked) {
        const LONGLONG dx = LONGLONG{p->prclMask ? p->prclMask->left : 0} - dr.left;
        const LONGLONG dy = LONGLONG{p->prclMask ? p->prclMask->top : 0} - dr.top;
        area = ClipToMapped(area, Bounds(p->pMask), dx, dy);
        if (!Empty(area)) {
            mx = static_cast<LONG>(area.left + dx);
            my = static_cast<LONG>(area.top + dy);
        }
    }
    if (Empty(area)) return true;

    // The direction. The general path reads each source pixel as it reaches
    // it; where a source in the same memory would be overwritten before it is
    // read, only the general path draws what the caller asked for.
    const ByteSpan dstSpan = SpanOf(dst, area);
    bool sameRows = false;
    if (useSrc) {
        const RECTL srcArea = Shifted(area, ox, oy);
        const bool sameSurface =
            src->Buffer() == dst->Buffer() && src->Stride() == dst->Stride() && src->Bpp() == dbpp;
        if (sameSurface) {
            if (!Empty(Intersect(srcArea, area))) {
                if ((oy > 0 && !p->yPositive) || (oy < 0 && p->yPositive)) return false;
                if (oy == 0 && ((ox > 0 && !p->xPositive) || (ox < 0 && p->xPositive))) return false;
                sameRows = oy == 0;
            }
        } else if (Meet(SpanOf(src, srcArea), dstSpan)) {
            return false;
        }
    }
    if (kind == Kind::Masked &&
        Meet(SpanOf(p->pMask, RECTL{mx, my, mx + (area.right - area.left), my + (area.bottom - area.top)}), dstSpan))
        return false;
    if (usePat && !solid && Meet(SpanOf(p->pBrush, Bounds(p->pBrush)), dstSpan)) return false;

    // The loops.
    const LONG rows = area.bottom - area.top, n = area.right - area.left;
    const size_t rowBytes = static_cast<size_t>(n) * dst->BytesPerPixel();
    const MaskedFn masked = kind == Kind::Masked ? PickMasked(dst->BytesPerPixel()) : nullptr;
    const KeyedFn keyed = kind == Kind::Keyed ? PickKeyed(dbpp) : nullptr;
    // A plain copy through a translation writes the destination row directly.
    const bool convertInPlace = convert && kind == Kind::Rop && fore == 0xCC && !sameRows;
    std::unique_ptr<BYTE[]> scratch;
    if (useSrc && (sameRows || (convert && !convertInPlace))) scratch = std::make_unique<BYTE[]>(rowBytes);
    std::unique_ptr<PatternRows> patterns;
    if (usePat) patterns = std::make_unique<PatternRows>(p, area);
    // Keys wider than the source never match; such a copy skips nothing.
    const ULONG key = p->solidColor;
    const bool keyCanMatch = (key & ~gpe_pixel::AllOnes(dbpp)) == 0;

    for (LONG i = 0; i < rows; ++i) {
        const LONG y = p->yPositive ? area.top + i : area.bottom - 1 - i;
        BYTE* d = dst->GetPtr(area.left, y);
        const BYTE* s = nullptr;
        if (useSrc) {
            const LONG sy = y + oy, sx = area.left + ox;
            if (convertInPlace) {
                convert(d, src->GetPtr(0, sy), sx, n, p);
                continue;
            }
            if (convert) {
                convert(scratch.get(), src->GetPtr(0, sy), sx, n, p);
                s = scratch.get();
            } else if (sameRows) {
                std::memcpy(scratch.get(), src->GetPtr(sx, sy), rowBytes);
                s = scratch.get();
            } else {
                s = src->GetPtr(sx, sy);
            }
        }
        switch (kind) {
            case Kind::Rop: ropRow(d, usePat ? patterns->Row(y) : nullptr, s, rowBytes); break;
            case Kind::Masked: masked(d, s, p->pMask->GetPtr(0, my + (y - area.top)), mx, n, copyWhere); break;
            case Kind::Keyed:
                if (keyCanMatch) keyed(d, s, n, key);
                else std::memcpy(d, s, rowBytes);
                break;
        }
    }
    return true;
}

}  // namespace gpe_emulated
