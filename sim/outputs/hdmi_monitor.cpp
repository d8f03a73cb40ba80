/*
 * Models the chip's HDMI encoder as a sink sees it, and a monitor behind either that encoder or an
 * external transmitter. Register writes trigger the encoder's work: a packet select captures the
 * packet slots with their check results, and a write of the high CTS bits records an N and CTS
 * pair with its time. Both lists only grow, and the monitor reads them later to report InfoFrames
 * and the audio rate. Plugging changes the DDC device first and then the receiver sense of
 * whichever source is in use.
 */
#include "sim/outputs/hdmi_monitor.h"

#include <stdexcept>

#include "driver/core/regs/hdmi_regs.h"
#include "platform/threads.h"
#include "sim/display/display_decode.h"
#include "sim/i2c/i2c_buses.h"
#include "sim/outputs/display_ports.h"
#include "sim/outputs/monitor_ddc.h"
#include "sim/outputs/output_routing.h"

namespace sim::outputs {

namespace {

using namespace hdmi_regs;

constexpr DWORD HOTPLUG_STATUS = 0xC730;
constexpr DWORD HOTPLUG_STATE_MASK = 0xC0000000;
constexpr DWORD HOTPLUG_SINK = 0x1;
constexpr DWORD HOTPLUG_NO_SINK = 0x2;
constexpr DWORD HOTPLUG_WATCH = 0x1280;
constexpr DWORD HOTPLUG_WATCH_PORT1 = 0x800;

BYTE Byte(DWORD word, unsigned i) {
    return static_cast<BYTE>(word >> (8 * i));
}

}  // namespace

// Shifts the bytes through an 8-bit feedback register that starts at 0, so zero bytes give parity
// 0. A single byte 0x80 leaves r at 0 for seven steps; its last bit feeds back and the result is
// 0x83.
BYTE DataIslandParity(const BYTE* bytes, size_t count) {
    BYTE r = 0;
    for (size_t i = 0; i < count; ++i) {
        for (unsigned bit = 0; bit < 8; ++bit) {
            const bool feedback = (((bytes[i] >> bit) ^ r) & 1) != 0;
            r >>= 1;
            if (feedback) r ^= 0x83;
        }
    }
    return r;
}

IntegratedHdmiEncoder::IntegratedHdmiEncoder(Board& board) : board_(board) {
    RegisterWindow& mmio = board.Mmio();
    mmio.AddRegister({.name = "HDMI packet select", .offset = PACKET_SELECT,
                      .write = [this](DWORD, DWORD now) { TakePacket(now); }});
    mmio.AddRegister({.name = "HDMI CTS packet", .offset = CTS_PACKET});
    mmio.AddRegister({.name = "HDMI N and CTS low", .offset = N_CTS});
    // This write completes a pair, so N and the low CTS bits have to be in place before it. Latch
    // reads the register back instead of taking the hook's argument, and so relies on the new
    // value being stored already.
    mmio.AddRegister({.name = "HDMI CTS high", .offset = CTS_HIGH, .write = [this](DWORD, DWORD) { Latch(); }});
    // The audio side's register: the driver reads it, writes do not reach it.
    mmio.AddRegister({.name = "HDMI audio format", .offset = AUDIO_FORMAT, .writable = 0});
}

bool IntegratedHdmiEncoder::LinkOn() const {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    const RegisterWindow& mmio = board_.Mmio();
    return (mmio.Peek(ENCODER_ENABLE) & ENCODER_ENABLE_BIT) && (mmio.Peek(CONTROL) & CONTROL_OUTPUT) &&
           (board_.CR(vga::IndexOf(CRFF)) & CRFF_HDMI_LINK) && (mmio.Peek(PHY) & PHY_POWER) == PHY_POWER &&
           !(mmio.Peek(PHY_RESET) & 0x1) && (mmio.Peek(PHY_CONTROL) & PHY_TRANSMIT);
}

void IntegratedHdmiEncoder::SetReceiver(bool present) {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    // With DisplayPort models on the board the hot-plug state is set through port 0. Otherwise the
    // two state bits are poked directly, keeping the rest of the word: a sink gives 0x40000000, no
    // sink 0x80000000.
    if (auto* ports = board_.Find<DisplayPorts>()) {
        ports->Port(0).SetHotPlugState(present ? HOTPLUG_SINK : HOTPLUG_NO_SINK);
    } else {
        RegisterWindow& mmio = board_.Mmio();
        mmio.Poke(HOTPLUG_STATUS, (mmio.Peek(HOTPLUG_STATUS) & ~HOTPLUG_STATE_MASK) |
                                      (present ? HOTPLUG_SINK : HOTPLUG_NO_SINK) << 30);
    }
    // An unplug raises no event here, and one not yet acknowledged stays set.
    if (present) board_.Mmio().Poke(HOTPLUG_WATCH, board_.Mmio().Peek(HOTPLUG_WATCH) | HOTPLUG_WATCH_PORT1);
}

bool IntegratedHdmiEncoder::DviSignalling() const {
    return (board_.MmioLatch(CONTROL) & CONTROL_DVI_MODE) != 0;
}

unsigned IntegratedHdmiEncoder::Pipe() const {
    return (board_.CR(vga::IndexOf(CRFF)) & CRFF_HDMI_IGA2) ? IGA2 : IGA1;
}

double IntegratedHdmiEncoder::TmdsClockHz() const {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    const auto* decode = board_.Find<display::DisplayDecode>();
    if (!decode) return 0;
    const double clockHz = decode->PixelClockHz(Pipe());
    // With the bit set, a 148.5 MHz pixel clock gives 74.25 MHz on the link.
    return (board_.CR(vga::IndexOf(CR89)) & CR89_HALF_CLOCK) ? clockHz / 2 : clockHz;
}

std::vector<InfoFramePacket> IntegratedHdmiEncoder::Packets() const {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    return packets_;
}

std::vector<ClockRegeneration> IntegratedHdmiEncoder::ClockValues() const {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    return clock_;
}

void IntegratedHdmiEncoder::SetAudioFormat(DWORD format) {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    board_.Mmio().Poke(AUDIO_FORMAT, format);
    formatSetAt_ = platform::BoardTimeMicroseconds();
}

uint64_t IntegratedHdmiEncoder::AudioFormatSetAt() const {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    return formatSetAt_;
}

void IntegratedHdmiEncoder::TakePacket(DWORD select) {
    if (select != PACKET_AVI && select != PACKET_AUDIO) return;
    const RegisterWindow& mmio = board_.Mmio();
    InfoFramePacket p;
    p.select = select;
    const DWORD header = mmio.Peek(PACKET_HEADER);
    for (unsigned i = 0; i < 3; ++i) p.header[i] = Byte(header, i);
    p.headerParity = Byte(header, 3);
    p.parityOk = DataIslandParity(p.header.data(), 3) == p.headerParity;
    for (unsigned k = 0; k < SUBPACKETS; ++k) {
        // Each subpacket takes two dwords: four data bytes in the first, three more and the parity
        // in the second. Subpacket 2 starts 16 bytes into the body and fills payload bytes 14 to
        // 20.
        const DWORD low = mmio.Peek(PACKET_BODY + 8 * k);
        const DWORD high = mmio.Peek(PACKET_BODY + 8 * k + 4);
        BYTE* sub = p.payload.data() + SUBPACKET_BYTES * k;
        for (unsigned i = 0; i < 4; ++i) sub[i] = Byte(low, i);
        for (unsigned i = 0; i < 3; ++i) sub[4 + i] = Byte(high, i);
        p.subpacketParity[k] = Byte(high, 3);
        p.parityOk = p.parityOk && DataIslandParity(sub, SUBPACKET_BYTES) == p.subpacketParity[k];
    }
    // Parity bytes stay out of the checksum. With header 82 02 0D and an otherwise zero payload,
    // payload byte 0 has to be 6F, as 0x91 + 0x6F = 0x100.
    DWORD sum = 0;
    for (BYTE b : p.header) sum += b;
    for (BYTE b : p.payload) sum += b;
    p.checksumOk = (sum & 0xFF) == 0;
    // The packet is kept even when a check failed; the flags carry the result.
    packets_.push_back(p);
}

void IntegratedHdmiEncoder::Latch() {
    const RegisterWindow& mmio = board_.Mmio();
    const DWORD low = mmio.Peek(N_CTS);
    // CTS 74250 is 0x1220A: 0x12 comes from the high register and 0x20A from the top of the low
    // one.
    const DWORD cts = (mmio.Peek(CTS_HIGH) & CTS_HIGH_MASK) << 12 | low >> N_CTS_LOW_SHIFT;
    clock_.push_back({platform::BoardTimeMicroseconds(), low & N_FIELD, cts});
}

HdmiMonitor::HdmiMonitor(Board& board, IntegratedHdmiEncoder& encoder, std::vector<BYTE> edid)
    : board_(board), encoder_(&encoder) {
    auto* buses = board.Find<i2c::I2CBuses>();
    if (!buses || !buses->Controller()) throw std::invalid_argument("no hardware I2C controller for the HDMI DDC");
    Attach(buses->Controller()->Bus(), std::move(edid));
}

HdmiMonitor::HdmiMonitor(Board& board, i2c::HdmiTransmitter& transmitter, BYTE port, DWORD padGroup,
                         std::vector<BYTE> edid)
    : board_(board), transmitter_(&transmitter), padGroup_(padGroup) {
    auto* buses = board.Find<i2c::I2CBuses>();
    i2c::I2CBus* bus = buses ? buses->Port(port) : nullptr;
    if (!bus) throw std::invalid_argument("no DDC bus behind that port");
    Attach(*bus, std::move(edid));
}

void HdmiMonitor::Attach(i2c::I2CBus& bus, std::vector<BYTE> edid) {
    ddc_ = &bus.Attach<MonitorDdc>(std::move(edid));
    // Each constructor sets one of encoder_ and transmitter_ before Attach runs, so a null
    // encoder_ means the transmitter is there.
    if (encoder_) encoder_->SetReceiver(ddc_->Plugged());
    else transmitter_->SetReceiver(ddc_->Plugged());
}

void HdmiMonitor::Plug(std::vector<BYTE> edid) {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    ddc_->Load(std::move(edid));
    // Plug takes the lock again, which works because the mutex is recursive. Holding it across
    // both steps keeps other lock holders from seeing the new EDID with the old receiver sense.
    Plug();
}

void HdmiMonitor::Plug() {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    ddc_->SetPlugged(true);
    if (encoder_) encoder_->SetReceiver(ddc_->Plugged());
    else transmitter_->SetReceiver(ddc_->Plugged());
}

void HdmiMonitor::Unplug() {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    ddc_->SetPlugged(false);
    if (encoder_) encoder_->SetReceiver(false);
    else transmitter_->SetReceiver(false);
}

bool HdmiMonitor::Plugged() const {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    return ddc_->Plugged();
}

std::optional<HdmiReception> HdmiMonitor::Received() const {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    const auto* routing = board_.Find<OutputRouting>();
    const auto* decode = board_.Find<display::DisplayDecode>();
    if (!routing || !decode || !ddc_->Plugged()) return std::nullopt;
    unsigned pipe = IGA1;
    bool dvi = false;
    if (encoder_) {
        if (!encoder_->LinkOn()) return std::nullopt;
        pipe = encoder_->Pipe();
        dvi = encoder_->DviSignalling();
    } else {
        if (!transmitter_->LinkOn()) return std::nullopt;
        const PadState pad = routing->State().Pad(padGroup_);
        if (pad.group != padGroup_ || !pad.powered) return std::nullopt;
        pipe = pad.pipe;
        dvi = transmitter_->Get(0xAF) != 0x16;
    }
    if (!routing->PipeRunning(pipe)) return std::nullopt;
    const bool interlaced = pipe == IGA2 ? (board_.CR(vga::IndexOf(CR67)) & CR67_INTERLACED) != 0
                                         : (board_.CR(vga::IndexOf(CR33)) & CR33_INTERLACED) != 0;
    return HdmiReception{{pipe, decode->Timing(pipe), decode->PixelClockHz(pipe), decode->StartAddress(pipe),
                          decode->LineOffsetBytes(pipe)},
                         interlaced, dvi};
}

std::vector<InfoFramePacket> HdmiMonitor::InfoFrames() const {
    // The encoder captures packets while the monitor is unplugged too, so after a replug the list
    // includes those.
    if (!encoder_ || !Plugged()) return {};
    return encoder_->Packets();
}

double HdmiMonitor::RegeneratedRate(uint64_t from, uint64_t to) const {
    if (!encoder_ || to <= from) return 0;
    const std::vector<ClockRegeneration> values = encoder_->ClockValues();
    const double clockHz = encoder_->TmdsClockHz();
    // The time-weighted mean of CTS; N must not change within the window.
    double weighted = 0;
    DWORD n = 0;
    // Each latch holds until the next one, and the last holds to the end of the window. Spans are
    // clipped to the window, so pairs replaced before it began are skipped and cannot fail the
    // checks. CTS 74250 for half the window and 74252 for the other half average to 74251.
    for (size_t i = 0; i < values.size(); ++i) {
        const uint64_t start = std::max(values[i].atMicroseconds, from);
        const uint64_t end = i + 1 < values.size() ? std::min(values[i + 1].atMicroseconds, to) : to;
        if (end <= start) continue;
        if (values[i].cts == 0 || (n && values[i].n != n)) return 0;
        n = values[i].n;
        weighted += static_cast<double>(values[i].cts) * static_cast<double>(end - start);
    }
    // A first latch later than the window's start leaves part of it without a CTS, so no rate is
    // given.
    if (values.empty() || values.front().atMicroseconds > from || n == 0 || clockHz == 0) return 0;
    const double cts = weighted / static_cast<double>(to - from);
    // The clock is the one at the time of the call, so the result assumes it was the same during
    // the window. 74.25 MHz, N 6144 and CTS 74250 give 48000 Hz.
    return clockHz * n / (128.0 * cts);
}

void InstallHdmiEncoder(Board& board) {
    if (board.Chip().hdmiEncoder) board.Attach<IntegratedHdmiEncoder>(board);
}

}  // namespace sim::outputs
