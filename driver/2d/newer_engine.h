// What every routine of the newer 2D engine (RK60, RK70, RK80) shares: the
// two builds of its register writes, the engine wait, the mode word of an
// operation, colour translation, and the geometry under hardware rotation.
//
// A routine is written once over a build: the direct build stores each
// register into the register window, the command-run build writes the same
// registers, in the same order and with the same values, as {offset, value}
// pairs of one register run that is closed with a flush.
#pragma once

#include <type_traits>

#include "driver/2d/register_run.h"
#include "driver/2d/regs/engine2d_regs.h"
#include "platform/gpe/blt_parms.h"
#include "platform/types.h"

class GPESurf;

namespace newer2d {

// The fixed reserves (bytes) of each routine's command run.
constexpr DWORD SOLID_FILL_RESERVE = 0xA0;
constexpr DWORD COPY_RESERVE = 0xA0;
constexpr DWORD CLEAR_RESERVE = 0xA0;
constexpr DWORD RESET_RESERVE = 0x3A0;
constexpr DWORD PATTERN_FILL_RESERVE = 672;

// Set-up reserve of a command run that host data follows: (n rounded up to
// `roundTo`, times `scale`, plus `rowExtra`) per row, plus `fixed`; n is the
// row's bytes of host data as the reserve counts them.
struct ReserveRow {
    DWORD roundTo;
    DWORD scale;
    DWORD rowExtra;
    DWORD fixed;
    DWORD Bytes(DWORD n, DWORD rows) const { return ((n + roundTo - 1) / roundTo * roundTo * scale + rowExtra) * rows + fixed; }
};

class DirectBuild {
public:
    bool Open(DWORD /*reserve*/) { return true; }
    void Write(DWORD offset, DWORD value);
    void Close() {}
    void CloseForData() {}
};

template <class Build>
constexpr bool IsDirect = std::is_same_v<Build, DirectBuild>;

// Plain {offset, value} pairs.
class CommandRunBuild : public RegisterRun {
public:
    void Write(DWORD offset, DWORD value) { Put(offset, value); }
};

// Spins until R2dStatus & (EngineBusyMask | 2) is 0; no time limit.
void WaitIdle();

// Hardware rotation is in effect: device object 0's flag and a non-zero code.
bool HardwareRotationOn();
DWORD RotationCode();

// Device object 0's mode word with bits 8-9 set to the depth of `dst`.
DWORD OperationMode(const GPESurf* dst);

// solidColor through pLookup, then through pConvert, as each is set.
DWORD TranslateColor(const GPEBltParms* parms, DWORD color);

// The pitch in bytes the engine steps by on `surface`: its stride, or under
// hardware rotation at 90 or 270 degrees the row length of the turned
// surface, height x (stride / width).
DWORD EnginePitch(const GPESurf* surface);

// `r` as the engine addresses it on `surface`: turned within the surface's
// rotation area under hardware rotation, else unchanged.
RECTL EngineRect(const GPESurf* surface, const RECTL& r);

// The destination registers of an operation fed with host data. Under
// hardware rotation the rectangle is turned and the engine starts at the
// corner where the unrotated rectangle's first pixel lands, placing the host
// pixels turned from there (commandBits); the host data itself keeps the
// unrotated width and height.
struct HostDestination {
    DWORD mode;
    DWORD base;
    DWORD pitch;
    DWORD position;
    DWORD dimension;
    DWORD commandBits;
};
HostDestination HostDestinationOf(const GPEBltParms* parms);

constexpr DWORD Position(LONG x, LONG y) {
    return r2d::position::Y.Put(static_cast<DWORD>(y)) | r2d::position::X.Put(static_cast<DWORD>(x));
}
// (height - 1) << 16 | (width - 1) of a non-empty rectangle.
constexpr DWORD Dimension(const RECTL& r) {
    return r2d::dimension::HEIGHT_MINUS_1.Put(static_cast<DWORD>(r.bottom - r.top - 1)) |
           r2d::dimension::WIDTH_MINUS_1.Put(static_cast<DWORD>(r.right - r.left - 1));
}
// The command word's ROP3: the low byte of rop4.
constexpr DWORD RopBits(const GPEBltParms* parms) { return r2d::command::ROP3.Put(parms->rop4 & 0xFF); }

}  // namespace newer2d
