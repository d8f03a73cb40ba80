#include "audio/controller/hd_controller.h"

using namespace hda;

namespace {

constexpr unsigned kResetPolls = 1000;
constexpr unsigned kRunPolls = 40;

// Writes bit 1 (the run bit of CORBCTL, RIRBCTL and SDnCTL byte 0) with the
// other bits kept, then polls until the hardware shows the requested state.
template <typename Read, typename Write>
DWORD WaitRunBit(Read read, Write write, DWORD run) {
    constexpr BYTE kRun = 0x02;
    const BYTE wanted = run ? kRun : 0;
    write(static_cast<BYTE>((read() & ~kRun) | wanted));
    StallExecution(1);
    BYTE now = read();
    for (unsigned polls = 0; (now & kRun) != wanted && polls < kRunPolls; ++polls) {
        StallExecution(1);
        now = read();
    }
    return (now & kRun) == wanted ? 0 : 1;
}

}  // namespace

DWORD CHDController::SetCorbRun(DWORD run) {
    const ControllerIo io = Io();
    return WaitRunBit([io] { return io.Read<CORBCTL>(); }, [io](BYTE value) { io.Write<CORBCTL>(value); }, run);
}

DWORD CHDController::SetRirbRun(DWORD run) {
    const ControllerIo io = Io();
    return WaitRunBit([io] { return io.Read<RIRBCTL>(); }, [io](BYTE value) { io.Write<RIRBCTL>(value); }, run);
}

DWORD CHDController::SetStreamRunBit(DWORD index, DWORD run) {
    const ControllerIo io = Io();
    auto read = [io, index] { return io.ReadStream<SDnCTL>(index); };
    if (SDnCTL::RUN::Get(read()) == (run ? 1 : 0)) return 0;
    return WaitRunBit(read, [io, index](BYTE value) { io.WriteStream<SDnCTL>(index, value); }, run);
}

// A controller found out of reset may still be moving data: every stream,
// the highest descriptor first, then the command and response rings stop
// before the reset pulls the link down under them.
DWORD CHDController::StopRunningController() {
    const unsigned descriptors = unsigned{iss} + oss + bss;
    for (unsigned n = descriptors; n-- > 0;)
        if (SetStreamRunBit(n, 0) != 0) return 1;
    if (SetCorbRun(0) != 0) return 1;
    if (SetRirbRun(0) != 0) return 1;
    return 0;
}

DWORD CHDController::ResetController() {
    const ControllerIo io = Io();
    io.Write<GCTL>(GCTL::CRST::Put(io.Read<GCTL>(), 0));
    StallExecution(1);
    DWORD gctl = io.Read<GCTL>();
    for (unsigned polls = 0; GCTL::CRST::Get(gctl) && polls < kResetPolls; ++polls) {
        StallExecution(1);
        gctl = io.Read<GCTL>();
    }
    if (GCTL::CRST::Get(gctl)) return 1;

    io.Write<GCTL>(GCTL::CRST::Put(gctl, 1));
    StallExecution(1);
    gctl = io.Read<GCTL>();
    for (unsigned polls = 0; !GCTL::CRST::Get(gctl) && polls < kResetPolls; ++polls) {
        StallExecution(1);
        gctl = io.Read<GCTL>();
    }
    return GCTL::CRST::Get(gctl) ? 0 : 1;
}
