// Solid fill and memory clear of the newer engine: a colour-register
// operation (command low bits 0x2001) with the colour in the pattern and
// foreground colour registers.
#include "driver/2d/newer_engine.h"
#include "driver/2d/newer_routines.h"
#include "driver/agp/cm.h"
#include "driver/core/debug_zones.h"
#include "driver/core/device_objects.h"
#include "driver/core/hw_globals.h"
#include "driver/core/mode_set.h"
#include "driver/core/tamber.h"
#include "platform/gpe/gpe_surf.h"

namespace newer2d {

using namespace r2d;

// Returns with the engine idle, so that the CPU may read the destination at once.
template <class Build>
SCODE vSolidFill(GPEBltParms* parms) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"vSolidFill"));
    const GPESurf* dst = parms->pDst;
    const RECTL r = EngineRect(dst, *parms->prclDst);
    WaitIdle();
    Build build;
    if (!build.Open(SOLID_FILL_RESERVE)) {
        FirstDevice->EmulatedBltWrapper(parms);
        return 0;
    }
    const DWORD color = TranslateColor(parms, parms->solidColor);
    build.Write(R2dMode, OperationMode(dst));
    build.Write(R2dPatFgColor, color);
    build.Write(R2dFgColor, color);
    build.Write(R2dDstBase, dst->OffsetInVideoMemory() >> 3);
    build.Write(R2dPitch, (EnginePitch(dst) & 0xFFF8) << 13);
    build.Write(R2dDstPos, Position(r.left, r.top));
    build.Write(R2dDimension, Dimension(r));
    build.Write(R2dCommand, RopBits(parms) | command::COLOR_REGISTER_OP);
    build.Close();
    WaitIdle();
    return 0;
}

template SCODE vSolidFill<DirectBuild>(GPEBltParms*);
template SCODE vSolidFill<CommandRunBuild>(GPEBltParms*);

namespace {

// ROP3 0x00: the block becomes 0 whatever the colour registers hold.
template <class Build>
void Clear(DWORD mode, DWORD offset, DWORD dimension, DWORD pitch) {
    Build build;
    if (!build.Open(CLEAR_RESERVE)) return;
    build.Write(R2dMode, mode);
    build.Write(R2dPatFgColor, 0);
    build.Write(R2dFgColor, 0);
    build.Write(R2dDstBase, offset >> 3);
    build.Write(R2dPitch, (pitch & 0xFFF8) << 13);
    build.Write(R2dDstPos, 0);
    build.Write(R2dDimension, dimension);
    build.Write(R2dCommand, command::COLOR_REGISTER_OP);
    build.Close();
}

}  // namespace
}  // namespace newer2d

// The block is given in video-memory terms, so rotation plays no part; the
// engine may still be clearing when this returns.
DWORD ClearVideoMemoryRect(DWORD offset, DWORD dimension, DWORD pitch, GPESurf* surface) {
    const DWORD mode = EngineModeForFormat(FirstDevice, surface->Format());
    if (CmdManagerInstance->disabled)
        newer2d::Clear<newer2d::DirectBuild>(mode, offset, dimension, pitch);
    else
        newer2d::Clear<newer2d::CommandRunBuild>(mode, offset, dimension, pitch);
    return 0;
}
