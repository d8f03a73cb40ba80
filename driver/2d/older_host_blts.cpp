// Host-data blits of the older engine: a 1-bpp source expanded into two
// colours (with or without the brush), an 8-bpp source through the blit's
// lookup table (with or without the brush), a source of the destination's
// format, and a solid colour painted through a 1-bpp mask. Each programs the
// operation and then the CPU pushes the source rows; the engine is not waited
// for.
//
// A command-run build writes its registers as a set-up run that reserves room
// for the data too, closes it without a flush and keeps the lock, then hands
// the data to the routine table's transfer, whose flush releases both runs
// and the lock together. RK20's host-data runs count at most 0xFFFF words, so
// its command-run build emulates a blit whose data would reach 0x10000 words.
// Every reason to emulate is settled before the set-up run is opened.
#include <cstring>

#include "driver/2d/blt_routines.h"
#include "driver/2d/newer_engine.h"
#include "driver/2d/older_engine.h"
#include "driver/2d/older_routines.h"
#include "driver/2d/pattern_pool.h"
#include "driver/agp/engine_io.h"
#include "driver/agp/regs/run_format.h"
#include "driver/core/debug_zones.h"
#include "driver/core/device_objects.h"
#include "driver/core/tamber.h"
#include "platform/gpe/gpe_surf.h"

