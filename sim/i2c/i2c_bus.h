// An I2C bus: two open-drain lines, each the wired AND of the master and every
// device on it, and the devices themselves.
//
// The bus serves two masters. The chip's bit-banged ports drive the lines
// (Drive) and read them back (Scl, Sda); the bus decodes start and stop
// conditions, clocks bits in and out and drives the acknowledge for the
// addressed device. The hardware controller works a byte at a time (Start,
// WriteByte, ReadByte, Stop). Devices are byte-level models (I2CDevice).
//
// Fault switches: a device that stops answering (I2CDevice::SetAnswering),
// and a stuck device holding SDA or SCL low (HoldSdaLow, HoldSclLow).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/types.h"

namespace sim::i2c {

class I2CDevice {
public:
    virtual ~I2CDevice() = default;
    // Whether the device listens at this address (its write form).
    virtual bool Listens(BYTE address) const = 0;
    // The device was addressed (read bit in bit 0); false leaves it unacknowledged.
    virtual bool Select(BYTE address) = 0;
    // A byte the master sent; false does not acknowledge it.
    virtual bool Write(BYTE value) = 0;
    // The next byte the master reads.
    virtual BYTE Read() = 0;
    // A stop condition on the bus (every device sees it).
    virtual void Stop() {}

    void SetAnswering(bool answering) { answering_ = answering; }
    bool Answering() const { return answering_; }

private:
    bool answering_ = true;
};

// One addressed piece of a transaction: from the address byte to the next
// start or stop.
struct I2CTransfer {
    BYTE address = 0;  // as sent, read bit included
    bool acknowledged = false;
    std::vector<BYTE> bytes;  // written or read after the address
    bool operator==(const I2CTransfer&) const = default;
};

class I2CBus {
public:
    // `lock` is the board's lock: every access and inspection takes it.
    I2CBus(std::string name, std::recursive_mutex& lock);
    const std::string& Name() const { return name_; }

    template <class T, class... Args>
    T& Attach(Args&&... args) {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        auto device = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *device;
        devices_.push_back(std::move(device));
        return ref;
    }

    // Line level. true = released (high).
    void Drive(bool scl, bool sda);
    bool Scl() const;
    bool Sda() const;

    // Byte level. Start is false, and nothing happens, while a line is held low.
    bool Start();
    bool WriteByte(BYTE value);
    BYTE ReadByte();
    void Stop();

    void HoldSdaLow(bool hold);
    void HoldSclLow(bool hold);

    std::vector<I2CTransfer> Transfers() const;
    void ClearTransfers();
    unsigned Starts() const;
    unsigned Stops() const;

private:
    enum class Phase { Idle, Receive, AckOut, Transmit, AckIn, Ignore };

    I2CDevice* FindListener(BYTE address) const;
    void SetScl(bool released);
    void SetSda(bool released);
    bool LineScl() const { return masterScl_ && !holdScl_; }
    bool LineSda() const { return masterSda_ && !deviceSdaLow_ && !holdSda_; }
    void OnSclRise();
    void OnSclFall();
    void BeginTransmit();

    std::string name_;
    std::recursive_mutex& lock_;
    std::vector<std::unique_ptr<I2CDevice>> devices_;

    // Byte level.
    bool expectAddress_ = false;
    bool reading_ = false;
    I2CDevice* selected_ = nullptr;
    std::vector<I2CTransfer> transfers_;
    unsigned starts_ = 0;
    unsigned stops_ = 0;

    // Line level.
    bool masterScl_ = true;
    bool masterSda_ = true;
    bool deviceSdaLow_ = false;
    bool holdSda_ = false;
    bool holdScl_ = false;
    Phase phase_ = Phase::Idle;
    int bit_ = 0;
    BYTE shift_ = 0;
    bool acknowledging_ = false;
    bool masterAcked_ = false;
};

}  // namespace sim::i2c
