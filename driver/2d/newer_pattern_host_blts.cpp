// Host data combined with a brush by a ROP3 that uses both: a 1-bpp source
// expanded into the two colours of pLookup, or an 8-bpp source translated
// through it, under the realised pattern (pool pattern in video memory, or at
// 32 bpp the colour-pattern registers) or, for the 8-bpp source, a solid
// brush in the colour registers. The two-phase order of the host-data blits
// holds here too: every reason to emulate is settled before the set-up run
// is opened.
#include "driver/2d/blt_routines.h"
#include "driver/2d/newer_brush.h"
#include "driver/2d/newer_engine.h"
#include "driver/2d/newer_routines.h"
#include "driver/core/debug_zones.h"
#include "driver/core/device_objects.h"
#include "driver/core/tamber.h"
#include "platform/gpe/gpe_surf.h"

namespace newer2d {

using namespace r2d;

namespace {

struct PatternReserves {
    ReserveRow mono;  // n: the row's bytes of 1-bpp data, unrounded
    ReserveRow eightBpp;
};

// Room for the 64 pattern pairs besides the registers and the data.
constexpr PatternReserves kReserves[] = {
    // RK60
    {.mono = {4, 1, 0, 0x2D0}, .eightBpp = {4, 1, 0, 0x2D0}},
    // RK70
    {.mono = {4, 1, 0, 0x4B0}, .eightBpp = {4, 1, 0, 0x2D0}},
    // RK80: a 32-byte packet for each word of 1-bpp data, a run per row otherwise
    {.mono = {4, 8, 0, 0x480}, .eightBpp = {4, 1, 0x20, 0x2C4}},
};

constexpr const PatternReserves& Reserves(HostVariant v) { return kReserves[static_cast<int>(v)]; }

SCODE Emulate(GPEBltParms* parms) {
    FirstDevice->EmulatedBltWrapper(parms);
    return 0;
}

const BYTE* SourceRow(const GPEBltParms* parms) {
    const GPESurf* src = parms->pSrc;
    return static_cast<const BYTE*>(src->Buffer()) +
           static_cast<ptrdiff_t>(parms->prclSrc->top) * static_cast<ptrdiff_t>(src->Stride());
}

bool PatternBrushed(const GPEBltParms* parms) { return parms->solidColor == kNoSolidColor; }

}  // namespace

template <class Build, HostVariant Variant>
SCODE vPatMonoXfer(GPEBltParms* parms) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"vPatMonoXfer"));
    constexpr bool direct = IsDirect<Build>;
    const RECTL& d = *parms->prclDst;
    const RECTL& s = *parms->prclSrc;
    // RK60's direct build takes only sources that start a word, in place of
    // refusing 8-bpp destinations; its command-run build refuses neither.
    if constexpr (direct && Variant == HostVariant::RK60) {
        if (s.left != 0) return Emulate(parms);
    } else if constexpr (direct || Variant != HostVariant::RK60) {
        if (parms->pDst->BytesPerPixel() == 1) return Emulate(parms);
    }
    if (HardwareRotationOn()) return Emulate(parms);

    const DWORD w = static_cast<DWORD>(d.right - d.left), h = static_cast<DWORD>(d.bottom - d.top);
    const DWORD bit = static_cast<DWORD>(s.left) % 32;
    const DWORD bytes = (bit + w + 7) / 8;
    // RK80's data runs send the row's bytes unrounded, a packet per word.
    const DWORD rowBytes = !direct && Variant == HostVariant::RK80 ? bytes : 4 * ((bit + w + 31) / 32);
    // The direct push ignores the framing; the RK70 build it shares with RK80 names 1.
    const DWORD framing = direct && Variant != HostVariant::RK60 ? 1 : 2;

    Build build;
    if (!build.Open(Reserves(Variant).mono.Bytes(bytes, h))) return Emulate(parms);
    const HostDestination dst = HostDestinationOf(parms);
    DWORD command = RopBits(parms) | command::HOST_MONO;
    build.Write(R2dMode, dst.mode);
    build.Write(R2dFgColor, parms->pLookup[1]);
    build.Write(R2dBgColor, parms->pLookup[0]);
    build.Write(R2dDstBase, dst.base);
    build.Write(R2dPitch, dst.pitch);
    DWORD patternAddr = SolidPoolPatternAddr();
    if (PatternBrushed(parms)) {
        const EngineBrush brush = PatternBrush(parms);
        if (brush.inRegisters) {
            WriteColorPattern(build, brush);
            command |= command::PATTERN_REGISTERS;
        }
        patternAddr = brush.patternAddr;
    }
    build.Write(R2dPatternAddr, patternAddr);
    build.Write(R2dSrcPos, bit);
    build.Write(R2dDstPos, dst.position);
    build.Write(R2dDimension, dst.dimension);
    build.Write(R2dCommand, command);
    build.CloseForData();
    BltRoutineTable.vImageTransfer(SourceRow(parms) + 4 * (static_cast<DWORD>(s.left) / 32), parms->pSrc->Stride(),
                                   rowBytes, h, framing);
    return 0;
}

