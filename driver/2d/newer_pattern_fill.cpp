// Pattern fill of the newer engine: the realised 8x8 brush under a ROP3
// without source. At 8 and 16 bpp the engine reads the pool pattern from
// video memory; at 32 bpp the routine loads it, aligned to the brush origin,
// into the 64 colour-pattern registers.
#include "driver/2d/newer_brush.h"
#include "driver/2d/newer_engine.h"
#include "driver/2d/newer_routines.h"
#include "driver/core/debug_zones.h"
#include "driver/core/device_objects.h"
#include "driver/core/tamber.h"
#include "platform/gpe/gpe_surf.h"

namespace newer2d {

using namespace r2d;

template <class Build>
SCODE vPatFill(GPEBltParms* parms) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"vPatFill"));
    constexpr bool direct = IsDirect<Build>;
    GPESurf* dst = parms->pDst;
    const LONG bx = parms->pptlBrush ? parms->pptlBrush->x : 0;
    // The engine cannot start an 8-bpp pattern at a column other than the
    // brush's own.
    const bool emulate = dst->BytesPerPixel() == 1 && bx != 0;
    if (!direct && emulate) {
        FirstDevice->EmulatedBltWrapper(parms);
        return 0;
    }
    if (direct) WaitIdle();

    const RECTL& rect = *parms->prclDst;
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

    const EngineBrush brush = PatternBrush(parms);
    if (brush.inRegisters) {
        command |= command::PATTERN_REGISTERS;
        WriteColorPattern(build, brush);
    }
    build.Write(R2dDstBase, dst->OffsetInVideoMemory() >> 3);
    build.Write(R2dPitch, (EnginePitch(dst) & 0xFFF8) << 13);
    const RECTL r = EngineRect(dst, rect);
    build.Write(R2dPatternAddr, brush.patternAddr);
    build.Write(R2dDstPos, Position(r.left, r.top));
    build.Write(R2dDimension, Dimension(r));
    build.Write(R2dCommand, command);
    build.Close();
    return 0;
}

template SCODE vPatFill<DirectBuild>(GPEBltParms*);
template SCODE vPatFill<CommandRunBuild>(GPEBltParms*);

}  // namespace newer2d
