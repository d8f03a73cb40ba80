// Video-memory copies of the older engine: the screen-to-screen blit of the
// front end, with the direction bits within one surface and the source
// colour key, and the two block copies of the shrink refresh.
#include "driver/2d/newer_engine.h"
#include "driver/2d/older_engine.h"
#include "driver/2d/older_routines.h"
#include "driver/agp/cm.h"
#include "driver/agp/engine_io.h"
#include "driver/core/debug_zones.h"
#include "driver/core/device_objects.h"
#include "driver/core/hw_globals.h"
#include "driver/core/tamber.h"
#include "platform/gpe/gpe_surf.h"

namespace older2d {

using namespace o2d;

// No register is written until the build has opened, so on failure the emulation can take over the
// whole blit. The command goes out after the registers it uses, because writing it starts the
// copy, and the function returns without waiting for the engine.
template <class Build>
SCODE vScreenToScreenBlt(GPEBltParms* parms) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"vScreenToScreenBlt"));
    const GPESurf* dst = parms->pDst;
    const GPESurf* src = parms->pSrc;
    // The offsets stand for identity: two surface objects at the same offset count as one surface
    // in the overlap tests below.
    const DWORD D = dst->OffsetInVideoMemory(), S = src->OffsetInVideoMemory();
    const RECTL& d = *parms->prclDst;
    const RECTL& s = *parms->prclSrc;
    LONG x = d.left, y = d.top, sx = s.left, sy = s.top;
    const LONG w = d.right - d.left, h = d.bottom - d.top;
    DWORD cmd = RopBits(parms) | command::FILL;
    // Within one surface the copy runs away from the part it overwrites;
    // between two surfaces always forward.
    if (D == S && !parms->xPositive) {
        // Moving columns 10-29 to 14-33 left to right would overwrite 14-17 before they are read,
        // so the copy starts at the last column of each side: x = 14 + 20 - 1 = 33, sx = 29.
        x += w - 1;
        sx += w - 1;
        cmd |= command::X_DECREASING;
    }
    if (D == S && !parms->yPositive) {
        y += h - 1;
        sy += h - 1;
        cmd |= command::Y_DECREASING;
    }
    Build build;
    if (!build.Open(ROUTINE_RESERVE)) {
        FirstDevice->EmulatedBltWrapper(parms);
        return 0;
    }
    build.Write(O2dMode, OperationMode(dst));
    // Bases and pitches are given in units of 8 bytes; the low three bits of an offset are lost.
    build.Write(O2dDstBase, D >> 3);
    build.Write(O2dSrcBase, S >> 3);
    build.Write(O2dPitch, pitch::DST.Put(EnginePitch(dst) >> 3) | pitch::SRC.Put(EnginePitch(src) >> 3) | pitch::ENABLE);
    if (parms->solidColor != kNoSolidColor) build.Write(O2dFgColor, newer2d::TranslateColor(parms, parms->solidColor));
    const bool transparent = parms->bltFlags & BLT_TRANSPARENT;
    if (transparent) {
        build.Write(O2dKeyControl, ReadEngineRegister(O2dKeyControl) | key::SOURCE_KEY);
        // In a transparent copy solidColor is the key colour, and the background register carries
        // it.
        build.Write(O2dBgColor, newer2d::TranslateColor(parms, parms->solidColor));
    }
    build.Write(O2dSrcPos, Position(sx, sy));
    build.Write(O2dDstPos, Position(x, y));
    // The size comes from the destination alone, so nothing is stretched; 20 x 10 pixels are
    // stored as 19 and 9.
    build.Write(O2dDimension, Dimension(d));
    if (HardwareRotationOn()) {
        build.Write(O2dDstRotationSize, RotationSize(dst));
        build.Write(O2dSrcRotationSize, RotationSize(src));
        cmd |= command::ROTATE;
    }
    build.Write(O2dCommand, cmd);
    // The key stays off outside a transparent copy.
    if (transparent) build.Write(O2dKeyControl, 0);
    build.Close();
    return 0;
}

