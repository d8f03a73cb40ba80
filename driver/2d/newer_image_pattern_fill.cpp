// The image pattern fill of the newer engine: a solid colour painted through
// a 1-bpp mask (ROP4 0xAAF0), the mask fed to the engine as host data whose 0
// bits leave the destination alone. It never declines a blit the engine can
// take; what it hands to the emulation is a mask whose words would not fit
// the host-data window of a direct build (they would run past the register
// window), and a mask RK60's direct build would have to realign across rows
// that do not start on a word.
//
// The direct builds push the mask words to ascending addresses of the
// host-data window. RK70's (shared with RK80) sends whole words of the mask
// and lets the engine skip the first mL mod 32 pixels; RK60's realigns a mask
// that does not start at pixel 0 so that its rows begin with pixel mL, and
// sends them from one word above the window's start. The command-run builds
// hand the mask rows to the routine table's transfer.
#include <cstring>

#include "driver/2d/blt_routines.h"
#include "driver/2d/newer_engine.h"
#include "driver/2d/newer_routines.h"
#include "driver/agp/engine_io.h"
#include "driver/agp/regs/run_format.h"
#include "driver/core/debug_zones.h"
#include "driver/core/device_objects.h"
#include "driver/core/tamber.h"
#include "platform/gpe/gpe_surf.h"

