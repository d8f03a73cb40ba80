// Output plumbing of the chip: the pad-power groups, the port-source bits that
// put an output port on IGA2, the routing of the integrated panel and TMDS
// ports, the chipset DAC's power and source, the depth and double-scan bits a
// CRT mode sets, the panel scaler's fields and the hot-plug watch bits.
// Layout only: the driver writes through it and the simulated chip decodes it.
#pragma once

#include <cstdint>

#include "driver/core/regs/register_field.h"
#include "driver/core/regs/vga_ports.h"

namespace outputs {

using vga::CR;
using vga::SR;

// Pad power: an output's PortPowerMask names the groups it needs; a group is
// powered while all of its bits are set.
struct PadPowerRow {
    uint32_t maskBit;
    uint16_t reg;
    uint8_t bits;
};
constexpr PadPowerRow PAD_POWER[] = {
    {0x1, SR(0x1E), 0xC0},
    {0x2, SR(0x1E), 0x30},
    {0x8, SR(0x2A), 0x03},
    {0x4, SR(0x2A), 0x0C},
};

// Port source: an output's PortSourceMask names the ports it is driven
// through; a port is fed by IGA2 while its bit is set, by IGA1 while clear.
struct PortSourceRow {
    uint32_t maskBit;
    uint16_t reg;
    uint8_t bit;
};
constexpr PortSourceRow PORT_SOURCE[] = {
    {0x1, CR(0x96), 0x10},
    {0x2, CR(0x9B), 0x10},
    {0x8, CR(0x99), 0x10},
    {0x4, CR(0x97), 0x10},
    {0x10, CR(0xFF), 0x02},
    {0x20, CR(0xFF), 0x04},
};

// Routing of the integrated LVDS/DVP and TMDS ports: CRD2 bits 2-7 (bits 0-1
// belong to the panel path and are kept).
constexpr uint16_t CRD2 = CR(0xD2);
constexpr uint8_t CRD2_ROUTING_MASK = 0xFC;
constexpr uint8_t ROUTING_DUAL_CHANNEL_PANEL = 0x2B;
constexpr uint8_t ROUTING_PANEL = 0x0B;
constexpr uint8_t ROUTING_TMDS_AND_PANEL = 0x13;
constexpr uint8_t ROUTING_TMDS = 0x10;

// CRFF bit 0: which integrated encoder the shared transmitter carries, 0 the
// first DisplayPort encoder, 1 the HDMI encoder.
constexpr uint16_t CRFF = CR(0xFF);
constexpr uint8_t CRFF_HDMI_LINK = 0x01;

// The chipset DAC: CR36 bits 4-5 are its power state (0 on, 3 off); SR16 bit 6
// feeds it from IGA2.
constexpr uint16_t CR36 = CR(0x36);
constexpr uint8_t CR36_DAC_POWER_MASK = 0x30;
constexpr uint8_t CR36_DAC_OFF = 0x30;
constexpr uint16_t SR16 = SR(0x16);
constexpr uint8_t SR16_DAC_FROM_IGA2 = 0x40;

// IGA2 output control: CR6A bit 6 runs the pipe (crtc_regs.h), bit 7 is set
// by the restart sequence after its source changed; CR91 bit 5 is cleared for
// every output IGA2 drives.
constexpr uint16_t CR6A = CR(0x6A);
constexpr uint8_t CR6A_IGA2_RUN = 0x40;
constexpr uint8_t CR6A_IGA2_RESET = 0x80;
constexpr uint16_t CR91 = CR(0x91);
constexpr uint8_t CR91_IGA2_OUTPUT_OFF = 0x20;
// Cleared when every output goes off.
constexpr uint16_t CR33 = CR(0x33);
constexpr uint8_t CR33_BIT6 = 0x40;
constexpr uint16_t CR67 = CR(0x67);
constexpr uint8_t CR67_BIT5 = 0x20;

// Depth: SR15 (mask 0xFE) for IGA1, CR67 bits 6-7 for IGA2.
constexpr uint16_t SR15 = SR(0x15);
constexpr uint8_t SR15_DEPTH_MASK = 0xFE;
constexpr uint8_t SR15_DEPTH_8 = 0x22;
constexpr uint8_t SR15_DEPTH_16 = 0xB6;
constexpr uint8_t SR15_DEPTH_32 = 0xAE;
constexpr uint8_t CR67_DEPTH_MASK = 0xC0;
constexpr uint8_t CR67_DEPTH_8 = 0x00;
constexpr uint8_t CR67_DEPTH_16 = 0x40;
constexpr uint8_t CR67_DEPTH_32 = 0xC0;

// IGA1 double scan for the smallest modes: CR09 bit 7 and CR33 bit 3.
constexpr uint16_t CR09 = CR(0x09);
constexpr uint8_t CR09_DOUBLE_SCAN = 0x80;
constexpr uint8_t CR33_DOUBLE_SCAN = 0x08;

// Drive strength of a transmitter DAC's port.
constexpr uint16_t CR9B = CR(0x9B);
constexpr uint8_t CR9B_DRIVE_MASK = 0x0F;

// Panel scaler. Factors: horizontal 12 bits over CR9F[1:0], CR77, CR79[5:4];
// vertical 11 bits over CR79[3], CR78, CR79[7:6].
constexpr RegisterFieldList SCALER_HORIZONTAL = {3, {{CR(0x9F), 0, 1}, {CR(0x77), 0, 7}, {CR(0x79), 4, 5}}};
constexpr RegisterFieldList SCALER_VERTICAL = {3, {{CR(0x79), 3, 3}, {CR(0x78), 0, 7}, {CR(0x79), 6, 7}}};
constexpr uint16_t CR79 = CR(0x79);
constexpr uint8_t CR79_SCALER_ON = 0x01;
constexpr uint8_t CR79_HORIZONTAL_ON = 0x02;
constexpr uint8_t CR79_VERTICAL_ON = 0x04;
constexpr uint16_t CRA2 = CR(0xA2);
constexpr uint8_t CRA2_HORIZONTAL = 0x80;
constexpr uint8_t CRA2_HORIZONTAL_EXTRA = 0x40;
constexpr uint8_t CRA2_VERTICAL = 0x08;
constexpr uint16_t CR89 = CR(0x89);
constexpr uint8_t CR89_DOWNSCALE = 0x01;
constexpr uint8_t CR89_WIDE_PANEL = 0x80;
// CRFD: bit 7 gives the scaler to IGA1, bit 5 is cleared with it for mode 1,
// bit 0 selects the panel timing (chips with the downscaler).
constexpr uint16_t CRFD = CR(0xFD);
constexpr uint8_t CRFD_SCALER_IGA1 = 0x80;
constexpr uint8_t CRFD_BIT5 = 0x20;
constexpr uint8_t CRFD_PANEL_TIMING = 0x01;

// Hot-plug watch bits of the integrated HDMI / first DisplayPort (bit 11) and
// the second DisplayPort (bit 13).
constexpr uint32_t HOTPLUG_WATCH = 0x1280;
constexpr uint32_t HOTPLUG_WATCH_PORT1 = 0x800;
constexpr uint32_t HOTPLUG_WATCH_PORT2 = 0x2000;
// Hot-plug state in bits 30-31 of the ports' AUX status registers; 10b: no sink.
constexpr uint32_t HOTPLUG_STATUS_PORT1 = 0xC730;
constexpr uint32_t HOTPLUG_STATUS_PORT2 = 0xC7B0;
constexpr uint32_t HOTPLUG_STATE_MASK = 0xC0000000;
constexpr uint32_t HOTPLUG_STATE_NO_SINK = 0x80000000;
// Bit 1 of 0xC280 (the integrated encoder's interlaced scan) is cleared before
// a plugged sink is brought up.
constexpr uint32_t ENCODER_CONTROL = 0xC280;
constexpr uint32_t ENCODER_CONTROL_BIT1 = 0x2;

}  // namespace outputs
