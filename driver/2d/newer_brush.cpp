#include "driver/2d/newer_brush.h"

#include "driver/2d/pattern_pool.h"
#include "platform/gpe/gpe_surf.h"

namespace newer2d {
namespace {

using namespace r2d;

LONG Low3(LONG v) { return static_cast<LONG>(static_cast<DWORD>(v) & 7); }

// The pattern as the registers take it: word r * 8 + c is the brush pixel at
// column c, row r of the aligned 8x8 grid of the destination.
void RegisterPattern(const PatPoolEntry* entry, LONG bx, LONG by, DWORD words[64]) {
    const auto* pixels = static_cast<const DWORD*>(entry->surface->Buffer());
    const LONG px = Low3(bx), py = Low3(by);
    for (LONG r = 0; r < 8; ++r)
        for (LONG c = 0; c < 8; ++c) words[r * 8 + c] = pixels[((c + 8 - px) & 7) + ((r + 8 - py) & 7) * 8];
}

DWORD PatternAddr(DWORD base, LONG ox, LONG oy) {
    return pattern::BASE.Put(base >> 3) | pattern::Y_OFFSET.Put(static_cast<DWORD>(oy)) |
           pattern::X_OFFSET.Put(static_cast<DWORD>(ox));
}

}  // namespace

EngineBrush PatternBrush(GPEBltParms* parms) {
    const GPESurf* dst = parms->pDst;
    const LONG bx = parms->pptlBrush ? parms->pptlBrush->x : 0;
    const LONG by = parms->pptlBrush ? parms->pptlBrush->y : 0;
    const RECTL& rect = *parms->prclDst;
    const bool rotated = HardwareRotationOn();
    EngineBrush brush{};
    brush.inRegisters = dst->BytesPerPixel() == 4;
    if (brush.inRegisters) {
        RegisterPattern(RealizedPattern, bx, by, brush.words);
        // Every build turns the register pattern for every turned screen, so
        // that a chip draws the same brush whichever build it runs.
        if (rotated) RotatePatternDwords(dst->ScreenWidth(), dst->ScreenHeight(), RotationCode(), brush.words);
        const RECTL r = EngineRect(dst, rect);
        brush.patternAddr = PatternAddr(0, Low3(r.left), Low3(r.top));
        return brush;
    }
    LONG ox = Low3(rect.left - bx), oy = Low3(rect.top - by);
    if (rotated) {
        RotatePattern(RotationCode(), parms, RealizedPattern);
        DWORD x = 0, y = 0;
        RotatePatternOrigin(RotationCode(), rect, bx, by, &x, &y);
        ox = static_cast<LONG>(x);
        oy = static_cast<LONG>(y);
    }
    brush.patternAddr = PatternAddr(RealizedPattern->surface->OffsetInVideoMemory(), ox, oy);
    return brush;
}

DWORD SolidPoolPatternAddr() { return PatternAddr(RealizedPattern->surface->OffsetInVideoMemory(), 0, 0); }

}  // namespace newer2d
