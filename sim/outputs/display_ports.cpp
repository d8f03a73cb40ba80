#include "sim/outputs/display_ports.h"

#include <algorithm>
#include <string>

#include "driver/core/regs/dp_regs.h"
#include "sim/i2c/i2c_devices.h"

namespace sim::outputs {
namespace {

constexpr DWORD HOTPLUG_SINK = 0x1;     // 01b: port 1's level set, port 2 not "none"
constexpr DWORD HOTPLUG_NO_SINK = 0x2;  // 10b
constexpr DWORD HOTPLUG_MASK = 0xC0000000;
constexpr BYTE EDID_ADDRESS = 0xA0;
constexpr BYTE EDID2_ADDRESS = 0xA2;

}  // namespace

DpSink::DpSink(std::recursive_mutex& lock, std::vector<BYTE> edid, std::vector<BYTE> edid2)
    : bus_("DisplayPort AUX I2C", lock) {
    std::copy(kCapabilities.begin(), kCapabilities.end(), dpcd_.begin());
    if (!edid.empty()) devices_.push_back(&bus_.Attach<i2c::EdidEeprom>(std::move(edid), EDID_ADDRESS, false));
    if (!edid2.empty()) devices_.push_back(&bus_.Attach<i2c::EdidEeprom>(std::move(edid2), EDID2_ADDRESS, false));
}

void DpSink::SetCapabilities(const std::vector<BYTE>& bytes) {
    std::copy(bytes.begin(), bytes.begin() + std::min(bytes.size(), dpcd_.size()), dpcd_.begin());
}

void DpSink::SetMaxLinkRate(BYTE code) {
    dpcd_[0x001] = code;
}

void DpSink::SetMaxLaneCount(BYTE lanes, bool enhancedFraming) {
    dpcd_[0x002] = static_cast<BYTE>(lanes | (enhancedFraming ? 0x80 : 0));
}

BYTE DpSink::Dpcd(DWORD address) const {
    return address < kDpcdSize ? dpcd_[address] : 0;
}

void DpSink::SetDpcd(DWORD address, BYTE value) {
    if (address < kDpcdSize) dpcd_[address] = value;
}

bool DpSink::Writable(DWORD address) {
    return (address >= 0x100 && address <= 0x106) || address == 0x600;
}

void DpSink::SetI2cAnswering(bool answering) {
    for (i2c::I2CDevice* device : devices_) device->SetAnswering(answering);
}

AuxReply DpSink::Native(DWORD request, DWORD address, const std::array<BYTE, 16>& window, DWORD count,
                        std::vector<BYTE>* data) {
    if (!dpcdAnswering_) return AuxReply::Timeout;
    if (request == dp_regs::AUX_NATIVE_READ) {
        for (DWORD k = 0; k < count; ++k) data->push_back(Dpcd(address + k));
        return AuxReply::Ack;
    }
    if (request != dp_regs::AUX_NATIVE_WRITE) return AuxReply::Nack;
    for (DWORD k = 0; k < count; ++k)
        if (!Writable(address + k)) return AuxReply::Nack;
    for (DWORD k = 0; k < count; ++k) {
        dpcd_[address + k] = window[k];
        data->push_back(window[k]);
    }
    return AuxReply::Ack;
}

// Every I2C request starts (or restarts) a transfer to its address; one
// without middle-of-transaction ends it with a stop.
AuxReply DpSink::I2cOverAux(DWORD request, DWORD address, const std::array<BYTE, 16>& window, DWORD count,
                            std::vector<BYTE>* data) {
    const bool read = (request & dp_regs::AUX_REQUEST_KIND_MASK) == dp_regs::AUX_REQUEST_READ;
    const bool writeRequest = (request & dp_regs::AUX_REQUEST_KIND_MASK) == 0;
    if (!read && !writeRequest) return AuxReply::Nack;
    AuxReply reply = AuxReply::Nack;
    if (bus_.Start() && bus_.WriteByte(static_cast<BYTE>(address << 1 | (read ? 1 : 0)))) {
        reply = AuxReply::Ack;
        for (DWORD k = 0; k < count && reply == AuxReply::Ack; ++k) {
            if (read) {
                data->push_back(bus_.ReadByte());
            } else if (bus_.WriteByte(window[k])) {
                data->push_back(window[k]);
            } else {
                reply = AuxReply::Nack;
            }
        }
    }
    if (reply != AuxReply::Ack || !(request & dp_regs::AUX_REQUEST_MOT)) bus_.Stop();
    return reply;
}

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
    mmio.AddRegister({.name = name + "control",
                      .offset = Register(dp_regs::AUX_CONTROL),
                      .reset = HOTPLUG_NO_SINK << dp_regs::HOTPLUG_STATE_SHIFT,
                      .writable = ~HOTPLUG_MASK,
                      .read = [this](DWORD stored) { return ReadStatus(stored); },
                      .write = [this](DWORD, DWORD now) { OnControl(now); }});
}

