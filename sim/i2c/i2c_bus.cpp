/*
 * Turns line edges into byte transfers for the attached devices. Drive passes line changes to
 * SetSda and SetScl: SDA edges while SCL is high become Start or Stop, and SCL edges shift bits
 * and step phase_, which calls WriteByte and ReadByte at byte boundaries. A byte-level master
 * calls those same four methods directly, so both routes share the selected device and the
 * transfer log. The lock must be recursive because Drive holds it while these methods take it
 * again.
 */
#include "sim/i2c/i2c_bus.h"

namespace sim::i2c {

I2CBus::I2CBus(std::string name, std::recursive_mutex& lock) : name_(std::move(name)), lock_(lock) {}

// The read bit is masked off, so 0xA1 is looked up as 0xA0. If several devices match, the one
// attached first wins.
I2CDevice* I2CBus::FindListener(BYTE address) const {
    for (const auto& device : devices_)
        if (device->Answering() && device->Listens(address & 0xFE)) return device.get();
    return nullptr;
}

// Byte level.

bool I2CBus::Start() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (holdSda_ || holdScl_) return false;
    ++starts_;
    expectAddress_ = true;
    selected_ = nullptr;
    return true;
}

bool I2CBus::WriteByte(BYTE value) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // The first byte after a start is the address. It is logged even when nobody acknowledges, and
    // its bit 0 fixes the direction until the next address.
    if (expectAddress_) {
        expectAddress_ = false;
        I2CDevice* device = FindListener(value);
        const bool ack = device != nullptr && device->Select(value);
        selected_ = ack ? device : nullptr;
        reading_ = value & 1;
        transfers_.push_back({value, ack, {}});
        return ack;
    }
    if (selected_ == nullptr || reading_) return false;
    transfers_.back().bytes.push_back(value);
    return selected_->Write(value);
}

BYTE I2CBus::ReadByte() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (selected_ == nullptr || !reading_) return 0xFF;  // nobody drives SDA: it floats high
    const BYTE value = selected_->Read();
    transfers_.back().bytes.push_back(value);
    return value;
}

void I2CBus::Stop() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    ++stops_;
    expectAddress_ = false;
    selected_ = nullptr;
    for (const auto& device : devices_) device->Stop();
}

// Line level. Of two lines changed by one register write, SDA moves while SCL
// is low (before SCL rises, after it falls), as a data change would.

void I2CBus::Drive(bool scl, bool sda) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (masterScl_ && !scl) {
        SetScl(scl);
        SetSda(sda);
    } else {
        SetSda(sda);
        SetScl(scl);
    }
}

bool I2CBus::Scl() const {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return LineScl();
}

bool I2CBus::Sda() const {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return LineSda();
}

void I2CBus::SetSda(bool released) {
    // Edges are judged on the resulting line, not on the master's request, so releasing SDA while
    // something else holds it low is no stop.
    const bool before = LineSda();
    masterSda_ = released;
    const bool after = LineSda();
    if (before == after || !LineScl()) return;
    if (!after) {  // SDA falls while SCL is high: a (repeated) start
        // Start cannot refuse here: SDA was high before this change and SCL is high now, so
        // neither line is being held.
        Start();
        phase_ = Phase::Receive;
        bit_ = 0;
        shift_ = 0;
        deviceSdaLow_ = false;
    } else {  // SDA rises while SCL is high: a stop
        Stop();
        phase_ = Phase::Idle;
        deviceSdaLow_ = false;
    }
}

void I2CBus::SetScl(bool released) {
    const bool before = LineScl();
    masterScl_ = released;
    const bool after = LineScl();
    if (before == after) return;
    if (after)
        OnSclRise();
    else
        OnSclFall();
}

void I2CBus::OnSclRise() {
    if (phase_ == Phase::Receive) {
        // Bits arrive highest first and are sampled on the rising edge.
        shift_ = static_cast<BYTE>(shift_ << 1 | (LineSda() ? 1 : 0));
        ++bit_;
    } else if (phase_ == Phase::AckIn) {
        masterAcked_ = !LineSda();
    }
}

void I2CBus::BeginTransmit() {
    // Runs while SCL is low, so bit 7 is on the line before the master's next rising edge. A 0 bit
    // pulls SDA low; a 1 bit releases it.
    shift_ = ReadByte();
    bit_ = 0;
    deviceSdaLow_ = !(shift_ & 0x80);
    phase_ = Phase::Transmit;
}

void I2CBus::OnSclFall() {
    switch (phase_) {
        case Phase::Receive:
            // The fall right after a start comes with no bits counted, so the byte is delivered
            // only on the fall after the eighth rise.
            if (bit_ < 8) return;
            acknowledging_ = WriteByte(shift_);
            deviceSdaLow_ = acknowledging_;
            phase_ = Phase::AckOut;
            return;
        case Phase::AckOut:  // the acknowledge clock has ended
            deviceSdaLow_ = false;
            if (!acknowledging_) {
                phase_ = Phase::Ignore;
            } else if (reading_ && selected_ != nullptr) {
                BeginTransmit();
            } else {
                phase_ = Phase::Receive;
                bit_ = 0;
                shift_ = 0;
            }
            return;
        case Phase::Transmit:
            // The first fall sets bit_ to 1 and puts out bit 6; the eighth finds all bits sent and
            // releases SDA.
            if (++bit_ < 8) {
                deviceSdaLow_ = !((shift_ >> (7 - bit_)) & 1);
            } else {
                deviceSdaLow_ = false;  // the master acknowledges
                phase_ = Phase::AckIn;
            }
            return;
        case Phase::AckIn:
            // Without an acknowledge the device sends no more, and clocks are ignored until the
            // next start or stop.
            if (masterAcked_)
                BeginTransmit();
            else
                phase_ = Phase::Ignore;
            return;
        case Phase::Idle:
        case Phase::Ignore:
            return;
    }
}

void I2CBus::HoldSdaLow(bool hold) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Only the flag changes; no edge is decoded, so this is not taken for a start.
    holdSda_ = hold;
}

void I2CBus::HoldSclLow(bool hold) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    holdScl_ = hold;
}

std::vector<I2CTransfer> I2CBus::Transfers() const {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return transfers_;
}

void I2CBus::ClearTransfers() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    transfers_.clear();
}

unsigned I2CBus::Starts() const {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return starts_;
}

unsigned I2CBus::Stops() const {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return stops_;
}

}  // namespace sim::i2c
