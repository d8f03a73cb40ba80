// Screen-to-screen copy of the newer engine: a colour-register operation
// reading the source from video memory, optionally with a solid brush and a
// source colour key. Within one surface the copy runs away from the part it
// overwrites.
#include <type_traits>

#include "driver/2d/newer_engine.h"
#include "driver/2d/newer_routines.h"
#include "driver/agp/engine_io.h"
#include "driver/core/debug_zones.h"
#include "driver/core/device_objects.h"
#include "driver/core/tamber.h"
#include "platform/gpe/gpe_surf.h"

namespace newer2d {
namespace {

using namespace r2d;

bool Intersect(const RECTL& a, const RECTL& b) {
    return a.bottom > b.top && a.top < b.bottom && a.right > b.left && a.left < b.right;
}

}  // namespace

template <class Build, CopyVariant Variant>
SCODE vScreenToScreenBlt(GPEBltParms* parms) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"vScreenToScreenBlt"));
    const GPESurf* dst = parms->pDst;
    const GPESurf* src = parms->pSrc;
    const DWORD D = dst->OffsetInVideoMemory(), S = src->OffsetInVideoMemory();
    const bool sameSurface = D == S;
    // The engine cannot copy an overlap within a surface it keeps rotated.
    if (HardwareRotationOn() && sameSurface && Intersect(*parms->prclSrc, *parms->prclDst)) {
        FirstDevice->EmulatedBltWrapper(parms);
        return 0;
    }
    // Registers written directly must not change under an operation still
    // running; a command run queues behind it in the engine.
    if constexpr (std::is_same_v<Build, DirectBuild>) WaitIdle();
    Build build;
    if (!build.Open(COPY_RESERVE)) {
        FirstDevice->EmulatedBltWrapper(parms);
        return 0;
    }
    DWORD cmd = RopBits(parms) | command::COLOR_REGISTER_OP;
    DWORD mode = OperationMode(dst);
    if constexpr (Variant == CopyVariant::RK80) mode &= ~mode::ROTATION.Mask();
    build.Write(R2dMode, mode);
    build.Write(R2dDstBase, D >> 3);
    build.Write(R2dSrcBase, S >> 3);
    build.Write(R2dPitch, pitch::DST.Put(EnginePitch(dst) >> 3) | pitch::SRC.Put(EnginePitch(src) >> 3));
    if (parms->solidColor != kNoSolidColor) {
        const DWORD color = TranslateColor(parms, parms->solidColor);
        build.Write(R2dPatFgColor, color);
        build.Write(R2dFgColor, color);
    }
    const bool transparent = parms->bltFlags & BLT_TRANSPARENT;
    if (transparent) {
        DWORD keyBits = key::SOURCE_KEY;
        if constexpr (Variant == CopyVariant::RK80) keyBits |= key::RK80_EXTRA;
        build.Write(R2dKeyControl, ReadEngineRegister(R2dKeyControl) | keyBits);
        build.Write(R2dBgColor, TranslateColor(parms, parms->solidColor));
    }
    const RECTL d = EngineRect(dst, *parms->prclDst);
    const RECTL s = EngineRect(src, *parms->prclSrc);
    LONG dx = d.left, dy = d.top, sx = s.left, sy = s.top;
    const LONG W = d.right - d.left - 1, H = d.bottom - d.top - 1;
    if (sameSurface && !parms->yPositive) {
        cmd |= command::Y_DECREASING;
        dy += H;
        sy += H;
    }
    if (sameSurface && !parms->xPositive) {
        cmd |= command::X_DECREASING;
        dx += W;
        sx += W;
    }
    build.Write(R2dSrcPos, Position(sx, sy));
    build.Write(R2dDstPos, Position(dx, dy));
    build.Write(R2dDimension, dimension::HEIGHT_MINUS_1.Put(H) | dimension::WIDTH_MINUS_1.Put(W));
    build.Write(R2dCommand, cmd);
    // The key stays off outside a transparent copy.
    if (transparent) build.Write(R2dKeyControl, 0);
    build.Close();
    return 0;
}

template SCODE vScreenToScreenBlt<DirectBuild, CopyVariant::RK70>(GPEBltParms*);
template SCODE vScreenToScreenBlt<DirectBuild, CopyVariant::RK80>(GPEBltParms*);
template SCODE vScreenToScreenBlt<CommandRunBuild, CopyVariant::RK70>(GPEBltParms*);
template SCODE vScreenToScreenBlt<CommandRunBuild, CopyVariant::RK80>(GPEBltParms*);

}  // namespace newer2d