template <class Build, HostVariant Variant>
SCODE vPat8BppXfer(GPEBltParms* parms) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"vPat8BppXfer"));
    const RECTL& d = *parms->prclDst;
    const DWORD w = static_cast<DWORD>(d.right - d.left), h = static_cast<DWORD>(d.bottom - d.top);
    if (w <= 1) return Emulate(parms);
    const GPESurf* target = parms->pDst;
    const DWORD B = static_cast<DWORD>(target->BytesPerPixel());

    Build build;
    if (!build.Open(Reserves(Variant).eightBpp.Bytes(w * B, h))) return Emulate(parms);
    const HostDestination dst = HostDestinationOf(parms);
    build.Write(R2dMode, dst.mode);
    build.Write(R2dDstBase, dst.base);
    build.Write(R2dPitch, dst.pitch);
    DWORD command = RopBits(parms);
    if (PatternBrushed(parms)) {
        command |= command::HOST_COLOR_PATTERN;
        const EngineBrush brush = PatternBrush(parms);
        if (brush.inRegisters) {
            WriteColorPattern(build, brush);
            command |= command::PATTERN_REGISTERS;
        }
        build.Write(R2dPatternAddr, brush.patternAddr);
    } else {
        command |= command::HOST_COLOR;
        // Only an 8-bpp destination takes the brush colour through the
        // blit's translation.
        const DWORD c = B == 1 ? TranslateColor(parms, parms->solidColor) : parms->solidColor;
        build.Write(R2dPatFgColor, c);
        build.Write(R2dBgColor, c);
        build.Write(R2dFgColor, c);
    }
    build.Write(R2dSrcPos, 0);
    build.Write(R2dDstPos, dst.position);
    build.Write(R2dDimension, dst.dimension);
    build.Write(R2dCommand, command | dst.commandBits);
    build.CloseForData();
    // One byte a source pixel.
    BltRoutineTable.v8BppImageTransfer(SourceRow(parms) + parms->prclSrc->left, parms->pSrc->Stride(), w * B, h, B,
                                       parms->pLookup);
    return 0;
}

template SCODE vPatMonoXfer<DirectBuild, HostVariant::RK60>(GPEBltParms*);
template SCODE vPatMonoXfer<DirectBuild, HostVariant::RK70>(GPEBltParms*);
template SCODE vPatMonoXfer<DirectBuild, HostVariant::RK80>(GPEBltParms*);
template SCODE vPatMonoXfer<CommandRunBuild, HostVariant::RK60>(GPEBltParms*);
template SCODE vPatMonoXfer<CommandRunBuild, HostVariant::RK70>(GPEBltParms*);
template SCODE vPatMonoXfer<CommandRunBuild, HostVariant::RK80>(GPEBltParms*);
template SCODE vPat8BppXfer<DirectBuild, HostVariant::RK60>(GPEBltParms*);
template SCODE vPat8BppXfer<DirectBuild, HostVariant::RK70>(GPEBltParms*);
template SCODE vPat8BppXfer<DirectBuild, HostVariant::RK80>(GPEBltParms*);
template SCODE vPat8BppXfer<CommandRunBuild, HostVariant::RK60>(GPEBltParms*);
template SCODE vPat8BppXfer<CommandRunBuild, HostVariant::RK70>(GPEBltParms*);
template SCODE vPat8BppXfer<CommandRunBuild, HostVariant::RK80>(GPEBltParms*);

}  // namespace newer2d