namespace newer2d {

using namespace r2d;

namespace {

// The words a direct build may push from the window's first address before
// it would leave the register window.
constexpr DWORD WINDOW_WORDS = (runs::HOST_DATA_WINDOW_END - HOST_DATA_WINDOW) / 4;

constexpr ReserveRow kMonoReserve{4, 1, 0, 0xF0};
// RK80's data runs: a 32-byte packet for each word of the mask.
constexpr ReserveRow kMonoReserveRK80{4, 8, 0, 0xC0};

SCODE Emulate(GPEBltParms* parms) {
    FirstDevice->EmulatedBltWrapper(parms);
    return 0;
}

struct Mask {
    const BYTE* buffer;
    LONG stride;
    DWORD rowBytes;  // the bytes of a row that hold its pixels
    RECTL rect;
    const BYTE* Row(LONG y) const { return buffer + static_cast<ptrdiff_t>(y) * static_cast<ptrdiff_t>(stride); }
};

// Every word of rows top to bottom - 1 from word left / 32 to word
// (right - 1) / 32, read whole, to consecutive window addresses from `first`.
void PushWholeWords(const Mask& mask, DWORD first) {
    const DWORD from = static_cast<DWORD>(mask.rect.left) / 32, to = static_cast<DWORD>(mask.rect.right - 1) / 32;
    DWORD address = first;
    for (LONG y = mask.rect.top; y < mask.rect.bottom; ++y) {
        const BYTE* row = mask.Row(y);
        for (DWORD k = from; k <= to; ++k, address += 4) {
            DWORD word;
            std::memcpy(&word, row + 4 * k, sizeof word);
            WriteEngineRegister(address, word);
        }
    }
}

// `rows` rows from the mask's top, each shifted so that pixel left becomes
// the most significant bit of its first byte, packed four bytes a word, every
// row starting a new word; from `first` on. A byte past the pixels of a mask
// row is never read: its bits would only fall after the rectangle's last
// pixel, and past the last row it may lie outside the mask.
void PushRealigned(const Mask& mask, DWORD rows, DWORD first) {
    const auto left = static_cast<DWORD>(mask.rect.left);
    const DWORD s = left % 8, from = left / 8;
    const auto n = static_cast<DWORD>(mask.rect.right - mask.rect.left + 7) / 8;
    DWORD address = first;
    for (DWORD y = 0; y < rows; ++y) {
        const BYTE* row = mask.Row(mask.rect.top + static_cast<LONG>(y));
        DWORD word = 0;
        for (DWORD j = 0; j < n; ++j) {
            DWORD byte = static_cast<DWORD>(row[from + j]) << s;
            if (s && from + j + 1 < mask.rowBytes) byte |= row[from + j + 1] >> (8 - s);
            word |= (byte & 0xFF) << (8 * (j % 4));
            if (j % 4 == 3 || j + 1 == n) {
                WriteEngineRegister(address, word);
                address += 4;
                word = 0;
            }
        }
    }
}

}  // namespace

template <class Build, HostVariant Variant>
SCODE vImagePatFill(GPEBltParms* parms) {
    constexpr bool direct = IsDirect<Build>;
    constexpr bool realigning = direct && Variant == HostVariant::RK60;
    if constexpr (realigning || (!direct && Variant == HostVariant::RK80))
        DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"vImagePatFill"));
    const RECTL& d = *parms->prclDst;
    const GPESurf* maskSurface = parms->pMask;
    const Mask mask{static_cast<const BYTE*>(maskSurface->Buffer()), maskSurface->Stride(),
                    static_cast<DWORD>(maskSurface->Width() + 7) / 8, *parms->prclMask};
    const LONG l = d.left, t = d.top;
    const auto w = static_cast<DWORD>(d.right - d.left), h = static_cast<DWORD>(d.bottom - d.top);
    const auto mL = static_cast<DWORD>(mask.rect.left);
    const bool realign = realigning && mL != 0;

    if constexpr (direct) {
        // The library's surfaces keep their rows on 4-byte boundaries; the
        // realignment is not done for a mask that does not.
        if (realign && mask.stride % 4 != 0) return Emulate(parms);
        const DWORD rowWords = realign ? (static_cast<DWORD>(mask.rect.right) - mL + 31) / 32
                                       : static_cast<DWORD>(mask.rect.right - 1) / 32 - mL / 32 + 1;
        const DWORD rows = realign ? h : static_cast<DWORD>(mask.rect.bottom - mask.rect.top);
        const unsigned long long words = static_cast<unsigned long long>(rowWords) * rows + (realign ? 1 : 0);
        if (words > WINDOW_WORDS) return Emulate(parms);
    }

    const HostDestination dst = HostDestinationOf(parms);
    const DWORD c = TranslateColor(parms, parms->solidColor);
    // The clip keeps the unrotated rectangle, which only an unturned
    // operation may be held to.
    const DWORD command = command::ROP3.Put(0xCC) | command::HOST_MONO | command::HOST_TRANSPARENT |
                          (HardwareRotationOn() ? 0 : command::CLIP) | dst.commandBits;
    const DWORD clipTopLeft = Position(l, t);
    const DWORD clipBottomRight = Position(l + static_cast<LONG>(w) - 1, t + static_cast<LONG>(h) - 1);

    if constexpr (realigning) {
        Build build;
        build.Write(R2dMode, dst.mode);
        build.Write(R2dDstBase, dst.base);
        build.Write(R2dPitch, dst.pitch);
        build.Write(R2dDstPos, dst.position);
        build.Write(R2dSrcPos, 0);
        build.Write(R2dDimension, dst.dimension);
        build.Write(R2dClipTopLeft, clipTopLeft);
        build.Write(R2dClipBottomRight, clipBottomRight);
        build.Write(R2dBgColor, ~c);
        build.Write(R2dFgColor, c);
        build.Write(R2dCommand, command);
        if (realign)
            PushRealigned(mask, h, HOST_DATA_WINDOW + 4);
        else
            PushWholeWords(mask, HOST_DATA_WINDOW);
        return 0;
    }

    const DWORD mb = (mL % 32 + w + 7) / 8;
    const DWORD m = 4 * ((mL % 32 + w + 31) / 32);
    constexpr bool packets = !direct && Variant == HostVariant::RK80;
    Build build;
    // A refused run leaves the emulation as the only way to draw it.
    if (!build.Open((packets ? kMonoReserveRK80 : kMonoReserve).Bytes(mb, h))) return Emulate(parms);
    build.Write(R2dMode, dst.mode);
    build.Write(R2dDstBase, dst.base);
    build.Write(R2dPitch, dst.pitch);
    build.Write(R2dSrcPos, mL & 31);
    build.Write(R2dClipTopLeft, clipTopLeft);
    build.Write(R2dClipBottomRight, clipBottomRight);
    build.Write(R2dFgColor, c);
    build.Write(R2dBgColor, ~c);
    build.Write(R2dDstPos, dst.position);
    build.Write(R2dDimension, dst.dimension);
    build.Write(R2dCommand, command);
    build.CloseForData();
    if constexpr (direct) {
        PushWholeWords(mask, HOST_DATA_WINDOW);
    } else {
        BltRoutineTable.vImageTransfer(mask.Row(mask.rect.top) + 4 * (mL / 32), mask.stride, packets ? mb : m, h, 2);
    }
    return 0;
}

template SCODE vImagePatFill<DirectBuild, HostVariant::RK60>(GPEBltParms*);
template SCODE vImagePatFill<DirectBuild, HostVariant::RK70>(GPEBltParms*);
template SCODE vImagePatFill<DirectBuild, HostVariant::RK80>(GPEBltParms*);
template SCODE vImagePatFill<CommandRunBuild, HostVariant::RK60>(GPEBltParms*);
template SCODE vImagePatFill<CommandRunBuild, HostVariant::RK70>(GPEBltParms*);
template SCODE vImagePatFill<CommandRunBuild, HostVariant::RK80>(GPEBltParms*);

}  // namespace newer2d
