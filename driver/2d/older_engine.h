// What every routine of the older 2D engine (RK10, RK20, RK50) shares: the
// two transports of its register writes, the engine wait, the mode word of an
// operation, the pitch and rotation sizes under hardware rotation.
//
// A routine is written once over a build: the direct build stores each
// register into the register window, the command-run build writes the same
// registers, in the same order and with the same values, as pairs of one
// register run closed with a flush. RK20's runs carry {0xF0000000 | offset >> 2,
// value}; RK50's carry plain {offset, value} under the manager's header. The
// one command-run build serves both chips: the pair form is the chip's.
//
// No routine waits for the engine before programming it: only the solid fill
// waits after its command, and the clear's direct build before it.
#pragma once

#include <type_traits>

#include "driver/2d/register_run.h"
#include "driver/2d/regs/older_engine2d_regs.h"
#include "platform/gpe/blt_parms.h"
#include "platform/types.h"

class GPESurf;

namespace older2d {

// The fixed reserves (bytes) of each routine's command run.
constexpr DWORD ROUTINE_RESERVE = 160;  // fills, pattern fills, copies, the clear and the block copies
constexpr DWORD RESET_RESERVE = 960;

class DirectBuild {
public:
    bool Open(DWORD /*reserve*/) { return true; }
    void Write(DWORD offset, DWORD value);
    void Close() {}
    // Host-data routines: the data follow the command at once.
    void CloseForData() {}
    DWORD HostReserve(DWORD /*dataBytes*/) const { return 0; }
};

// The chip's own pair form (RK20's or the plain one of RK50).
class CommandRunBuild : public RegisterRun {
public:
    bool Open(DWORD reserve);
    void Write(DWORD offset, DWORD value) { Put(legacyPairs_ ? o2d::run::PairWord(offset) : offset, value); }
    // The set-up run's reserve: the data bytes and room for the pairs and
    // the data run's framing (196 on RK20, 208 on RK50).
    static DWORD HostReserve(DWORD dataBytes);
    // RK20's run format (pairs of its own, its own host-data runs).
    static bool LegacyRuns();

private:
    bool legacyPairs_ = false;
};

template <class Build>
constexpr bool IsDirectBuild = std::is_same_v<Build, DirectBuild>;

// Spins until status & (EngineBusyMask | 2) is 0; no time limit.
void WaitIdle();

// Hardware rotation is in effect: device object 0's flag and a non-zero angle.
bool HardwareRotationOn();
DWORD RotationCode();

// Device object 0's mode word with bits 8-9 set to the depth of `dst`.
DWORD OperationMode(const GPESurf* dst);

// The pitch in bytes the engine steps by on `surface`: its stride, or under
// hardware rotation at 90 or 270 degrees the row length of the turned
// surface, height x (stride / width).
DWORD EnginePitch(const GPESurf* surface);

// (screen height - 1) << 16 | (screen width - 1) of `surface`.
DWORD RotationSize(const GPESurf* surface);

constexpr DWORD Position(LONG x, LONG y) {
    return o2d::position::Y.Put(static_cast<DWORD>(y)) | o2d::position::X.Put(static_cast<DWORD>(x));
}
// (height - 1) << 16 | (width - 1) of a non-empty rectangle.
constexpr DWORD Dimension(const RECTL& r) {
    return o2d::dimension::HEIGHT_MINUS_1.Put(static_cast<DWORD>(r.bottom - r.top - 1)) |
           o2d::dimension::WIDTH_MINUS_1.Put(static_cast<DWORD>(r.right - r.left - 1));
}
// The pitch word of an operation without a video-memory source.
constexpr DWORD DestinationPitch(DWORD pitch) { return (pitch & 0xFFF8) << 13 | o2d::pitch::ENABLE; }
// The command word's ROP3: the low byte of rop4.
constexpr DWORD RopBits(const GPEBltParms* parms) { return o2d::command::ROP3.Put(parms->rop4 & 0xFF); }

}  // namespace older2d