DWORD DpPort::Register(DWORD port1Offset) const {
    return dp_regs::PortRegister(index_, port1Offset);
}

DpSink& DpPort::Plug(std::vector<BYTE> edid, std::vector<BYTE> edid2) {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    sink_ = std::make_unique<DpSink>(board_.Lock(), std::move(edid), std::move(edid2));
    SetHotPlugState(HOTPLUG_SINK);
    return *sink_;
}

void DpPort::Unplug() {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    sink_.reset();
    SetHotPlugState(HOTPLUG_NO_SINK);
}

void DpPort::SetHotPlugState(DWORD state) {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    RegisterWindow& mmio = board_.Mmio();
    const DWORD at = Register(dp_regs::AUX_CONTROL);
    mmio.Poke(at, (mmio.Peek(at) & ~HOTPLUG_MASK) | (state & 0x3) << dp_regs::HOTPLUG_STATE_SHIFT);
}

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
    if (!(now & dp_regs::AUX_STATUS_ERROR_MASK)) error_ = 0;
    const DWORD control = now & dp_regs::AUX_CONTROL_MASK;
    if (control == dp_regs::AUX_CONTROL_RUN) Attempt();
    else if (control == dp_regs::AUX_CONTROL_IDLE) status_ = 0;
}

void DpPort::Attempt() {
    RegisterWindow& mmio = board_.Mmio();
    const DWORD command = mmio.Peek(Register(dp_regs::AUX_COMMAND));
    AuxTransaction t;
    t.request = command & dp_regs::AUX_COMMAND_REQUEST_MASK;
    t.address = command >> dp_regs::AUX_COMMAND_ADDRESS_SHIFT;
    t.count = command >> dp_regs::AUX_COMMAND_COUNT_SHIFT & dp_regs::AUX_COMMAND_COUNT_MASK;
    for (DWORD k = 0; k < dp_regs::AUX_WINDOW_BYTES; ++k)
        t.writeWindow[k] = static_cast<BYTE>(mmio.Peek(Register(dp_regs::AUX_WRITE_DATA + k)) >> (8 * (k % 4)));
    t.reply = Serve(t);
    status_ = 0;
    error_ = 0;
    switch (t.reply) {
        case AuxReply::Ack: status_ = dp_regs::AUX_STATUS_DONE; break;
        case AuxReply::Defer: status_ = dp_regs::AUX_STATUS_DEFER; break;
        case AuxReply::Nack: error_ = AUX_ERROR_NACK; break;
        case AuxReply::Timeout: error_ = AUX_ERROR_TIMEOUT; break;
    }
    if (t.reply == AuxReply::Ack && (t.request & dp_regs::AUX_REQUEST_KIND_MASK) == dp_regs::AUX_REQUEST_READ) {
        for (DWORD k = 0; k < t.data.size(); ++k) {
            const DWORD at = Register(dp_regs::AUX_READ_DATA + (k & ~3u));
            const DWORD shift = 8 * (k % 4);
            mmio.Poke(at, (mmio.Peek(at) & ~(0xFFu << shift)) | static_cast<DWORD>(t.data[k]) << shift);
        }
    }
    log_.push_back(std::move(t));
}

AuxReply DpPort::Serve(AuxTransaction& t) {
    if (!script_.empty()) {
        const AuxReply scripted = script_.front();
        script_.pop_front();
        return scripted;
    }
    if (!sink_) return AuxReply::Timeout;
    if (t.count == 0 || t.count > dp_regs::AUX_WINDOW_BYTES) return AuxReply::Nack;
    if (t.request & dp_regs::AUX_REQUEST_NATIVE) return sink_->Native(t.request, t.address, t.writeWindow, t.count, &t.data);
    return sink_->I2cOverAux(t.request, t.address, t.writeWindow, t.count, &t.data);
}

DisplayPorts::DisplayPorts(Board& board) {
    for (unsigned i = 0; i < ports_.size(); ++i) ports_[i] = std::make_unique<DpPort>(board, i);
}

void InstallDisplayPorts(Board& board) {
    if (board.Chip().displayPorts) board.Attach<DisplayPorts>(board);
}

}  // namespace sim::outputs
