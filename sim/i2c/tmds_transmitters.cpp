/*
 * Gives register-file devices the reactions a driver looks for when it probes a transmitter. The
 * base class handles the pointer, the access log and the failure countdown, and passes data bytes
 * through OnWrite and OnRead. The derived classes keep edge, pulse and read counts there and
 * compute status bits at read time, so a change of receiver shows on the next read.
 */
#include "sim/i2c/tmds_transmitters.h"

namespace sim::i2c {

// FailAfter(2) lets two data accesses complete and silences the device at the end of the second.
// The count then rests at 0, so this does not fire again; FailAfter(0) never fires. Pointer bytes
// are not counted.
void TransmitterRegisters::Count() {
    if (!failAfter_ || *failAfter_ == 0) return;
    if (--*failAfter_ == 0) SetAnswering(false);
}

bool TransmitterRegisters::Select(BYTE address) {
    pointerNext_ = !(address & 1);
    return true;
}

bool TransmitterRegisters::Write(BYTE value) {
    if (pointerNext_) {
        pointer_ = value;
        pointerNext_ = false;
        return true;
    }
    // The hook runs before the store, so it can compare old and new values. The log keeps the byte
    // that was sent, even when the hook stores another.
    registers_[pointer_] = OnWrite(pointer_, registers_[pointer_], value);
    accesses_.push_back({pointer_, value, true});
    pointer_ = static_cast<BYTE>(pointer_ + 1);
    Count();
    return true;
}

BYTE TransmitterRegisters::Read() {
    const BYTE value = OnRead(pointer_, registers_[pointer_]);
    accesses_.push_back({pointer_, value, false});
    pointer_ = static_cast<BYTE>(pointer_ + 1);
    Count();
    return value;
}

std::vector<BYTE> TransmitterRegisters::Writes(BYTE reg) const {
    std::vector<BYTE> values;
    for (const Access& a : accesses_)
        if (a.write && a.reg == reg) values.push_back(a.value);
    return values;
}

// Set bypasses the hooks and the log, so these defaults do not appear as accesses. 0x3A leaves the
// link off.
SenseTransmitter::SenseTransmitter(BYTE address, BYTE id) : TransmitterRegisters(address) {
    Set(0x02, id);
    Set(0x08, 0x3A);
}

BYTE SenseTransmitter::OnRead(BYTE reg, BYTE stored) {
    if (reg != 0x09) return stored;
    const bool sensed = LinkOn() && receiver_;
    return static_cast<BYTE>((stored & ~0x04) | (sensed ? 0x04 : 0));
}

DacTransmitter::DacTransmitter(BYTE address) : TransmitterRegisters(address) {
    Set(0x4B, 0x17);
    Set(0x49, 0x01);
}

BYTE DacTransmitter::OnRead(BYTE reg, BYTE stored) {
    switch (reg) {
        case 0x20: {
            BYTE value = stored & ~0x2E;
            // Both power bits must be set; 0x40 or 0x80 alone reports no receiver.
            if (receiver_ && (Get(0x49) & 0xC0) == 0xC0) value |= 0x20;
            if (loadSeen_ && analogLoad_) value |= 0x0E;
            return value;
        }
        case 0x4D: return static_cast<BYTE>((stored & ~0x04) | (Ready() ? 0x04 : 0));
        default: return stored;
    }
}

BYTE DacTransmitter::OnWrite(BYTE reg, BYTE old, BYTE value) {
    switch (reg) {
        case 0x20:
            // The falling edge of bit 0 completes the pulse. loadSeen_ then stays set, so later
            // reads follow analogLoad_.
            if ((old & 0x01) && !(value & 0x01)) loadSeen_ = true;
            break;
        case 0x48:
            // Writing 0x08 twice in a row counts one pulse; the bit must go low before it counts
            // again.
            if (!(old & 0x08) && (value & 0x08)) ++pulses_;
            break;
        case 0x49:
            // A start-up begins with the path's power bits cleared: its pulses count afresh.
            if ((old & 0xC0) && !(value & 0xC0)) pulses_ = 0;
            break;
        default: break;
    }
    return value;
}

// Set does not go through OnWrite, so the device starts powered down with the sense script idle
// and 0xC5 bit 4 clear.
HdmiTransmitter::HdmiTransmitter() : TransmitterRegisters(kAddress) {
    Set(0x00, kId);
    Set(0x41, 0x50);
}

void HdmiTransmitter::SetSenseScript(unsigned settleReads, unsigned senseReads) {
    settleReads_ = settleReads;
    senseReads_ = senseReads;
}

BYTE HdmiTransmitter::OnRead(BYTE reg, BYTE stored) {
    switch (reg) {
        case 0x42: return static_cast<BYTE>((stored & ~0x20) | (receiver_ ? 0x20 : 0));
        // The count is compared before it is incremented. With the defaults, settling reads busy
        // twice and clear on the third read; sensing reads clear three times and set on the fourth
        // if a receiver is present. A stuck switch overrides the result, but reads still count.
        case 0xC5: {
            bool busy = false;
            switch (sense_) {
                case Sense::Idle: busy = false; break;
                case Sense::Settling: busy = reads_ < settleReads_; break;
                case Sense::Sensing: busy = receiver_ && reads_ >= senseReads_; break;
            }
            ++reads_;
            if (stuck_) busy = true;
            return static_cast<BYTE>((stored & ~0x10) | (busy ? 0x10 : 0));
        }
        default: return stored;
    }
}

BYTE HdmiTransmitter::OnWrite(BYTE reg, BYTE old, BYTE value) {
    switch (reg) {
        case 0x00: return old;  // the id register is read-only
        case 0x41:
            // Other values, such as the power-up 0x10, leave a running script and its count
            // untouched.
            if (value == 0x50) {
                sense_ = Sense::Settling;
                reads_ = 0;
            }
            return value;
        case 0xBB:
            if (value == 0xFF) {
                sense_ = Sense::Sensing;
                reads_ = 0;
            }
            return value;
        default: return value;
    }
}

}  // namespace sim::i2c
