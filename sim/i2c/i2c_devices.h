// Devices for the I2C buses: a monitor's EDID EEPROM and a register device
// (encoders, transmitters, decoders).
#pragma once

#include <vector>

#include "platform/types.h"
#include "sim/i2c/i2c_bus.h"

namespace sim::i2c {

// An EDID EEPROM: a byte pointer that the first written byte sets and reads
// advance (wrapping at 256), over contents of any size; bytes past them read
// 0xFF. With E-DDC it also listens at 0x60, whose written byte selects the
// 256-byte segment of the next read, until the next stop.
class EdidEeprom : public I2CDevice {
public:
    static constexpr BYTE kSegmentPointer = 0x60;

    explicit EdidEeprom(std::vector<BYTE> contents, BYTE address = 0xA0, bool segments = true);

    bool Listens(BYTE address) const override;
    bool Select(BYTE address) override;
    bool Write(BYTE value) override;
    BYTE Read() override;
    void Stop() override;

    BYTE Pointer() const { return pointer_; }
    BYTE Segment() const { return segment_; }
    unsigned SegmentWrites() const { return segmentWrites_; }

private:
    std::vector<BYTE> contents_;
    BYTE address_;
    bool segments_;
    bool toSegmentPointer_ = false;
    bool pointerNext_ = false;
    BYTE pointer_ = 0;
    BYTE segment_ = 0;
    unsigned segmentWrites_ = 0;
};

// 256 byte registers behind a pointer that the first written byte sets;
// further bytes are written, or read, at the pointer, which advances.
class RegisterDevice : public I2CDevice {
public:
    struct Access {
        BYTE reg;
        BYTE value;
        bool write;
        bool operator==(const Access&) const = default;
    };

    explicit RegisterDevice(BYTE address);

    bool Listens(BYTE address) const override { return address == address_; }
    bool Select(BYTE address) override;
    bool Write(BYTE value) override;
    BYTE Read() override;

    BYTE Get(BYTE reg) const { return registers_[reg]; }
    void Set(BYTE reg, BYTE value) { registers_[reg] = value; }
    const std::vector<Access>& Accesses() const { return accesses_; }

private:
    BYTE address_;
    BYTE registers_[256] = {};
    BYTE pointer_ = 0;
    bool pointerNext_ = false;
    std::vector<Access> accesses_;
};

}  // namespace sim::i2c
