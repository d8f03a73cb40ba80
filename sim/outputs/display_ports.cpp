/*
 * Models two DisplayPort transmitters and the sinks behind them. A write to a port's AUX control
 * register runs one transaction: the port decodes the command, takes a scripted reply or asks the
 * sink, then publishes status, read bytes and a log entry. Native writes drive the sink's training
 * state, which is turned into link status bytes when those are read. The chip's own training
 * reaches the same trained state through register hooks on link and stream control. Received joins
 * the trained link, the enable bits and the routing into the picture. Plugging and queries of port
 * state take the board lock.
 */
#include "sim/outputs/display_ports.h"

#include <algorithm>
#include <string>

#include "driver/core/regs/dp_regs.h"
#include "driver/core/regs/output_regs.h"
#include "sim/outputs/output_routing.h"
#include "sim/i2c/i2c_devices.h"

namespace sim::outputs {
namespace {

constexpr DWORD HOTPLUG_SINK = 0x1;     // 01b: port 1's level set, port 2 not "none"
constexpr DWORD HOTPLUG_NO_SINK = 0x2;  // 10b
constexpr DWORD HOTPLUG_MASK = 0xC0000000;
// Both EEPROM addresses are in 8-bit form with the read bit clear, so 7-bit address 0x50 on the
// AUX channel becomes 0xA0.
constexpr BYTE EDID_ADDRESS = 0xA0;
constexpr BYTE EDID2_ADDRESS = 0xA2;
constexpr DWORD LANE_STATUS = dp_regs::DPCD_LANE0_1_STATUS;
constexpr DWORD LANE_COUNT_SET = 0x101;
// Only the low two bits of the pattern byte select a pattern; the other bits do not affect
// training here.
constexpr BYTE PATTERN_MASK = 0x3;

// The clock scales with the rate code: 0x0A gives 270 MHz and 0x06 gives 162 MHz.
double LinkClockHz(BYTE rateCode) {
    return rateCode * 270000000.0 / dp_regs::DPCD_RATE_2_7;
}

}  // namespace

// The capabilities fill the DPCD from address 0 and the rest starts as zero. An empty EDID
// attaches no EEPROM, so nothing is put at that address. The bus works under the caller's lock,
// which must outlive the sink.
DpSink::DpSink(std::recursive_mutex& lock, std::vector<BYTE> edid, std::vector<BYTE> edid2)
    : bus_("DisplayPort AUX I2C", lock) {
    std::copy(kCapabilities.begin(), kCapabilities.end(), dpcd_.begin());
    if (!edid.empty()) devices_.push_back(&bus_.Attach<i2c::EdidEeprom>(std::move(edid), EDID_ADDRESS, false));
    if (!edid2.empty()) devices_.push_back(&bus_.Attach<i2c::EdidEeprom>(std::move(edid2), EDID2_ADDRESS, false));
}

// Bytes beyond the DPCD's size are dropped, and a short list leaves the later capabilities as they
// were.
void DpSink::SetCapabilities(const std::vector<BYTE>& bytes) {
    std::copy(bytes.begin(), bytes.begin() + std::min(bytes.size(), dpcd_.size()), dpcd_.begin());
}

void DpSink::SetMaxLinkRate(BYTE code) {
    dpcd_[0x001] = code;
}

void DpSink::SetMaxLaneCount(BYTE lanes, bool enhancedFraming) {
    // Bit 7 carries enhanced framing beside the lane count, so four lanes with it give 0x84.
    dpcd_[0x002] = static_cast<BYTE>(lanes | (enhancedFraming ? 0x80 : 0));
}

// Addresses past the array read as 0, so a native read running off the end is still acknowledged.
BYTE DpSink::Dpcd(DWORD address) const {
    return address < kDpcdSize ? dpcd_[address] : 0;
}

void DpSink::SetDpcd(DWORD address, BYTE value) {
    if (address < kDpcdSize) dpcd_[address] = value;
}

// Limits AUX writes only; SetDpcd goes round it, which lets a test change capabilities and status.
bool DpSink::Writable(DWORD address) {
    return (address >= 0x100 && address <= 0x106) || address == 0x600;
}

// Reaches only the EEPROMs attached by the constructor, not devices a test adds through I2c().
void DpSink::SetI2cAnswering(bool answering) {
    for (i2c::I2CDevice* device : devices_) device->SetAnswering(answering);
}

AuxReply DpSink::Native(DWORD request, DWORD address, const std::array<BYTE, 16>& window, DWORD count,
                        std::vector<BYTE>* data) {
    if (!dpcdAnswering_) return AuxReply::Timeout;
    if (request == dp_regs::AUX_NATIVE_READ) {
        // After FailReadsAfter(2) two reads answer and the third times out. A count of -1 passes
        // both tests untouched, which is what makes it unlimited.
        if (readsLeft_ == 0) return AuxReply::Timeout;
        if (readsLeft_ > 0) --readsLeft_;
        // The link status is the sink's answer at the moment it is read.
        if (address <= LANE_STATUS && address + count > LANE_STATUS) UpdateStatus();
        // A read that starts past the first status byte returns what the last refresh stored,
        // since only a read covering that byte recomputes the status.
        for (DWORD k = 0; k < count; ++k) data->push_back(Dpcd(address + k));
        return AuxReply::Ack;
    }
    if (request != dp_regs::AUX_NATIVE_WRITE) return AuxReply::Nack;
    // The whole range is checked before anything is stored, so a refused write changes no byte.
    for (DWORD k = 0; k < count; ++k)
        if (!Writable(address + k)) return AuxReply::Nack;
    for (DWORD k = 0; k < count; ++k) {
        dpcd_[address + k] = window[k];
        data->push_back(window[k]);
    }
    // Training reacts only after the full burst is stored, in address order. A burst from the link
    // rate to the pattern therefore restarts training first and then judges the new pattern.
    for (DWORD k = 0; k < count; ++k) TakeWrite(address + k);
    return AuxReply::Ack;
}

void DpSink::SetTrained(BYTE rateCode) {
    dpcd_[dp_regs::DPCD_LINK_BW_SET] = rateCode;
    dpcd_[LANE_COUNT_SET] = dp_regs::DPCD_FOUR_LANES_ENHANCED;
    dpcd_[dp_regs::DPCD_TRAINING_PATTERN_SET] = 0;
    // The flag must be set before UpdateStatus, which otherwise derives the status from the
    // pattern just switched off and reports no lane done.
    trained_ = true;
    trainedRate_ = rateCode;
    UpdateStatus();
}

bool DpSink::TrainsAt(BYTE rateCode) const {
    // Code 0 means no rate has been set and never trains. With a maximum of 0x06, code 0x0A is
    // refused as well.
    return rateCode != 0 && rateCode <= needs_.maxTrainingRate;
}

// The chip's training does not step through levels: it asks whether the sink's needs could be met
// at all. Nothing changes on failure, so it can be tried again later.
bool DpSink::TrainByChip() {
    const BYTE rate = dpcd_[dp_regs::DPCD_LINK_BW_SET];
    if (!TrainsAt(rate) || needs_.eqNever || needs_.crLostInEq) return false;
    // All four lanes are checked whatever lane count was written; a need above the highest level
    // can never be met.
    for (BYTE swing : needs_.crSwing)
        if (swing > dp_regs::MAX_LEVEL) return false;
    trained_ = true;
    trainedRate_ = rate;
    UpdateStatus();
    return true;
}

// A new link rate or training pattern starts training again; switching the
// pattern off ends it trained once equalisation was reported done.
void DpSink::TakeWrite(DWORD address) {
    if (address == dp_regs::DPCD_LINK_BW_SET) {
        trained_ = false;
        eqReportedDone_ = false;
    } else if (address == dp_regs::DPCD_TRAINING_PATTERN_SET) {
        const BYTE pattern = dpcd_[address] & PATTERN_MASK;
        if (pattern == dp_regs::DPCD_PATTERN_OFF) {
            // Without a reported equalisation, switching the pattern off leaves the trained state
            // as it was, so a link that is already trained stays trained.
            if (eqReportedDone_) {
                trained_ = true;
                trainedRate_ = dpcd_[dp_regs::DPCD_LINK_BW_SET];
            }
        } else {
            trained_ = false;
            // Writing pattern 2 again restarts the count of status reads, so the configured
            // not-done reports come again.
            if (pattern == dp_regs::DPCD_PATTERN_2) {
                eqReads_ = 0;
                eqReportedDone_ = false;
            }
        }
    }
}

// Recomputes the lane status, alignment and adjustment requests from the DPCD settings and the
// sink's needs. It is not a pure refresh: in pattern 2 each call counts as a status read and may
// record that equalisation was reported. A trained link reports all four lanes done and requests
// level 0; with no training pattern everything reads zero.
void DpSink::UpdateStatus() {
    std::array<BYTE, 4> nibble{};
    std::array<BYTE, 4> requestSwing{};
    std::array<BYTE, 4> requestPre{};
    bool aligned = false;
    // The low five bits hold the lane count and leave out the framing flag, so 0x84 gives 4. The
    // cap keeps lane indexes inside the four-entry arrays.
    const DWORD lanes = std::min<DWORD>(dpcd_[LANE_COUNT_SET] & 0x1F, 4);
    const BYTE pattern = dpcd_[dp_regs::DPCD_TRAINING_PATTERN_SET] & PATTERN_MASK;
    const bool crRate = TrainsAt(dpcd_[dp_regs::DPCD_LINK_BW_SET]);
    if (trained_) {
        nibble.fill(dp_regs::LANE_TRAINED);
        aligned = true;
    } else if (pattern == dp_regs::DPCD_PATTERN_1 || pattern == dp_regs::DPCD_PATTERN_2) {
        if (pattern == dp_regs::DPCD_PATTERN_2) ++eqReads_;
        // With no lanes configured the loop never runs, and this start value keeps the link from
        // counting as equalised.
        bool allEqualised = lanes > 0;
        for (DWORD lane = 0; lane < lanes; ++lane) {
            const BYTE set = dpcd_[dp_regs::DPCD_TRAINING_LANE0_SET + lane];
            const BYTE swing = set & dp_regs::LANE_SET_LEVEL_MASK;
            const BYTE pre = (set >> dp_regs::LANE_SET_PRE_SHIFT) & dp_regs::LANE_SET_LEVEL_MASK;
            const BYTE need = needs_.crSwing[lane];
            // Clock recovery needs a rate the sink trains at and enough swing. A need of 4 is
            // above the highest level and so never succeeds.
            const bool cr = crRate && need <= dp_regs::MAX_LEVEL && swing >= need;
            if (pattern == dp_regs::DPCD_PATTERN_1) {
                nibble[lane] = cr ? dp_regs::LANE_CR_DONE : 0;
                // A lane that needs swing 2 and is driven at 0 asks for 1, then for 2, and reports
                // done once 2 is written. At the top level the request stops rising.
                requestSwing[lane] =
                    cr || needs_.stuckSwing ? swing : static_cast<BYTE>(std::min<int>(swing + 1, dp_regs::MAX_LEVEL));
                requestPre[lane] = needs_.crPreEmphasis[lane];
                continue;
            }
            const bool crHeld = cr && !needs_.crLostInEq;
            // Swing and pre-emphasis share a budget of 3, so a lane wanting pre-emphasis 2 at
            // swing 2 is done with 1. The request below still asks for the full 2.
            const BYTE preNeeded = std::min<BYTE>(needs_.eqPreEmphasis[lane], dp_regs::MAX_LEVEL - swing);
            // The counter was raised before this test, so eqReadsBeforeDone = 2 makes the first
            // two reads report not done and lets the third succeed.
            const bool eq = crHeld && pre >= preNeeded && !needs_.eqNever && eqReads_ > needs_.eqReadsBeforeDone;
            nibble[lane] = crHeld ? (eq ? dp_regs::LANE_TRAINED : dp_regs::LANE_CR_DONE) : 0;
            requestSwing[lane] = swing;
            requestPre[lane] = needs_.eqPreEmphasis[lane];
            allEqualised = allEqualised && eq;
        }
        aligned = pattern == dp_regs::DPCD_PATTERN_2 && allEqualised;
        // Remembered because the pattern is switched off by a later write, and TakeWrite then
        // needs to know that the transmitter was shown a finished equalisation.
        if (aligned) eqReportedDone_ = true;
    }
    dpcd_[LANE_STATUS] = static_cast<BYTE>(nibble[0] | nibble[1] << 4);
    dpcd_[LANE_STATUS + 1] = static_cast<BYTE>(nibble[2] | nibble[3] << 4);
    dpcd_[LANE_STATUS + 2] = aligned ? dp_regs::INTERLANE_ALIGN_DONE : 0;
    for (DWORD lane = 0; lane < 4; ++lane) {
        // Each request byte serves two lanes, the even one in the low nibble, with swing in bits
        // 0-1 and pre-emphasis in bits 2-3. Lane 1 asking for swing 2 and pre-emphasis 1 puts 6 in
        // the high nibble, 0x60.
        BYTE& request = dpcd_[dp_regs::DPCD_ADJUST_REQUEST_LANE0_1 + lane / 2];
        const unsigned shift = 4 * (lane % 2);
        request = static_cast<BYTE>((request & ~(0xF << shift)) |
                                    ((requestSwing[lane] & 3) | (requestPre[lane] & 3) << 2) << shift);
    }
}

// Every I2C request starts (or restarts) a transfer to its address; one
// without middle-of-transaction ends it with a stop.
AuxReply DpSink::I2cOverAux(DWORD request, DWORD address, const std::array<BYTE, 16>& window, DWORD count,
                            std::vector<BYTE>* data) {
    const bool read = (request & dp_regs::AUX_REQUEST_KIND_MASK) == dp_regs::AUX_REQUEST_READ;
    const bool writeRequest = (request & dp_regs::AUX_REQUEST_KIND_MASK) == 0;
    if (!read && !writeRequest) return AuxReply::Nack;
    AuxReply reply = AuxReply::Nack;
    // The 7-bit address moves up one bit to make room for the direction: 0x50 goes out as 0xA0 for
    // a write and 0xA1 for a read.
    if (bus_.Start() && bus_.WriteByte(static_cast<BYTE>(address << 1 | (read ? 1 : 0)))) {
        reply = AuxReply::Ack;
        for (DWORD k = 0; k < count && reply == AuxReply::Ack; ++k) {
            if (read) {
                data->push_back(bus_.ReadByte());
            } else if (bus_.WriteByte(window[k])) {
                // Only acknowledged bytes are recorded, so after a refusal the log shows how far
                // the write got.
                data->push_back(window[k]);
            } else {
                reply = AuxReply::Nack;
            }
        }
    }
    // With middle-of-transaction set the bus stays open, so an EDID offset write can be followed
    // by a read with a repeated start. A failure closes the bus even then.
    if (reply != AuxReply::Ack || !(request & dp_regs::AUX_REQUEST_MOT)) bus_.Stop();
    return reply;
}

// Declares the port's registers and ties the AUX control, link control and stream control hooks to
// this object. The hooks capture its address, so the port must not move or go away while the board
// can still call them.
DpPort::DpPort(Board& board, unsigned index) : board_(board), index_(index) {
    RegisterWindow& mmio = board.Mmio();
    const std::string name = "DP" + std::to_string(index + 1) + " AUX ";
    for (DWORD i = 0; i < dp_regs::AUX_WINDOW_DWORDS; ++i) {
        mmio.AddRegister({.name = name + "write data " + std::to_string(i),
                          .offset = Register(dp_regs::AUX_WRITE_DATA + 4 * i)});
        mmio.AddRegister({.name = name + "read data " + std::to_string(i),
                          .offset = Register(dp_regs::AUX_READ_DATA + 4 * i)});
    }
    mmio.AddRegister({.name = name + "command", .offset = Register(dp_regs::AUX_COMMAND)});
    const std::string port = "DP" + std::to_string(index + 1) + " ";
    mmio.AddRegister({.name = port + "link control",
                      .offset = Register(dp_regs::LINK_CONTROL),
                      .write = [this](DWORD old, DWORD now) { OnLinkControl(old, now); }});
    mmio.AddRegister({.name = port + "stream control",
                      .offset = Register(dp_regs::STREAM_CONTROL),
                      .read = [this](DWORD stored) { return ReadStreamControl(stored); }});
    // The port starts with no sink shown. Bus writes cannot change the two hot-plug bits; only
    // Poke does, through SetHotPlugState or a test.
    mmio.AddRegister({.name = name + "control",
                      .offset = Register(dp_regs::AUX_CONTROL),
                      .reset = HOTPLUG_NO_SINK << dp_regs::HOTPLUG_STATE_SHIFT,
                      .writable = ~HOTPLUG_MASK,
                      .read = [this](DWORD stored) { return ReadStatus(stored); },
                      .write = [this](DWORD, DWORD now) { OnControl(now); }});
    // The stream's timing words the sink decodes, and port 1's audio words
    // (InfoFrame, its enable, Naud and Maud): read as stored.
    for (const DWORD offset : {dp_regs::STREAM_MISC, dp_regs::TRANSFER_UNIT, dp_regs::LINE_TIMING, dp_regs::PIXEL_RATIO,
                               dp_regs::STREAM_TOTALS, dp_regs::STREAM_START, dp_regs::STREAM_SYNC, dp_regs::STREAM_ACTIVE})
        mmio.DeclareStorage(port + "stream", Register(offset));
    // Audio belongs to port 1 alone, which is why the offsets below are used without Register().
    if (index != 0) return;
    for (DWORD i = 0; i < dp_regs::AUDIO_INFOFRAME_DWORDS; ++i)
        mmio.DeclareStorage(port + "audio InfoFrame", dp_regs::AUDIO_INFOFRAME + 4 * i);
    for (const DWORD offset : {dp_regs::AUDIO_INFOFRAME_ENABLE, dp_regs::AUDIO_NAUD, dp_regs::AUDIO_MAUD})
        mmio.DeclareStorage(port + "audio", offset);
}

DWORD DpPort::Register(DWORD port1Offset) const {
    return dp_regs::PortRegister(index_, port1Offset);
}

// Replaces any sink already there, so a reference or pointer from an earlier Plug or Sink() is
// dead afterwards. The new sink starts untrained, with default needs.
DpSink& DpPort::Plug(std::vector<BYTE> edid, std::vector<BYTE> edid2) {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    sink_ = std::make_unique<DpSink>(board_.Lock(), std::move(edid), std::move(edid2));
    SetHotPlugState(HOTPLUG_SINK);
    // The plug event the driver's poll looks for, until the driver acknowledges it.
    const DWORD event = index_ == 0 ? ::outputs::HOTPLUG_WATCH_PORT1 : ::outputs::HOTPLUG_WATCH_PORT2;
    // The event is merged in, which keeps the other port's pending event.
    board_.Mmio().Poke(::outputs::HOTPLUG_WATCH, board_.Mmio().Peek(::outputs::HOTPLUG_WATCH) | event);
    return *sink_;
}

void DpPort::Unplug() {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    sink_.reset();
    SetHotPlugState(HOTPLUG_NO_SINK);
}

// Plug and Unplug call this with the board lock held, which works because the lock is recursive.
void DpPort::SetHotPlugState(DWORD state) {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    RegisterWindow& mmio = board_.Mmio();
    const DWORD at = Register(dp_regs::AUX_CONTROL);
    mmio.Poke(at, (mmio.Peek(at) & ~HOTPLUG_MASK) | (state & 0x3) << dp_regs::HOTPLUG_STATE_SHIFT);
}

// Replaces whatever is left of an earlier script; an empty list returns the port to its sink at
// once.
void DpPort::Script(std::vector<AuxReply> replies) {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    script_.assign(replies.begin(), replies.end());
}

std::vector<AuxTransaction> DpPort::Log() const {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    return log_;
}

void DpPort::ClearLog() {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    log_.clear();
}

// Bits 0-3 read as the status of the last transaction, not the control
// written, and the error field is the engine's. Hot-plug is stored in the
// register, out of the bus's reach: the connector's state, which the shared
// transmitter's other encoder (the integrated HDMI) reads there too.
DWORD DpPort::ReadStatus(DWORD stored) const {
    const DWORD engineBits = dp_regs::AUX_CONTROL_MASK | dp_regs::AUX_STATUS_ERROR_MASK;
    return (stored & ~engineBits) | status_ | error_ << dp_regs::AUX_STATUS_ERROR_SHIFT;
}

void DpPort::OnControl(DWORD now) {
    // Software that writes back the error bits it read keeps the error, while zeros in that field
    // clear it. This comes before the run check, as Attempt sets a new error of its own.
    if (!(now & dp_regs::AUX_STATUS_ERROR_MASK)) error_ = 0;
    const DWORD control = now & dp_regs::AUX_CONTROL_MASK;
    if (control == dp_regs::AUX_CONTROL_RUN) Attempt();
    else if (control == dp_regs::AUX_CONTROL_IDLE) status_ = 0;
}

// Runs one transaction to its end inside the control write, so the result is there for the very
// next status read.
void DpPort::Attempt() {
    RegisterWindow& mmio = board_.Mmio();
    const DWORD command = mmio.Peek(Register(dp_regs::AUX_COMMAND));
    AuxTransaction t;
    // For example, command 0x202069 is request 9, a native read, of 6 bytes at address 0x202.
    t.request = command & dp_regs::AUX_COMMAND_REQUEST_MASK;
    t.address = command >> dp_regs::AUX_COMMAND_ADDRESS_SHIFT;
    t.count = command >> dp_regs::AUX_COMMAND_COUNT_SHIFT & dp_regs::AUX_COMMAND_COUNT_MASK;
    for (DWORD k = 0; k < dp_regs::AUX_WINDOW_BYTES; ++k)
        t.writeWindow[k] = static_cast<BYTE>(mmio.Peek(Register(dp_regs::AUX_WRITE_DATA + k)) >> (8 * (k % 4)));
    t.reply = Serve(t);
    // Both results are cleared first, so just one of status and error describes this attempt and
    // nothing lingers from the last one.
    status_ = 0;
    error_ = 0;
    switch (t.reply) {
        case AuxReply::Ack: status_ = dp_regs::AUX_STATUS_DONE; break;
        case AuxReply::Defer: status_ = dp_regs::AUX_STATUS_DEFER; break;
        case AuxReply::Nack: error_ = AUX_ERROR_NACK; break;
        case AuxReply::Timeout: error_ = AUX_ERROR_TIMEOUT; break;
    }
    // The data of a write is only an echo for the log and must not reach the read window. A
    // scripted Ack brings no data, so it leaves the window alone.
    if (t.reply == AuxReply::Ack && (t.request & dp_regs::AUX_REQUEST_KIND_MASK) == dp_regs::AUX_REQUEST_READ) {
        for (DWORD k = 0; k < t.data.size(); ++k) {
            // Bytes are merged into their dword one at a time: byte 5 goes to bits 8-15 of the
            // second dword, and its neighbours keep their values.
            const DWORD at = Register(dp_regs::AUX_READ_DATA + (k & ~3u));
            const DWORD shift = 8 * (k % 4);
            mmio.Poke(at, (mmio.Peek(at) & ~(0xFFu << shift)) | static_cast<DWORD>(t.data[k]) << shift);
        }
    }
    log_.push_back(std::move(t));
}

AuxReply DpPort::Serve(AuxTransaction& t) {
    // A scripted reply comes before every other check, so it is given even without a sink or with
    // a bad count, and the sink never sees that attempt.
    if (!script_.empty()) {
        const AuxReply scripted = script_.front();
        script_.pop_front();
        return scripted;
    }
    if (!sink_) return AuxReply::Timeout;
    // The sink indexes the write window by count, so a count beyond the window must be stopped
    // here.
    if (t.count == 0 || t.count > dp_regs::AUX_WINDOW_BYTES) return AuxReply::Nack;
    if (t.request & dp_regs::AUX_REQUEST_NATIVE) return sink_->Native(t.request, t.address, t.writeWindow, t.count, &t.data);
    return sink_->I2cOverAux(t.request, t.address, t.writeWindow, t.count, &t.data);
}

void DpPort::SetHwTraining(HwTraining mode, unsigned polls) {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    hwMode_ = mode;
    hwPolls_ = polls;
}

// A rising bit 0 starts the chip's training: the done bits clear until it ends.
void DpPort::OnLinkControl(DWORD old, DWORD now) {
    // Only a 0 to 1 change starts training; writing the bit again while it is set does nothing
    // until it has been cleared.
    if ((old & dp_regs::LINK_TRAINING_START) || !(now & dp_regs::LINK_TRAINING_START)) return;
    hwRunning_ = true;
    hwReads_ = 0;
    ++hwStarts_;
    RegisterWindow& mmio = board_.Mmio();
    const DWORD at = Register(dp_regs::STREAM_CONTROL);
    mmio.Poke(at, mmio.Peek(at) & ~dp_regs::STREAM_HW_TRAINED);
}

DWORD DpPort::ReadStreamControl(DWORD stored) {
    if (!hwRunning_ || hwMode_ == HwTraining::Never) return stored;
    // With 2 polls configured, two reads show training unfinished and the third can finish it.
    if (hwReads_ < hwPolls_) {
        ++hwReads_;
        return stored;
    }
    const bool rateAllowed =
        hwMode_ != HwTraining::OnlyAt1_62 || (sink_ && sink_->Dpcd(dp_regs::DPCD_LINK_BW_SET) == dp_regs::DPCD_RATE_1_62);
    // A refusal leaves the training running, so each later read tries again and can succeed once
    // the sink or its link rate changes. TrainByChip stands last because it alters the sink.
    if (!sink_ || !rateAllowed || !sink_->TrainByChip()) return stored;
    hwRunning_ = false;
    const DWORD done = stored | dp_regs::STREAM_HW_TRAINED;
    // The done bits are stored as well as returned, because later reads take the early exit and
    // hand back the stored value.
    board_.Mmio().Poke(Register(dp_regs::STREAM_CONTROL), done);
    return done;
}

DpStream DpPort::Stream() const {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    const RegisterWindow& mmio = board_.Mmio();
    const DWORD totals = mmio.Peek(Register(dp_regs::STREAM_TOTALS));
    const DWORD start = mmio.Peek(Register(dp_regs::STREAM_START));
    const DWORD sync = mmio.Peek(Register(dp_regs::STREAM_SYNC));
    const DWORD active = mmio.Peek(Register(dp_regs::STREAM_ACTIVE));
    DpStream s;
    display::PipeTiming& t = s.timing;
    t.hTotal = totals & 0xFFFF;
    t.vTotal = totals >> 16;
    t.hActive = active & 0xFFFF;
    t.vActive = active >> 16;
    t.hBlankStart = t.hActive;
    t.hBlankEnd = t.hTotal;
    t.vBlankStart = t.vActive;
    t.vBlankEnd = t.vTotal;
    // The start word counts from the leading edge of sync to the active area. With a total of 800,
    // a start of 144 and a width of 96, sync runs from 656 to 752.
    t.hSyncStart = t.hTotal - (start & 0xFFFF);
    t.hSyncEnd = t.hSyncStart + (sync & 0x7FFF);
    t.vSyncStart = t.vTotal - (start >> 16);
    t.vSyncEnd = t.vSyncStart + ((sync >> 16) & 0x7FFF);
    t.hSyncNegative = (sync & dp_regs::STREAM_SYNC_H_NEGATIVE) != 0;
    t.vSyncNegative = (sync & dp_regs::STREAM_SYNC_V_NEGATIVE) != 0;
    // Without a sink, or before its first training, the rate is 0 and so is the pixel clock.
    s.linkRate = sink_ ? sink_->TrainedRate() : 0;
    const DWORD ratio = mmio.Peek(Register(dp_regs::PIXEL_RATIO)) & dp_regs::PIXEL_RATIO_MASK;
    // The ratio is a fixed-point fraction of the link clock: one half at rate code 0x0A gives 135
    // MHz.
    s.pixelClockHz = ratio * LinkClockHz(s.linkRate) / (1u << dp_regs::PIXEL_RATIO_SHIFT);
    return s;
}

std::optional<DpReception> DpPort::Received() const {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    if (!sink_ || !sink_->Trained()) return std::nullopt;
    const RegisterWindow& mmio = board_.Mmio();
    // This enable is shared, so its offset is not moved for the second port.
    if (!(mmio.Peek(dp_regs::ENCODER_ENABLE) & dp_regs::ENCODER_ENABLE_BIT)) return std::nullopt;
    const DWORD control = mmio.Peek(Register(dp_regs::STREAM_CONTROL));
    if ((control & dp_regs::STREAM_RUN_BITS) != dp_regs::STREAM_RUN_BITS) return std::nullopt;
    // The HDMI encoder uses the same transmitter as port 1; while this bit hands it over, the
    // DisplayPort sink receives nothing.
    if (index_ == 0 && (board_.CR(vga::IndexOf(::outputs::CRFF)) & ::outputs::CRFF_HDMI_LINK)) return std::nullopt;
    const auto* routing = board_.Find<OutputRouting>();
    if (!routing) return std::nullopt;
    const unsigned pipe = routing->State().encoderPipe[index_];
    if (!routing->PipeRunning(pipe)) return std::nullopt;
    return DpReception{pipe, Stream()};
}

// Reads port 1's register whichever port object is asked, as do the two methods below.
DWORD DpPort::Maud() const {
    return board_.MmioLatch(dp_regs::AUDIO_MAUD) & dp_regs::AUDIO_MN_MASK;
}

DWORD DpPort::Naud() const {
    return board_.MmioLatch(dp_regs::AUDIO_NAUD) & dp_regs::AUDIO_MN_MASK;
}

DWORD DpPort::AudioInfoFrameHeader() const {
    return board_.MmioLatch(dp_regs::AUDIO_INFOFRAME);
}

DisplayPorts::DisplayPorts(Board& board) {
    // Each port is allocated on its own so that its address, held by the register hooks, stays
    // fixed.
    for (unsigned i = 0; i < ports_.size(); ++i) ports_[i] = std::make_unique<DpPort>(board, i);
}

void InstallDisplayPorts(Board& board) {
    // On chips without these ports nothing is attached, so none of the registers above are
    // declared.
    if (board.Chip().displayPorts) board.Attach<DisplayPorts>(board);
}

}  // namespace sim::outputs
