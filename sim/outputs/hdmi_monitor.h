// HDMI on the board: the chip's integrated HDMI encoder (ChipRow::hdmiEncoder)
// and an HDMI monitor behind it or behind the HDMI transmitter of a
// bit-banged port.
//
// The integrated encoder (registers in driver/core/regs/hdmi_regs.h):
//  - sends while 0xC000 bit 0 (encoder on) and 0xC280 bit 1 (output) are set,
//    the transmitter it shares with the first DisplayPort carries it (CRFF
//    bit 0), is powered (0xC740 bits 25-26 set), out of reset (0xC748
//    bit 0 clear) and transmitting (0xC74C bit 5); its pipe is IGA2 while CRFF
//    bit 1 is set. 0xC280 bit 6 is DVI signalling: no data islands;
//  - takes the packet slots 0xC204-0xC224 as a packet when 0x80 (AVI) or 0x81
//    (audio) is written to 0xC200, and checks each parity byte and the
//    checksum as a sink would;
//  - latches N and CTS when 0xC29C (CTS bits 12-19) is written, with CTS bits
//    0-11 and N from 0xC298, and keeps every latched pair with the board time
//    it was latched at;
//  - holds the HD Audio stream format at 0xC4D8 that the audio side sets
//    (SetAudioFormat); the driver only reads it;
//  - reports a plugged sink on the connector's hot-plug: bits 30-31 of 0xC730
//    (01b a sink, 10b none), and bit 11 of 0x1280 set at each plug (a 1
//    written there clears it).
//
// The monitor shows the picture of the pipe that feeds its link, with that
// pipe's decoded timing and PLL clock, keeps the InfoFrames it received and
// regenerates the audio sample rate fs = f_TMDS x N / (128 x CTS), with CTS
// averaged over the time each value was in effect within a window of board time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/types.h"
#include "sim/board.h"
#include "sim/i2c/tmds_transmitters.h"
#include "sim/outputs/crt_monitor.h"

namespace sim::outputs {

class MonitorDdc;

// A packet as the sink decodes it from the slots.
struct InfoFramePacket {
    DWORD select = 0;  // 0x80 AVI, 0x81 audio
    std::array<BYTE, 3> header{};
    BYTE headerParity = 0;
    std::array<BYTE, 28> payload{};  // byte 0 the checksum
    std::array<BYTE, 4> subpacketParity{};
    bool parityOk = false;    // every parity byte is the BCH code of its bytes
    bool checksumOk = false;  // header and payload sum to 0 modulo 256
    BYTE Type() const { return header[0]; }
};

// The data-island BCH parity a sink checks (generator x^8 + x^7 + x^6 + 1,
// bits least significant first, the last stage in bit 0).
BYTE DataIslandParity(const BYTE* bytes, size_t count);

struct ClockRegeneration {
    uint64_t atMicroseconds = 0;  // board time at the latch
    DWORD n = 0;
    DWORD cts = 0;
};

class IntegratedHdmiEncoder : public Model, public i2c::TmdsSource {
public:
    explicit IntegratedHdmiEncoder(Board& board);

    bool LinkOn() const override;
    // Drives the connector's hot-plug.
    void SetReceiver(bool present) override;
    bool DviSignalling() const;
    unsigned Pipe() const;  // 0 IGA1, 1 IGA2
    // The TMDS clock: the pipe's PLL clock, halved while the downscaler runs
    // its pipe at twice the output's clock (CR89 bit 0); 0 before a PLL load.
    double TmdsClockHz() const;

    std::vector<InfoFramePacket> Packets() const;
    std::vector<ClockRegeneration> ClockValues() const;
    // The HD Audio stream format word, and the board time it was set at.
    void SetAudioFormat(DWORD format);
    uint64_t AudioFormatSetAt() const;

private:
    void TakePacket(DWORD select);
    void Latch();

    Board& board_;
    std::vector<InfoFramePacket> packets_;
    std::vector<ClockRegeneration> clock_;
    uint64_t formatSetAt_ = 0;
};

// What the monitor receives.
struct HdmiReception {
    ReceivedPicture picture;
    bool interlaced;      // the pipe's interlaced scan is on
    bool dviSignalling;   // no data islands (DVI mode, or a transmitter in DVI use)
};

class HdmiMonitor : public Model {
public:
    // Behind the integrated encoder, its EDID (with the E-DDC segment
    // pointer) on the hardware I2C controller's bus.
    HdmiMonitor(Board& board, IntegratedHdmiEncoder& encoder, std::vector<BYTE> edid);
    // Behind the HDMI transmitter of a bit-banged port, its EDID on that port;
    // the link leaves the chip by the pad group.
    HdmiMonitor(Board& board, i2c::HdmiTransmitter& transmitter, BYTE port, DWORD padGroup, std::vector<BYTE> edid);

    void Plug(std::vector<BYTE> edid);
    void Plug();
    void Unplug();
    bool Plugged() const;
    bool Integrated() const { return encoder_ != nullptr; }

    // Null while unplugged or dark.
    std::optional<HdmiReception> Received() const;
    // The InfoFrames of the integrated encoder while plugged in.
    std::vector<InfoFramePacket> InfoFrames() const;
    // The sample rate regenerated over board time [from, to), in Hz; 0 without
    // N and CTS in effect over the window, or without a clock.
    double RegeneratedRate(uint64_t fromMicroseconds, uint64_t toMicroseconds) const;

private:
    void Attach(i2c::I2CBus& bus, std::vector<BYTE> edid);

    Board& board_;
    IntegratedHdmiEncoder* encoder_ = nullptr;
    i2c::HdmiTransmitter* transmitter_ = nullptr;
    DWORD padGroup_ = 0;
    MonitorDdc* ddc_ = nullptr;
};

void InstallHdmiEncoder(Board& board);

}  // namespace sim::outputs
