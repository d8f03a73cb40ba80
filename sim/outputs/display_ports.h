// The two integrated DisplayPort transmitters of the chips that have them
// (ChipRow::displayPorts), as far as their AUX channels and hot-plug reach,
// and the sinks a test plugs into them.
//
// Each port's AUX engine runs the command register's transaction whenever its
// control bits 0-3 are written as 3: address in bits 12 up, count in bits 4-8,
// request 9 native read, 8 native write, 4 I2C write with middle-of-
// transaction, 1 I2C read. Native requests reach the sink's DPCD, I2C
// requests the I2C bus behind its AUX channel. A read's bytes land at the
// front of the read-data window; the rest of the window, and the whole window
// after a failed transaction, keeps what it held. The status bits say done
// (bit 2), defer (bit 3) or error (bits 26-29, cleared by writing 0 into
// them); idle (control 0) clears done and defer.
//
// Hot-plug is the test's: the top two bits of each port's AUX status register
// (port 1 senses a sink on bit 30, port 2 has none while they read 10b), kept
// in the register where a bus write does not reach them; a test may also poke
// them there. A port without a sink reads 10b, and AUX transactions on it
// time out.
//
// Fault switches: a per-port script of replies that the next attempts get
// before the sink is reached (an error or a defer k times), a DPCD that does
// not answer, and a sink whose I2C devices acknowledge nothing.
#pragma once

#include <array>
#include <deque>
#include <memory>
#include <vector>

#include "platform/types.h"
#include "sim/board.h"
#include "sim/i2c/i2c_bus.h"

namespace sim::outputs {

enum class AuxReply { Ack, Defer, Nack, Timeout };

// Error codes the engine puts in bits 26-29.
constexpr DWORD AUX_ERROR_TIMEOUT = 0x1;  // no reply from the sink
constexpr DWORD AUX_ERROR_NACK = 0x2;

// One attempt as the sink's side of the channel saw it.
struct AuxTransaction {
    DWORD request = 0;
    DWORD address = 0;  // DPCD address, or the 7-bit I2C address
    DWORD count = 0;
    std::array<BYTE, 16> writeWindow{};  // the write-data window when it ran
    std::vector<BYTE> data;  // bytes the sink took (writes) or gave (reads)
    AuxReply reply = AuxReply::Timeout;
};

// A DisplayPort sink: its DPCD as a byte array with capability setters, and
// the I2C bus behind its AUX channel with the EDID EEPROM at 0xA0 and, when
// given, an EDID 2.0 EEPROM at 0xA2.
class DpSink {
public:
    static constexpr DWORD kDpcdSize = 0x1000;
    // Receiver capabilities 0x000-0x00B of a DP 1.1a sink of four lanes at
    // 2.7 Gb/s with enhanced framing.
    static constexpr std::array<BYTE, 12> kCapabilities = {0x11, 0x0A, 0x84, 0x01, 0x01, 0x00,
                                                           0x01, 0x00, 0x02, 0x00, 0x00, 0x00};

    DpSink(std::recursive_mutex& lock, std::vector<BYTE> edid, std::vector<BYTE> edid2);

    void SetCapabilities(const std::vector<BYTE>& bytes);  // from 0x000 on
    void SetMaxLinkRate(BYTE code);                        // 0x06 1.62 Gb/s, 0x0A 2.7 Gb/s
    void SetMaxLaneCount(BYTE lanes, bool enhancedFraming);
    BYTE Dpcd(DWORD address) const;
    // Any byte, such as the link status 0x202-0x207 a training reads.
    void SetDpcd(DWORD address, BYTE value);
    // Writable over AUX: link configuration 0x100-0x106 and power 0x600.
    static bool Writable(DWORD address);

    void SetDpcdAnswering(bool answering) { dpcdAnswering_ = answering; }
    void SetI2cAnswering(bool answering);
    i2c::I2CBus& I2c() { return bus_; }

    AuxReply Native(DWORD request, DWORD address, const std::array<BYTE, 16>& window, DWORD count,
                    std::vector<BYTE>* data);
    AuxReply I2cOverAux(DWORD request, DWORD address, const std::array<BYTE, 16>& window, DWORD count,
                        std::vector<BYTE>* data);

private:
    std::array<BYTE, kDpcdSize> dpcd_{};
    bool dpcdAnswering_ = true;
    i2c::I2CBus bus_;
    std::vector<i2c::I2CDevice*> devices_;
};

// One port's AUX engine, hot-plug and sink.
class DpPort {
public:
    DpPort(Board& board, unsigned index);

    // A new sink behind the port, shown by hot-plug.
    DpSink& Plug(std::vector<BYTE> edid = {}, std::vector<BYTE> edid2 = {});
    // No sink, and hot-plug shows none.
    void Unplug();
    // Bits 30-31 of the status register as they read, whatever is plugged.
    void SetHotPlugState(DWORD state);
    DpSink* Sink() { return sink_.get(); }

    void Script(std::vector<AuxReply> replies);
    std::vector<AuxTransaction> Log() const;
    void ClearLog();

private:
    DWORD ReadStatus(DWORD stored) const;
    void OnControl(DWORD now);
    void Attempt();
    AuxReply Serve(AuxTransaction& t);
    DWORD Register(DWORD port1Offset) const;

    Board& board_;
    unsigned index_;
    std::unique_ptr<DpSink> sink_;
    DWORD status_ = 0;
    DWORD error_ = 0;
    std::deque<AuxReply> script_;
    std::vector<AuxTransaction> log_;
};

class DisplayPorts : public Model {
public:
    explicit DisplayPorts(Board& board);
    DpPort& Port(unsigned index) { return *ports_[index]; }

private:
    std::array<std::unique_ptr<DpPort>, 2> ports_;
};

void InstallDisplayPorts(Board& board);

}  // namespace sim::outputs