namespace older2d {

using namespace o2d;

namespace {

constexpr DWORD kNoSolidColor = 0xFFFFFFFF;
// The words a direct build may push from the window's first address before it
// would leave the register window.
constexpr DWORD kWindowWords = (runs::HOST_DATA_WINDOW_END - r2d::HOST_DATA_WINDOW) / 4;

SCODE Emulate(GPEBltParms* parms) {
    FirstDevice->EmulatedBltWrapper(parms);
    return 0;
}

LONG Width(const RECTL& r) { return r.right - r.left; }
LONG Height(const RECTL& r) { return r.bottom - r.top; }

const BYTE* SourceRow(const GPESurf* src, LONG top) {
    return static_cast<const BYTE*>(src->Buffer()) + static_cast<ptrdiff_t>(top) * static_cast<ptrdiff_t>(src->Stride());
}

// The 1-bpp words of a row that starts at pixel `left`.
DWORD MonoWordsPerRow(LONG left, DWORD w) { return (static_cast<DWORD>(left) % 32 + w + 31) / 32; }

// True when the build cannot carry `words` words of host data.
template <class Build>
bool TooMuchData(unsigned long long words) {
    if constexpr (IsDirectBuild<Build>) return false;
    else return Build::LegacyRuns() && words > runs::LEGACY_HOST_DATA_MAX_WORDS;
}

bool Brushed(const GPEBltParms* parms) { return parms->solidColor == kNoSolidColor; }

// The pattern-address word: the pool pattern and the pattern pixel the
// rectangle's first pixel takes; a solid colour's pool pattern at (0, 0).
DWORD PatternWord(GPEBltParms* parms, bool rotatePattern) {
    DWORD ox = 0, oy = 0;
    if (Brushed(parms)) {
        const RECTL& r = *parms->prclDst;
        const LONG bx = parms->pptlBrush ? parms->pptlBrush->x : 0;
        const LONG by = parms->pptlBrush ? parms->pptlBrush->y : 0;
        ox = static_cast<DWORD>(r.left - bx) & 7;
        oy = static_cast<DWORD>(r.top - by) & 7;
        if (rotatePattern && HardwareRotationOn()) {
            RotatePattern(RotationCode(), parms, RealizedPattern);
            RotatePatternOrigin(RotationCode(), r, bx, by, &ox, &oy);
        }
    }
    return pattern::BASE.Put(RealizedPattern->surface->OffsetInVideoMemory() >> 3) | pattern::Y_OFFSET.Put(oy) |
           pattern::X_OFFSET.Put(ox);
}

// The writes every transfer shares: mode, destination base and pitch.
template <class Build>
void WriteDestination(Build& build, const GPESurf* dst) {
    build.Write(O2dMode, OperationMode(dst));
    build.Write(O2dDstBase, dst->OffsetInVideoMemory() >> 3);
    build.Write(O2dPitch, DestinationPitch(EnginePitch(dst)));
}

// Source position, destination rectangle, rotation size and the command, in
// that order; the command gains the rotation bit under hardware rotation.
template <class Build>
void WriteRectangleAndCommand(Build& build, const GPEBltParms* parms, DWORD srcPos, DWORD cmd) {
    const RECTL& r = *parms->prclDst;
    build.Write(O2dSrcPos, srcPos);
    build.Write(O2dDstPos, Position(r.left, r.top));
    build.Write(O2dDimension, Dimension(r));
    if (HardwareRotationOn()) {
        build.Write(O2dDstRotationSize, RotationSize(parms->pDst));
        cmd |= command::ROTATE;
    }
    build.Write(O2dCommand, cmd);
}

// 0 bits leave the destination alone when the background ROP differs from
// the foreground's or the blit is transparent.
bool TransparentZeros(const GPEBltParms* parms) {
    return ((parms->rop4 >> 8) & 0xFF) != (parms->rop4 & 0xFF) || (parms->bltFlags & 0x4);
}

template <class Build>
void WriteMonoColours(Build& build, const GPEBltParms* parms, DWORD* cmd) {
    build.Write(O2dFgColor, parms->pLookup[1]);
    if (TransparentZeros(parms))
        *cmd |= command::TRANSPARENT;
    else
        build.Write(O2dBgColor, parms->pLookup[0]);
}

template <class Build>
SCODE MonoTransfer(GPEBltParms* parms, bool withPattern) {
    const RECTL& d = *parms->prclDst;
    const RECTL& s = *parms->prclSrc;
    const auto w = static_cast<DWORD>(Width(d)), h = static_cast<DWORD>(Height(d));
    const DWORD words = MonoWordsPerRow(s.left, w);
    if (TooMuchData<Build>(static_cast<unsigned long long>(words) * h)) return Emulate(parms);

    Build build;
    if (!build.Open(build.HostReserve(4 * words * h))) return Emulate(parms);
    DWORD cmd = RopBits(parms) | command::HOST_MONO;
    build.Write(O2dMode, OperationMode(parms->pDst));
    WriteMonoColours(build, parms, &cmd);
    build.Write(O2dDstBase, parms->pDst->OffsetInVideoMemory() >> 3);
    build.Write(O2dPitch, DestinationPitch(EnginePitch(parms->pDst)));
    if (withPattern) build.Write(O2dPatternAddr, PatternWord(parms, false));
    // The full source x: the engine starts at its low five bits, which the
    // first word (the one holding bit sx) begins with.
    WriteRectangleAndCommand(build, parms, static_cast<DWORD>(s.left) & 0xFFFF, cmd);
    build.CloseForData();
    BltRoutineTable.vImageTransfer(SourceRow(parms->pSrc, s.top) + 4 * (static_cast<DWORD>(s.left) / 32),
                                   parms->pSrc->Stride(), 4 * words, h, 2);
    return 0;
}

// What a colour transfer's pattern is: the foreground register as the
// engine holds it, solidColor written into it, or the pool pattern.
enum class Pattern { Foreground, Solid, Brush };

// An 8-bpp source (translated) or a same-format one.
template <class Build>
SCODE ColourTransfer(GPEBltParms* parms, bool translated, Pattern pattern) {
    const RECTL& d = *parms->prclDst;
    const RECTL& s = *parms->prclSrc;
    const auto B = static_cast<DWORD>(parms->pDst->BytesPerPixel());
    const auto w = static_cast<DWORD>(Width(d)), h = static_cast<DWORD>(Height(d));
    const DWORD rowBytes = w * B;
    if (TooMuchData<Build>(static_cast<unsigned long long>((rowBytes + 3) / 4) * h)) return Emulate(parms);

    Build build;
    if (!build.Open(build.HostReserve(4 * ((rowBytes + 3) / 4) * h))) return Emulate(parms);
    WriteDestination(build, parms->pDst);
    DWORD cmd = RopBits(parms) | command::HOST_COLOR;
    if (pattern == Pattern::Brush) {
        cmd = RopBits(parms) | command::HOST_COLOR_PATTERN;
        build.Write(O2dPatternAddr, PatternWord(parms, true));
    } else if (pattern == Pattern::Solid) {
        build.Write(O2dFgColor, parms->solidColor);
    }
    WriteRectangleAndCommand(build, parms, 0, cmd);
    build.CloseForData();
    const BYTE* row = SourceRow(parms->pSrc, s.top);
    if (translated)
        BltRoutineTable.v8BppImageTransfer(row + s.left, parms->pSrc->Stride(), rowBytes, h, B, parms->pLookup);
    else
        BltRoutineTable.vImageTransfer(row + static_cast<ptrdiff_t>(s.left) * B, parms->pSrc->Stride(), rowBytes, h,
                                       1);
    return 0;
}

}  // namespace

template <class Build>
SCODE vMonoXfer(GPEBltParms* parms) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"vMonoXfer"));
    return MonoTransfer<Build>(parms, false);
}

