// Host-data blits of the newer engine: a 1-bpp source expanded into two
// colours, an 8-bpp source through the blit's lookup table, and a source of
// the destination's format, each pushed to the engine by the CPU after the
// routine has programmed the operation. The engine is not waited for.
//
// A command-run build writes its registers as a set-up run that reserves
// room for the data too, closes it without a flush and keeps the lock, then
// hands the data to the routine table's transfer, whose flush releases both
// runs and the lock together: nothing of another client can come between.
// Every reason to emulate is settled before the set-up run is opened.
#include <cstdlib>

#include "driver/2d/blt_routines.h"
#include "driver/2d/newer_engine.h"
#include "driver/2d/newer_routines.h"
#include "driver/core/debug_zones.h"
#include "driver/core/device_objects.h"
#include "driver/core/tamber.h"
#include "platform/gpe/gpe_surf.h"

namespace newer2d {

using namespace r2d;

namespace {

struct HostReserves {
    ReserveRow mono;  // n: the row's bytes of 1-bpp data, unrounded
    ReserveRow eightBpp;
    ReserveRow native;
};

constexpr HostReserves kReserves[] = {
    // RK60
    {.mono = {4, 1, 0, 0xD0}, .eightBpp = {4, 1, 0, 0xD0}, .native = {4, 1, 0, 0xD0}},
    // RK70
    {.mono = {4, 1, 0, 0xF0}, .eightBpp = {4, 1, 0, 0x130}, .native = {4, 1, 0, 0xB0}},
    // RK80: a 32-byte packet for each word of 1-bpp data, a run per row otherwise
    {.mono = {4, 8, 0, 0xC0}, .eightBpp = {4, 1, 0x20, 0x124}, .native = {16, 1, 0x20, 0xA4}},
};

constexpr const HostReserves& Reserves(HostVariant v) { return kReserves[static_cast<int>(v)]; }

const BYTE* SourceRow(const GPEBltParms* parms) {
    const GPESurf* src = parms->pSrc;
    return static_cast<const BYTE*>(src->Buffer()) +
           static_cast<ptrdiff_t>(parms->prclSrc->top) * static_cast<ptrdiff_t>(src->Stride());
}

LONG Width(const RECTL& r) { return r.right - r.left; }
LONG Height(const RECTL& r) { return r.bottom - r.top; }

SCODE Emulate(GPEBltParms* parms) {
    FirstDevice->EmulatedBltWrapper(parms);
    return 0;
}

// The registers of an operation whose source is host data, R2dCommand last;
// the set-up run (command-run build) is left open for the caller to close.
template <class Build>
void WriteSetup(Build& build, const GPEBltParms* parms, DWORD command, DWORD srcPos, const ULONG* colors) {
    const HostDestination d = HostDestinationOf(parms);
    build.Write(R2dMode, d.mode);
    if (colors) {
        build.Write(R2dFgColor, colors[1]);
        build.Write(R2dBgColor, colors[0]);
    }
    build.Write(R2dDstBase, d.base);
    build.Write(R2dPitch, d.pitch);
    build.Write(R2dSrcPos, srcPos);
    build.Write(R2dDstPos, d.position);
    build.Write(R2dDimension, d.dimension);
    build.Write(R2dCommand, RopBits(parms) | command | d.commandBits);
}

}  // namespace

template <class Build, HostVariant Variant>
SCODE vMonoXfer(GPEBltParms* parms) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"vMonoXfer"));
    const RECTL& d = *parms->prclDst;
    const RECTL& s = *parms->prclSrc;
    const LONG S = parms->pSrc->Stride();
    if (parms->pDst->BytesPerPixel() == 1) return Emulate(parms);
    // Under hardware rotation the engine takes only sources whose rectangle
    // ends with their row.
    if (HardwareRotationOn() && (8 * std::labs(S) - 1 - s.right) / 8 != 0) return Emulate(parms);
    if constexpr (IsDirect<Build> && Variant == HostVariant::RK60)
        if (s.left != 0) return Emulate(parms);

    const DWORD w = static_cast<DWORD>(Width(d)), h = static_cast<DWORD>(Height(d));
    const DWORD bit = static_cast<DWORD>(s.left) % 32;
    const DWORD bytes = (bit + w + 7) / 8;
    const DWORD words = (bit + w + 31) / 32;
    // RK80's data runs send the row's bytes unrounded, a packet per word.
    const DWORD rowBytes = !IsDirect<Build> && Variant == HostVariant::RK80 ? bytes : 4 * words;

    Build build;
    if (!build.Open(Reserves(Variant).mono.Bytes(bytes, h))) return Emulate(parms);
    WriteSetup(build, parms, command::HOST_MONO, bit, parms->pLookup);
    build.CloseForData();
    BltRoutineTable.vImageTransfer(SourceRow(parms) + 4 * (static_cast<DWORD>(s.left) / 32), S, rowBytes, h, 2);
    return 0;
}

