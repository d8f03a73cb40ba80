// Solid fill, pattern fill and memory clear of the older engine: fixed-colour
// operations (command low bits 0x2001) with the colour in the foreground
// register, and pattern fills from the pool pattern with clipping on.
#include "driver/2d/newer_engine.h"
#include "driver/2d/older_engine.h"
#include "driver/2d/older_routines.h"
#include "driver/2d/pattern_pool.h"
#include "driver/agp/cm.h"
#include "driver/core/debug_zones.h"
#include "driver/core/device_objects.h"
#include "driver/core/hw_globals.h"
#include "driver/core/mode_set.h"
#include "driver/core/tamber.h"
#include "platform/gpe/gpe_surf.h"

namespace older2d {

using namespace o2d;

namespace {

DWORD Low3(LONG v) { return static_cast<DWORD>(v) & 7; }

}  // namespace

// The only routine that waits after its command: the CPU may read the
// destination as soon as it returns.
template <class Build>
SCODE vSolidFill(GPEBltParms* parms) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"vSolidFill"));
    const GPESurf* dst = parms->pDst;
    const RECTL& r = *parms->prclDst;
    DWORD cmd = RopBits(parms) | command::FILL;
    Build build;
    if (!build.Open(ROUTINE_RESERVE)) {
        FirstDevice->EmulatedBltWrapper(parms);
        return 0;
    }
    build.Write(O2dMode, OperationMode(dst));
    build.Write(O2dFgColor, newer2d::TranslateColor(parms, parms->solidColor));
    build.Write(O2dDstBase, dst->OffsetInVideoMemory() >> 3);
    build.Write(O2dPitch, DestinationPitch(EnginePitch(dst)));
    build.Write(O2dDstPos, Position(r.left, r.top));
    build.Write(O2dDimension, Dimension(r));
    if (HardwareRotationOn()) {
        build.Write(O2dDstRotationSize, RotationSize(dst));
        cmd |= command::ROTATE;
    }
    build.Write(O2dCommand, cmd);
    build.Close();
    WaitIdle();
    return 0;
}

template SCODE vSolidFill<DirectBuild>(GPEBltParms*);
template SCODE vSolidFill<CommandRunBuild>(GPEBltParms*);

// The foreground register takes solidColor as it is: with a brush it is no
// colour the engine draws.
template <class Build>
SCODE vPatFill(GPEBltParms* parms) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"vPatFill"));
    const GPESurf* dst = parms->pDst;
    const RECTL& r = *parms->prclDst;
    const LONG bx = parms->pptlBrush ? parms->pptlBrush->x : 0;
    const LONG by = parms->pptlBrush ? parms->pptlBrush->y : 0;
    DWORD ox = Low3(r.left - bx), oy = Low3(r.top - by);
    const bool rotated = HardwareRotationOn();
    if (rotated) {
        RotatePattern(RotationCode(), parms, RealizedPattern);
        RotatePatternOrigin(RotationCode(), r, bx, by, &ox, &oy);
    }
    DWORD cmd = RopBits(parms) | command::PATTERN_FILL;
    Build build;
    if (!build.Open(ROUTINE_RESERVE)) {
        FirstDevice->EmulatedBltWrapper(parms);
        return 0;
    }
    build.Write(O2dMode, OperationMode(dst));
    build.Write(O2dFgColor, parms->solidColor);
    build.Write(O2dDstBase, dst->OffsetInVideoMemory() >> 3);
    build.Write(O2dPitch, DestinationPitch(EnginePitch(dst)));
    build.Write(O2dClipTopLeft, clip::TOP.Put(static_cast<DWORD>(r.top)) | clip::LEFT.Put(static_cast<DWORD>(r.left)));
    build.Write(O2dClipBottomRight,
                clip::BOTTOM.Put(static_cast<DWORD>(r.bottom - 1)) | clip::RIGHT.Put(static_cast<DWORD>(r.right - 1)));
    build.Write(O2dPatternAddr, pattern::BASE.Put(RealizedPattern->surface->OffsetInVideoMemory() >> 3) |
                                    pattern::Y_OFFSET.Put(oy) | pattern::X_OFFSET.Put(ox));
    build.Write(O2dDstPos, Position(r.left, r.top));
    build.Write(O2dDimension, Dimension(r));
    if (rotated) {
        build.Write(O2dDstRotationSize, RotationSize(dst));
        cmd |= command::ROTATE;
    }
    build.Write(O2dCommand, cmd);
    build.Close();
    return 0;
}

template SCODE vPatFill<DirectBuild>(GPEBltParms*);
template SCODE vPatFill<CommandRunBuild>(GPEBltParms*);

namespace {

// ROP3 0x00: the block becomes 0 whatever the colour registers hold.
template <class Build>
void Clear(DWORD mode, DWORD offset, DWORD dimension, DWORD pitch) {
    Build build;
    if (!build.Open(ROUTINE_RESERVE)) return;
    build.Write(O2dMode, mode);
    build.Write(O2dFgColor, 0);
    build.Write(O2dDstBase, offset >> 3);
    build.Write(O2dPitch, DestinationPitch(pitch));
    build.Write(O2dDstPos, 0);
    build.Write(O2dDimension, dimension);
    build.Write(O2dCommand, command::CLEAR);
    build.Close();
}

}  // namespace

// The block is given in video-memory terms, so rotation plays no part.
DWORD ClearVideoMemoryRect(DWORD d, DWORD dimension, DWORD pitch, GPESurf* surface) {
    const DWORD mode = EngineModeForFormat(FirstDevice, surface->Format());
    if (CmdManagerInstance->disabled) {
        // Registers written directly must not change under an operation
        // that may still be drawing into the block.
        WaitIdle();
        Clear<DirectBuild>(mode, d, dimension, pitch);
    } else {
        Clear<CommandRunBuild>(mode, d, dimension, pitch);
    }
    return 0;
}

}  // namespace older2d