// The brush is not turned for a rotated screen here: such blits are emulated.
template <class Build>
SCODE vPatMonoXfer(GPEBltParms* parms) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"vPatMonoXfer"));
    if (HardwareRotationOn()) return Emulate(parms);
    return MonoTransfer<Build>(parms, true);
}

template <class Build>
SCODE v8BppXfer(GPEBltParms* parms) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"v8BppXfer"));
    return ColourTransfer<Build>(parms, true, Pattern::Foreground);
}

template <class Build>
SCODE vNativeXfer(GPEBltParms* parms) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"vNativeXfer"));
    return ColourTransfer<Build>(parms, false, Pattern::Foreground);
}

// With a solid colour the colour stands for the pattern as it is given.
template <class Build>
SCODE vPat8BppXfer(GPEBltParms* parms) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"vPat8BppXfer"));
    return ColourTransfer<Build>(parms, true, Brushed(parms) ? Pattern::Brush : Pattern::Solid);
}

template <class Build>
SCODE vImagePatFill(GPEBltParms* parms) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"vImagePatFill"));
    const RECTL& d = *parms->prclDst;
    const RECTL& m = *parms->prclMask;
    const GPESurf* mask = parms->pMask;
    const auto w = static_cast<DWORD>(Width(d)), h = static_cast<DWORD>(Height(d));
    const DWORD words = MonoWordsPerRow(m.left, w);
    const unsigned long long total = static_cast<unsigned long long>(words) * h;
    // The direct build pushes to rising addresses: a mask beyond the window
    // would run past the register window.
    if constexpr (IsDirectBuild<Build>)
        if (total > kWindowWords) return Emulate(parms);
    if (TooMuchData<Build>(total)) return Emulate(parms);

    Build build;
    if (!build.Open(build.HostReserve(static_cast<DWORD>(4 * total)))) return Emulate(parms);
    WriteDestination(build, parms->pDst);
    build.Write(O2dSrcPos, static_cast<DWORD>(m.left) & 31);
    build.Write(O2dDstPos, Position(d.left, d.top));
    build.Write(O2dDimension, Dimension(d));
    build.Write(O2dClipTopLeft, clip::TOP.Put(static_cast<DWORD>(d.top)) | clip::LEFT.Put(static_cast<DWORD>(d.left)));
    build.Write(O2dClipBottomRight, clip::BOTTOM.Put(static_cast<DWORD>(d.bottom - 1)) |
                                        clip::RIGHT.Put(static_cast<DWORD>(d.right - 1)));
    build.Write(O2dFgColor, newer2d::TranslateColor(parms, parms->solidColor));
    DWORD cmd = command::MASK_FILL;
    if (HardwareRotationOn()) {
        build.Write(O2dDstRotationSize, RotationSize(parms->pDst));
        cmd |= command::ROTATE;
    }
    build.Write(O2dCommand, cmd);
    build.CloseForData();

    const BYTE* first = SourceRow(mask, m.top) + 4 * (static_cast<DWORD>(m.left) / 32);
    if constexpr (IsDirectBuild<Build>) {
        DWORD address = r2d::HOST_DATA_WINDOW;
        for (DWORD y = 0; y < h; ++y) {
            const BYTE* row = first + static_cast<ptrdiff_t>(y) * mask->Stride();
            for (DWORD k = 0; k < words; ++k, address += 4) {
                DWORD word;
                std::memcpy(&word, row + 4 * k, sizeof word);
                WriteEngineRegister(address, word);
            }
        }
    } else {
        BltRoutineTable.vImageTransfer(first, mask->Stride(), 4 * words, h, 2);
    }
    return 0;
}

#define OLDER_HOST_BUILDS(routine)                            \
    template SCODE routine<DirectBuild>(GPEBltParms*);        \
    template SCODE routine<CommandRunBuild>(GPEBltParms*);
OLDER_HOST_BUILDS(vMonoXfer)
OLDER_HOST_BUILDS(vPatMonoXfer)
OLDER_HOST_BUILDS(v8BppXfer)
OLDER_HOST_BUILDS(vNativeXfer)
OLDER_HOST_BUILDS(vPat8BppXfer)
OLDER_HOST_BUILDS(vImagePatFill)
#undef OLDER_HOST_BUILDS

}  // namespace older2d
