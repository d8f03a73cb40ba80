// TMDS transmitters on the bit-banged buses, as DVI and HDMI monitors see
// them: register files with the behaviour the transmitters' registers have,
// the receiver sense a plugged monitor drives, and whether the TMDS link is on.
//
//  - SenseTransmitter: the transmitters at 0x10 (id 0x92 in register 0x02) and
//    0x70 (id 0x06). Register 0x08 = 0x3B runs the link (0x3A stops it);
//    while it runs, register 0x09 bit 2 reads the receiver sense.
//  - DacTransmitter: the transmitter with an analog DAC at 0xEA or 0xEC (id
//    0x17 in register 0x4B). Register 0x20 bit 5 is the TMDS receiver sense
//    while register 0x49 bits 6-7 power the sense path; bits 1-3 report a load
//    on the DAC after a pulse of bit 0. Rising edges of register 0x48 bit 3 are
//    reset pulses; register 0x4D bit 2 reports ready after the test's number
//    of pulses, or never. Ready with register 0x49 bits 0-3 and 6-7 at 0xCE
//    runs the TMDS link; ready with bits 0-3 clear runs the DAC.
//  - HdmiTransmitter: the HDMI transmitter at 0x72. Register 0x00 reads 0x05
//    and ignores writes; 0xC9 is scratch; 0x41 is the power state (0x10 up,
//    0x50 down); 0x42 bit 5 is the sink sense; 0xC5 bit 4 is the receiver
//    script: after 0x41 := 0x50 it stays set for the test's number of reads,
//    then clears; after the receiver-detect set-up (0xBB := 0xFF) it reads
//    clear for the test's number of reads, then set while a receiver is there.
//    A stuck switch keeps it set. 0xAF = 0x14 is DVI use, 0x16 HDMI use; the
//    link runs while the transmitter is up.
//
// Every model logs its register accesses; I2CDevice::SetAnswering makes it
// NACK, mid-script if the test says so.
#pragma once

#include <optional>
#include <vector>

#include "platform/types.h"
#include "sim/i2c/i2c_bus.h"

namespace sim::i2c {

// What a monitor on a TMDS link needs of its source.
class TmdsSource {
public:
    virtual ~TmdsSource() = default;
    // The link carries a picture.
    virtual bool LinkOn() const = 0;
    // A receiver is plugged into the link (or no longer).
    virtual void SetReceiver(bool present) = 0;
};

// 256 byte registers behind a pointer the first written byte sets, with
// per-register behaviour in the hooks.
class TransmitterRegisters : public I2CDevice {
public:
    struct Access {
        BYTE reg;
        BYTE value;
        bool write;
        bool operator==(const Access&) const = default;
    };

    explicit TransmitterRegisters(BYTE address) : address_(address) {}

    bool Listens(BYTE address) const override { return address == address_; }
    bool Select(BYTE address) override;
    bool Write(BYTE value) override;
    BYTE Read() override;

    BYTE Get(BYTE reg) const { return registers_[reg]; }
    void Set(BYTE reg, BYTE value) { registers_[reg] = value; }
    const std::vector<Access>& Accesses() const { return accesses_; }
    // The values written to the register, in order.
    std::vector<BYTE> Writes(BYTE reg) const;
    // After this many more register accesses the device stops answering.
    void FailAfter(unsigned accesses) { failAfter_ = accesses; }

protected:
    virtual BYTE OnRead(BYTE reg, BYTE stored) { (void)reg; return stored; }
    // Returns what the register keeps.
    virtual BYTE OnWrite(BYTE reg, BYTE old, BYTE value) { (void)reg; (void)old; return value; }

private:
    void Count();

    BYTE address_;
    BYTE registers_[256] = {};
    BYTE pointer_ = 0;
    bool pointerNext_ = false;
    std::vector<Access> accesses_;
    std::optional<unsigned> failAfter_;
};

class SenseTransmitter : public TransmitterRegisters, public TmdsSource {
public:
    // address 0x10 with id 0x92, or 0x70 with id 0x06.
    SenseTransmitter(BYTE address, BYTE id);

    bool LinkOn() const override { return Get(0x08) == 0x3B; }
    void SetReceiver(bool present) override { receiver_ = present; }

protected:
    BYTE OnRead(BYTE reg, BYTE stored) override;

private:
    bool receiver_ = false;
};

class DacTransmitter : public TransmitterRegisters, public TmdsSource {
public:
    explicit DacTransmitter(BYTE address);

    // Ready after that many reset pulses of a start-up; none: never ready.
    void SetReadyAfter(std::optional<unsigned> pulses) { readyAfter_ = pulses; }
    void SetAnalogLoad(bool load) { analogLoad_ = load; }
    unsigned ResetPulses() const { return pulses_; }
    bool Ready() const { return readyAfter_ && pulses_ >= *readyAfter_; }

    bool LinkOn() const override { return Ready() && (Get(0x49) & 0xCF) == 0xCE; }
    bool DacOn() const { return Ready() && (Get(0x49) & 0x0F) == 0; }
    void SetReceiver(bool present) override { receiver_ = present; }

protected:
    BYTE OnRead(BYTE reg, BYTE stored) override;
    BYTE OnWrite(BYTE reg, BYTE old, BYTE value) override;

private:
    std::optional<unsigned> readyAfter_ = 1;
    unsigned pulses_ = 0;
    bool receiver_ = false;
    bool analogLoad_ = false;
    bool loadSeen_ = false;
};

class HdmiTransmitter : public TransmitterRegisters, public TmdsSource {
public:
    static constexpr BYTE kAddress = 0x72;
    static constexpr BYTE kId = 0x05;

    HdmiTransmitter();

    // Reads of 0xC5 with bit 4 set after a power-down, and with it clear after
    // the receiver-detect set-up before a receiver shows.
    void SetSenseScript(unsigned settleReads, unsigned senseReads);
    void SetSenseStuck(bool stuck) { stuck_ = stuck; }
    bool Powered() const { return Get(0x41) == 0x10; }
    bool DviUse() const { return Get(0xAF) == 0x14; }

    bool LinkOn() const override { return Powered(); }
    void SetReceiver(bool present) override { receiver_ = present; }

protected:
    BYTE OnRead(BYTE reg, BYTE stored) override;
    BYTE OnWrite(BYTE reg, BYTE old, BYTE value) override;

private:
    enum class Sense { Idle, Settling, Sensing };
    bool receiver_ = false;
    bool stuck_ = false;
    unsigned settleReads_ = 2;
    unsigned senseReads_ = 3;
    Sense sense_ = Sense::Idle;
    unsigned reads_ = 0;
};

}  // namespace sim::i2c