template <class Build, HostVariant Variant>
SCODE v8BppXfer(GPEBltParms* parms) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"v8BppXfer"));
    const RECTL& d = *parms->prclDst;
    const DWORD B = static_cast<DWORD>(parms->pDst->BytesPerPixel());
    const DWORD w = static_cast<DWORD>(Width(d)), h = static_cast<DWORD>(Height(d));
    Build build;
    if (!build.Open(Reserves(Variant).eightBpp.Bytes(w * B, h))) return Emulate(parms);
    WriteSetup(build, parms, command::HOST_COLOR, 0, nullptr);
    build.CloseForData();
    // One byte a source pixel.
    BltRoutineTable.v8BppImageTransfer(SourceRow(parms) + parms->prclSrc->left, parms->pSrc->Stride(), w * B, h, B,
                                       parms->pLookup);
    return 0;
}

template <class Build, HostVariant Variant>
SCODE vNativeXfer(GPEBltParms* parms) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"vNativeXfer"));
    const RECTL& d = *parms->prclDst;
    const DWORD B = static_cast<DWORD>(parms->pDst->BytesPerPixel());
    const DWORD w = static_cast<DWORD>(Width(d)), h = static_cast<DWORD>(Height(d));
    Build build;
    if (!build.Open(Reserves(Variant).native.Bytes(w * B, h))) return Emulate(parms);
    WriteSetup(build, parms, command::HOST_COLOR, 0, nullptr);
    build.CloseForData();
    BltRoutineTable.vImageTransfer(SourceRow(parms) + static_cast<ptrdiff_t>(parms->prclSrc->left) * B,
                                   parms->pSrc->Stride(), w * B, h, 1);
    return 0;
}

template SCODE vMonoXfer<DirectBuild, HostVariant::RK60>(GPEBltParms*);
template SCODE vMonoXfer<DirectBuild, HostVariant::RK70>(GPEBltParms*);
template SCODE vMonoXfer<DirectBuild, HostVariant::RK80>(GPEBltParms*);
template SCODE vMonoXfer<CommandRunBuild, HostVariant::RK60>(GPEBltParms*);
template SCODE vMonoXfer<CommandRunBuild, HostVariant::RK70>(GPEBltParms*);
template SCODE vMonoXfer<CommandRunBuild, HostVariant::RK80>(GPEBltParms*);
template SCODE v8BppXfer<DirectBuild, HostVariant::RK60>(GPEBltParms*);
template SCODE v8BppXfer<DirectBuild, HostVariant::RK70>(GPEBltParms*);
template SCODE v8BppXfer<DirectBuild, HostVariant::RK80>(GPEBltParms*);
template SCODE v8BppXfer<CommandRunBuild, HostVariant::RK60>(GPEBltParms*);
template SCODE v8BppXfer<CommandRunBuild, HostVariant::RK70>(GPEBltParms*);
template SCODE v8BppXfer<CommandRunBuild, HostVariant::RK80>(GPEBltParms*);
template SCODE vNativeXfer<DirectBuild, HostVariant::RK60>(GPEBltParms*);
template SCODE vNativeXfer<DirectBuild, HostVariant::RK70>(GPEBltParms*);
template SCODE vNativeXfer<DirectBuild, HostVariant::RK80>(GPEBltParms*);
template SCODE vNativeXfer<CommandRunBuild, HostVariant::RK60>(GPEBltParms*);
template SCODE vNativeXfer<CommandRunBuild, HostVariant::RK70>(GPEBltParms*);
template SCODE vNativeXfer<CommandRunBuild, HostVariant::RK80>(GPEBltParms*);

}  // namespace newer2d