// The template body is visible only here, so other files can link to just these two builds.
template SCODE vScreenToScreenBlt<DirectBuild>(GPEBltParms*);
template SCODE vScreenToScreenBlt<CommandRunBuild>(GPEBltParms*);

namespace {

// Copies from the start of one block to the start of another, both with the same pitch. Width and
// height must be at least 1, since 0 - 1 would wrap. If the build does not open, nothing is
// copied.
template <class Build>
void CopyBlock(DWORD s, DWORD d, DWORD w, DWORD h, DWORD key, DWORD pitch) {
    Build build;
    if (!build.Open(ROUTINE_RESERVE)) return;
    build.Write(O2dMode, FirstDevice->EngineMode);
    build.Write(O2dSrcBase, s >> 3);
    build.Write(O2dDstBase, d >> 3);
    // Shifting left by 13 is dividing by 8 and moving to the upper half: 1024 gives 128 in both
    // halves. A pitch that is no multiple of 8 would spill into bits 13-15.
    build.Write(O2dPitch, (pitch >> 3) | (pitch << 13) | pitch::ENABLE);
    build.Write(O2dSrcPos, 0);
    build.Write(O2dDstPos, 0);
    build.Write(O2dDimension, dimension::HEIGHT_MINUS_1.Put(h - 1) | dimension::WIDTH_MINUS_1.Put(w - 1));
    build.Write(O2dKeyControl, key::BLOCK_COPY_KEY);
    build.Write(O2dBgColor, key);
    build.Write(O2dCommand, command::BLOCK_COPY);
    // CopyRect and the fills do not write this register, so a key left on would carry over to
    // them.
    build.Write(O2dKeyControl, 0);
    build.Close();
}

template <class Build>
void CopyRect(DWORD s, DWORD d, DWORD srcLeft, DWORD srcTop, const RECTL& dst, DWORD srcPitch, DWORD dstPitch) {
    Build build;
    if (!build.Open(ROUTINE_RESERVE)) return;
    build.Write(O2dMode, FirstDevice->EngineMode);
    build.Write(O2dDstBase, d >> 3);
    build.Write(O2dSrcBase, s >> 3);
    build.Write(O2dPitch, pitch::DST.Put(dstPitch >> 3) | pitch::SRC.Put(srcPitch >> 3) | pitch::ENABLE);
    build.Write(O2dSrcPos, position::Y.Put(srcTop) | position::X.Put(srcLeft));
    // The mask keeps a negative left edge, such as -4 (0xFFFC), within the low 16 bits.
    build.Write(O2dDstPos, position::Y.Put(static_cast<DWORD>(dst.top)) | (static_cast<DWORD>(dst.left) & 0xFFFF));
    build.Write(O2dDimension, Dimension(dst));
    build.Write(O2dCommand, command::BLOCK_COPY);
    build.Close();
}

}  // namespace

DWORD CopyVideoMemory(DWORD s, DWORD d, DWORD w, DWORD h, DWORD key, DWORD pitch) {
    if (CmdManagerInstance->disabled)
        CopyBlock<DirectBuild>(s, d, w, h, key, pitch);
    else
        CopyBlock<CommandRunBuild>(s, d, w, h, key, pitch);
    return 0;
}

// The source's right and bottom edges are ignored: the destination rectangle sets the size.
DWORD CopyVideoMemoryRect(DWORD s, DWORD d, DWORD srcLeft, DWORD srcTop, DWORD /*srcRight*/, DWORD /*srcBottom*/,
                          DWORD dstLeft, DWORD dstTop, DWORD dstRight, DWORD dstBottom, DWORD srcPitch,
                          DWORD dstPitch) {
    const RECTL dst{static_cast<LONG>(dstLeft), static_cast<LONG>(dstTop), static_cast<LONG>(dstRight),
                    static_cast<LONG>(dstBottom)};
    if (CmdManagerInstance->disabled)
        CopyRect<DirectBuild>(s, d, srcLeft, srcTop, dst, srcPitch, dstPitch);
    else
        CopyRect<CommandRunBuild>(s, d, srcLeft, srcTop, dst, srcPitch, dstPitch);
    return 0;
}

}  // namespace older2d
