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
//
// Link training as a DisplayPort 1.1a sink answers it: the link status and
// adjustment requests 0x202-0x207 follow from TRAINING_PATTERN_SET (0x102),
// the link rate (0x100) and the levels written to TRAINING_LANEx_SET
// (0x103-0x106), against what the test asks of the sink (DpTrainingNeeds).
// Training ends trained when the pattern is switched off after every lane
// reported equalisation done; a new link rate or pattern starts it again.
//
// The chip's own training: a pulse of link control bit 0 (0xC614, port 2
// 0xC694) starts it; after the configured number of reads of stream control
// (0xC640 / 0xC6C0) with bits 28-29 clear, they read set, and the sink
// reports a trained link, when the sink trains at the rate written to its
// 0x100 (and, with OnlyAt1_62, only at 1.62 Gb/s); never with Never.
//
// The stream: the stream registers 0xC644-0xC65C (port 2 + 0x80) are decoded
// into the timing the sink receives, with the pixel clock the pixel/link
// ratio gives against the trained link's clock. Port 1 also carries audio:
// Maud and Naud (0xC73C, 0xC738 bits 0-23) and the audio InfoFrame header
// (0xC620) as the sink reads them.
#pragma once

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "platform/types.h"
#include "sim/board.h"
#include "sim/display/crtc_decode.h"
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

// What a sink needs before it reports each training phase done.
struct DpTrainingNeeds {
    // The swing level each lane needs for clock recovery (4: never). Until
    // it has it, a lane asks for one level more each time, or for the same
    // level again while stuckSwing is set.
    std::array<BYTE, 4> crSwing{};
    // The pre-emphasis each lane asks for during clock recovery.
    std::array<BYTE, 4> crPreEmphasis{};
    // The pre-emphasis level each lane asks for in equalisation; it is done
    // with that level, or with the most its swing leaves (swing + pre <= 3).
    std::array<BYTE, 4> eqPreEmphasis{};
    BYTE maxTrainingRate = 0x0A;  // the highest link-rate code that trains
    bool stuckSwing = false;
    bool crLostInEq = false;         // clock recovery drops once pattern 2 runs
    bool eqNever = false;            // equalisation is never done
    unsigned eqReadsBeforeDone = 0;  // status reads in pattern 2 that report not done first
};

// The chip's own training on a port.
enum class HwTraining { AfterPolls, Never, OnlyAt1_62 };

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

    void SetTrainingNeeds(const DpTrainingNeeds& needs) { needs_ = needs; }
    // Reports a trained link (all lanes status 7, aligned) until trained anew.
    void SetTrained(BYTE rateCode = 0x0A);
    bool Trained() const { return trained_; }
    // The link rate code the link was trained at.
    BYTE TrainedRate() const { return trainedRate_; }
    // The chip trained the link at the rate written to 0x100: the sink now
    // reports it trained when it trains at that rate. False when it does not.
    bool TrainByChip();
    // After that many more native reads the DPCD answers no read (writes
    // still go through); -1: reads always answer.
    void FailReadsAfter(int reads) { readsLeft_ = reads; }

    void SetDpcdAnswering(bool answering) { dpcdAnswering_ = answering; }
    void SetI2cAnswering(bool answering);
    i2c::I2CBus& I2c() { return bus_; }

    AuxReply Native(DWORD request, DWORD address, const std::array<BYTE, 16>& window, DWORD count,
                    std::vector<BYTE>* data);
    AuxReply I2cOverAux(DWORD request, DWORD address, const std::array<BYTE, 16>& window, DWORD count,
                        std::vector<BYTE>* data);

private:
    bool TrainsAt(BYTE rateCode) const;
    void TakeWrite(DWORD address);
    void UpdateStatus();

    std::array<BYTE, kDpcdSize> dpcd_{};
    bool dpcdAnswering_ = true;
    DpTrainingNeeds needs_{};
    bool trained_ = false;
    BYTE trainedRate_ = 0;
    bool eqReportedDone_ = false;
    unsigned eqReads_ = 0;
    int readsLeft_ = -1;
    i2c::I2CBus bus_;
    std::vector<i2c::I2CDevice*> devices_;
};

// The stream a trained link carries, as the sink reads it.
struct DpStream {
    display::PipeTiming timing{};  // blanking = everything outside the active area
    double pixelClockHz = 0;       // the pixel/link ratio times the link clock
    BYTE linkRate = 0;             // the code the link was trained at
};

// What the sink on a port receives: the stream, and the pipe that feeds the port.
struct DpReception {
    unsigned pipe = 0;  // 0 IGA1, 1 IGA2
    DpStream stream;
};

// One port's AUX engine, hot-plug and sink.
class DpPort {
public:
    DpPort(Board& board, unsigned index);

    // A new sink behind the port, shown by hot-plug and by its plug event in
    // 0x1280 (bit 11 for the first port, bit 13 for the second).
    DpSink& Plug(std::vector<BYTE> edid = {}, std::vector<BYTE> edid2 = {});
    // No sink, and hot-plug shows none.
    void Unplug();
    // Bits 30-31 of the status register as they read, whatever is plugged.
    void SetHotPlugState(DWORD state);
    DpSink* Sink() { return sink_.get(); }

    void Script(std::vector<AuxReply> replies);
    std::vector<AuxTransaction> Log() const;
    void ClearLog();

    // The chip's own training: done after `polls` reads of stream control
    // that show it not done.
    void SetHwTraining(HwTraining mode, unsigned polls = 0);
    unsigned HwTrainingStarts() const { return hwStarts_; }

    // The stream registers decoded, whatever the link.
    DpStream Stream() const;
    // While a sink is plugged, its link trained, the port's encoder and
    // stream on (0xC000 bit 0, stream control bits 0 and 3; port 1 also needs
    // the shared transmitter, CRFF bit 0 clear) and the feeding pipe runs.
    std::optional<DpReception> Received() const;
    // Port 1's audio values as the sink reads them.
    DWORD Maud() const;
    DWORD Naud() const;
    DWORD AudioInfoFrameHeader() const;

private:
    DWORD ReadStatus(DWORD stored) const;
    void OnLinkControl(DWORD old, DWORD now);
    DWORD ReadStreamControl(DWORD stored);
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
    HwTraining hwMode_ = HwTraining::AfterPolls;
    unsigned hwPolls_ = 0;
    bool hwRunning_ = false;
    unsigned hwReads_ = 0;
    unsigned hwStarts_ = 0;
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
