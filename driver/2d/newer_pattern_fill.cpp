// Pattern fill of the newer engine: the realised 8x8 brush under a ROP3
// without source. At 8 and 16 bpp the engine reads the pool pattern from
// video memory; at 32 bpp the routine loads it, aligned to the brush origin,
// into the 64 colour-pattern registers.
#include <type_traits>

#include "driver/2d/newer_engine.h"
#include "driver/2d/newer_routines.h"
#include "driver/2d/pattern_pool.h"
#include "driver/core/debug_zones.h"
#include "driver/core/device_objects.h"
#include "driver/core/tamber.h"
#include "platform/gpe/gpe_surf.h"

namespace newer2d {

using namespace r2d;

namespace {

LONG Low3(LONG v) { return static_cast<LONG>(static_cast<DWORD>(v) & 7); }

// The pattern as the registers take it: word r * 8 + c is the brush pixel at
// column c, row r of the aligned 8x8 grid of the destination.
void RegisterPattern(const PatPoolEntry* entry, LONG bx, LONG by, DWORD words[64]) {
    const auto* pixels = static_cast<const DWORD*>(entry->surface->Buffer());
    const LONG px = Low3(bx), py = Low3(by);
    for (LONG r = 0; r < 8; ++r)
        for (LONG c = 0; c < 8; ++c) words[r * 8 + c] = pixels[((c + 8 - px) & 7) + ((r + 8 - py) & 7) * 8];
}

}  // namespace

template <class Build>
SCODE vPatFill(GPEBltParms* parms) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"vPatFill"));
    constexpr bool direct = std::is_same_v<Build, DirectBuild>;
    GPESurf* dst = parms->pDst;
    const LONG bx = parms->pptlBrush ? parms->pptlBrush->x : 0;
    const LONG by = parms->pptlBrush ? parms->pptlBrush->y : 0;
    // The engine cannot start an 8-bpp pattern at a column other than the
    // brush's own.
    const bool emulate = dst->BytesPerPixel() == 1 && bx != 0;
    if (!direct && emulate) {
        FirstDevice->EmulatedBltWrapper(parms);
        return 0;
    }
    if (direct) WaitIdle();

    const PatPoolEntry* pattern = RealizedPattern;
    const RECTL& rect = *parms->prclDst;
    DWORD base = pattern->surface->OffsetInVideoMemory();
    LONG ox = Low3(rect.left - bx), oy = Low3(rect.top - by);
    DWORD command = RopBits(parms) | command::PATTERN_FILL;
    const DWORD mode = OperationMode(dst);

    Build build;
    if (!build.Open(PATTERN_FILL_RESERVE)) {
        FirstDevice->EmulatedBltWrapper(parms);
        return 0;
    }
    build.Write(R2dMode, mode);
    if (emulate) {
        build.Close();
        FirstDevice->EmulatedBltWrapper(parms);
        return 0;
    }

    const bool rotated = HardwareRotationOn();
    const bool registers = dst->BytesPerPixel() == 4;
    if (registers) {
        DWORD words[COLOR_PATTERN_WORDS];
        RegisterPattern(pattern, bx, by, words);
        // Every build turns the register pattern for every turned screen, so
        // that a chip draws the same brush whichever build it runs.
        if (rotated) RotatePatternDwords(dst->ScreenWidth(), dst->ScreenHeight(), RotationCode(), words);
        command |= command::PATTERN_REGISTERS;
        for (DWORD i = 0; i < COLOR_PATTERN_WORDS; ++i) build.Write(R2dColorPattern + 4 * i, words[i]);
        ox = Low3(rect.left);
        oy = Low3(rect.top);
        base = 0;
    } else if (rotated) {
        RotatePattern(RotationCode(), parms, RealizedPattern);
    }

    build.Write(R2dDstBase, dst->OffsetInVideoMemory() >> 3);
    build.Write(R2dPitch, (EnginePitch(dst) & 0xFFF8) << 13);
    const RECTL r = EngineRect(dst, rect);
    if (rotated) {
        if (registers) {
            ox = Low3(r.left);
            oy = Low3(r.top);
        } else {
            DWORD x = 0, y = 0;
            RotatePatternOrigin(RotationCode(), rect, bx, by, &x, &y);
            ox = static_cast<LONG>(x);
            oy = static_cast<LONG>(y);
        }
    }
    build.Write(R2dPatternAddr, (base >> 3) | static_cast<DWORD>(oy) << 29 | static_cast<DWORD>(ox) << 26);
    build.Write(R2dDstPos, Position(r.left, r.top));
    build.Write(R2dDimension, Dimension(r));
    build.Write(R2dCommand, command);
    build.Close();
    return 0;
}

template SCODE vPatFill<DirectBuild>(GPEBltParms*);
template SCODE vPatFill<CommandRunBuild>(GPEBltParms*);

}  // namespace newer2d
