/*
 * Turns register writes into I2C bus activity along two paths. Sequencer hooks translate a port's
 * bits into line levels and put the live levels into what a read returns. On chips with the
 * hardware controller, callbacks on its control and config registers run one bus step, or a reset,
 * inside the write itself. The data register has no callback, so a byte to send must be there
 * before the control write that carries the go bit.
 */
#include "sim/i2c/i2c_buses.h"

#include <cstdio>
#include <string>

#include "driver/core/regs/i2c_regs.h"

using namespace i2c_regs;

namespace sim::i2c {

namespace {

// What the chip drives on a port's lines for a register value: true = released.
void PortDrive(BYTE port, BYTE value, bool* scl, bool* sda) {
    // Either way a line is pulled low only when its enable is set and its level bit is clear;
    // these ports gate the two lines separately.
    if (HasLineEnables(port)) {
        *scl = !(value & SCL_ENABLE) || (value & SCL_OUT);
        *sda = !(value & SDA_ENABLE) || (value & SDA_OUT);
    } else {
        // One bit gates both lines here, so clearing it releases SCL and SDA together.
        const bool enabled = value & PORT_ENABLE;
        *scl = !enabled || (value & SCL_OUT);
        *sda = !enabled || (value & SDA_OUT);
    }
}

}  // namespace

// The callbacks capture this, so the controller must stay alive at the same address for as long as
// the register window can call them.
HwI2CController::HwI2CController(Board& board, I2CBus& bus) : board_(board), bus_(bus) {
    RegisterWindow& mmio = board.Mmio();
    mmio.AddRegister({"I2C data", HW_DATA, 0, 0xFFFFFFFF, 0, nullptr, nullptr});
    mmio.AddRegister({"I2C control", HW_CONTROL, 0, 0xFFFFFFFF, 0, nullptr,
                      [this](DWORD old, DWORD now) { OnControlWrite(old, now); }});
    mmio.AddRegister({"I2C config", HW_CONFIG, 0, 0xFFFFFFFF, 0, nullptr,
                      [this](DWORD old, DWORD now) { OnConfigWrite(old, now); }});
}

void HwI2CController::SetStuck(bool stuck) {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    stuck_ = stuck;
}

unsigned HwI2CController::ResetPulses() const {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    return resetPulses_;
}

// Builds the value the register ends up holding, starting from what was written and dropping the
// bits of a finished step. A received flag that was set survives if 1 is written and clears if 0
// is written; if it was clear, writing 1 leaves it clear.
void HwI2CController::OnControlWrite(DWORD old, DWORD now) {
    RegisterWindow& mmio = board_.Mmio();
    // Bus busy is the controller's own; the received flag a write can clear, not set.
    DWORD value = (now & ~(HW_CTRL_RECEIVED | HW_CTRL_BUS_BUSY)) | (old & HW_CTRL_BUS_BUSY) |
                  (old & now & HW_CTRL_RECEIVED);
    const bool enabled = mmio.Peek(HW_ENABLE) & HW_ENABLE_BIT;
    if ((value & HW_CTRL_GO) && enabled && !stuck_) {
        if (value & HW_CTRL_START) {
            // Start is tested before stop and wins if both are set. After a failed start the start
            // and go bits stay set and addressNext_ keeps its value.
            if (bus_.Start()) {
                addressNext_ = true;
                value = (value & ~(HW_CTRL_START | HW_CTRL_GO)) | HW_CTRL_BUS_BUSY;
            }
        } else if (value & HW_CTRL_STOP) {
            bus_.Stop();
            value &= ~(HW_CTRL_STOP | HW_CTRL_GO | HW_CTRL_BUS_BUSY);
        } else {
            const BYTE send = static_cast<BYTE>(mmio.Peek(HW_DATA) >> HW_DATA_SEND_SHIFT);
            // addressNext_ is tested first because reading_ may still be true from the transaction
            // before. An address of 0xA1 sets reading_, so the following steps call ReadByte; 0xA0
            // makes them writes.
            if (addressNext_ || !reading_) {
                if (addressNext_) reading_ = send & 1;
                addressNext_ = false;
                bus_.WriteByte(send);
            } else {
                const BYTE received = bus_.ReadByte();
                mmio.Poke(HW_DATA, (mmio.Peek(HW_DATA) & ~(0xFFu << HW_DATA_RECEIVE_SHIFT)) |
                                       DWORD{received} << HW_DATA_RECEIVE_SHIFT);
                value |= HW_CTRL_RECEIVED;
            }
            value &= ~HW_CTRL_GO;
        }
    }
    mmio.Poke(HW_CONTROL, value);
}

void HwI2CController::OnConfigWrite(DWORD old, DWORD now) {
    // Acts on the rising edge, so rewriting the register with the bit still set counts no second
    // pulse. stuck_ is left as it was.
    if (!(now & HW_CONFIG_RESET) || (old & HW_CONFIG_RESET)) return;
    // The reset pulse abandons the transaction and frees the bus.
    ++resetPulses_;
    reading_ = false;
    addressNext_ = false;
    bus_.Stop();
    RegisterWindow& mmio = board_.Mmio();
    mmio.Poke(HW_CONTROL, mmio.Peek(HW_CONTROL) & ~(HW_CTRL_GO | HW_CTRL_START | HW_CTRL_STOP | HW_CTRL_BUS_BUSY |
                                                   HW_CTRL_RECEIVED));
}

I2CBuses::I2CBuses(Board& board) {
    IndexedRegisterFile& sequencer = board.Vga().Sequencer();
    for (BYTE port : PORTS) {
        char name[16];
        std::snprintf(name, sizeof name, "SR%02X", port);
        auto bus = std::make_unique<I2CBus>(name, board.Lock());
        // The hooks keep this raw pointer. Moving the unique_ptr into ports_ does not move the
        // bus, so it stays valid while ports_ holds the entry.
        I2CBus* b = bus.get();
        ports_[port] = std::move(bus);
        sequencer.OnWrite(port, [b](BYTE index, BYTE, BYTE written) -> BYTE {
            bool scl, sda;
            PortDrive(index, written, &scl, &sda);
            b->Drive(scl, sda);
            return written;
        });
        // With SCL high and SDA low, a stored 0x03 reads as 0x0B.
        sequencer.OnRead(port, [b](BYTE, BYTE stored) -> BYTE {
            return static_cast<BYTE>((stored & ~(SCL_IN | SDA_IN)) | (b->Scl() ? SCL_IN : 0) | (b->Sda() ? SDA_IN : 0));
        });
    }
    if (board.Chip().i2cController) {
        // The controller holds a reference to this bus, so the bus is made first; member order
        // destroys it last.
        controllerBus_ = std::make_unique<I2CBus>("hardware I2C", board.Lock());
        controller_ = std::make_unique<HwI2CController>(board, *controllerBus_);
    }
}

I2CBus* I2CBuses::Port(BYTE port) {
    // Uses find because operator[] would add a null entry for an unknown port.
    auto it = ports_.find(port);
    return it == ports_.end() ? nullptr : it->second.get();
}

void InstallBuses(Board& board) {
    board.Attach<I2CBuses>(board);
}

}  // namespace sim::i2c
