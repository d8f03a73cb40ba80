// The registers of the integrated outputs' block (+0xC000) that the encoder,
// PHY and DisplayPort models read as stored, and the hot-plug event word.
// The models with behaviour behind a register declare their own rows; these
// are the rest the chip has, so that a write anywhere else is seen.
#include "driver/core/regs/dp_regs.h"
#include "driver/core/regs/hdmi_regs.h"
#include "driver/core/regs/output_regs.h"
#include "sim/board.h"

namespace sim::outputs {

void InstallIntegratedOutputRegisters(Board& board) {
    if (!board.Chip().hdmiEncoder && !board.Chip().displayPorts) return;
    RegisterWindow& mmio = board.Mmio();
    using namespace hdmi_regs;
    for (const DWORD offset : {ENCODER_ENABLE, ENCODER_START, PACKET_SELECT, PACKET_HEADER, CONTROL, ISLANDS, CTS_PACKET,
                               N_CTS, CTS_HIGH, AUDIO_CONTROL, AUDIO_FORMAT_SELECT, AUDIO_FORMAT})
        mmio.DeclareStorage("HDMI encoder", offset);
    // The 40-bit ratios take a word and the low byte of the next.
    for (const DWORD ratio : {REFERENCE_RATIO, SAMPLE_RATIO}) {
        mmio.DeclareStorage("HDMI audio ratio", ratio);
        mmio.DeclareStorage("HDMI audio ratio", ratio + 4);
    }
    for (DWORD i = 0; i < PACKET_BODY_DWORDS; ++i) mmio.DeclareStorage("HDMI packet body", PACKET_BODY + 4 * i);
    for (unsigned port = 0; port < dp_regs::PORT_COUNT; ++port)
        for (const DWORD offset : {dp_regs::CONTROL_2, dp_regs::STREAM_CONTROL, dp_regs::PHY_CONTROL, dp_regs::PHY_WORD_0,
                                   dp_regs::PHY_WORD_1, dp_regs::PHY_WORD_2, dp_regs::PHY_WORD_3})
            mmio.DeclareStorage("output PHY", dp_regs::PortRegister(port, offset));
    // The connectors' plug events: a plug sets its port's bit and the driver
    // acknowledges it with a 1, so a pass of the driver's poll sees each plug
    // once and leaves a sink that stays plugged alone.
    constexpr DWORD events = ::outputs::HOTPLUG_WATCH_PORT1 | ::outputs::HOTPLUG_WATCH_PORT2;
    mmio.AddRegister({.name = "hot-plug events", .offset = ::outputs::HOTPLUG_WATCH, .writable = ~events,
                      .clearOnWrite = events});
}

}  // namespace sim::outputs
