/*
 * Decodes the board's CR and SR registers into a RoutingState afresh on each State call, so no
 * decoded result can go stale between calls. Pad power and pipe selection are looked up in the
 * driver's own PAD_POWER and PORT_SOURCE tables, so changed rows there change the decoding here.
 * State takes the board lock while it gathers the registers; PipeRunning takes none itself.
 */
#include "sim/outputs/output_routing.h"

#include "driver/core/regs/crtc_regs.h"
#include "driver/core/regs/output_regs.h"

namespace sim::outputs {

namespace {

constexpr DWORD PAD_GROUPS[4] = {0x1, 0x2, 0x4, 0x8};

BYTE Reg(const Board& board, uint16_t reg) {
    return vga::IsSequencer(reg) ? board.SR(vga::IndexOf(reg)) : board.CR(vga::IndexOf(reg));
}

// A pad group is powered while all the bits its rows name are set.
bool Powered(const Board& board, DWORD group) {
    // Without this flag a group that no row names would pass every check and count as powered.
    bool named = false;
    for (const ::outputs::PadPowerRow& row : ::outputs::PAD_POWER) {
        if (row.maskBit != group) continue;
        named = true;
        if ((Reg(board, row.reg) & row.bits) != row.bits) return false;
    }
    return named;
}

// The first row for the port decides; a port without a row falls back to IGA1.
unsigned SourcePipe(const Board& board, DWORD port) {
    for (const ::outputs::PortSourceRow& row : ::outputs::PORT_SOURCE)
        if (row.maskBit == port) return (Reg(board, row.reg) & row.bit) ? IGA2 : IGA1;
    return IGA1;
}

}  // namespace

// An unknown group yields the entry for group 0x1, so compare the returned group if that matters.
const PadState& RoutingState::Pad(DWORD group) const {
    for (const PadState& pad : pads)
        if (pad.group == group) return pad;
    return pads[0];
}

bool OutputRouting::PipeRunning(unsigned pipe) const {
    return pipe == IGA1 ? (board_.CR(0x17) & crtc::CR17_IGA1_ENABLE) != 0
                        : (board_.CR(0x6A) & crtc::CR6A_IGA2_ENABLE) != 0;
}

RoutingState OutputRouting::State() const {
    // Recursive, so a thread already holding the board lock can call State.
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    RoutingState s;
    s.dac.on = (Reg(board_, ::outputs::CR36) & ::outputs::CR36_DAC_POWER_MASK) == 0;
    s.dac.pipe = (Reg(board_, ::outputs::SR16) & ::outputs::SR16_DAC_FROM_IGA2) ? IGA2 : IGA1;
    s.dac.pipeRunning = PipeRunning(s.dac.pipe);
    for (unsigned i = 0; i < 4; ++i)
        s.pads[i] = {PAD_GROUPS[i], Powered(board_, PAD_GROUPS[i]), SourcePipe(board_, PAD_GROUPS[i])};
    s.encoderPipe[0] = SourcePipe(board_, 0x10);
    s.encoderPipe[1] = SourcePipe(board_, 0x20);
    s.routing = static_cast<BYTE>((Reg(board_, ::outputs::CRD2) & ::outputs::CRD2_ROUTING_MASK) >> 2);
    s.hdmiLink = (Reg(board_, ::outputs::CRFF) & ::outputs::CRFF_HDMI_LINK) != 0;
    return s;
}

void InstallOutputRouting(Board& board) {
    board.Attach<OutputRouting>(board);
}

}  // namespace sim::outputs
