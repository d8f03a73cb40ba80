// External TV encoders on the bit-banged buses, at 0x40, with their id in
// register 0x1B (0x02 kind 1, 0x03 kind 2, 0x10 the kinds 3 and 4 share, 0x50
// the TE10) and a register file.
//
//  - DAC power (0x0E): a set bit powers that DAC down; kinds 1-4 have four
//    DACs (bits 0-3), the TE10 six (bits 0-5). The encoder drives a TV while
//    any of its DACs is powered. It starts with every DAC on.
//  - Load sense: kinds 1-4 sense when 0x0E is written with bit 7 set, the
//    TE10 on the tenth write of 0x1C with bit 7 set while 0x69 = 0x90 and
//    0x6A = 0x02; the reading the test set then lands in 0x0F. Before a sense
//    0x0F reads 0xFF (no load by either rule).
//  - Everything else is plain storage: the TE10's skew in 0x05 bits 0-4, the
//    register lists the mode set writes.
#pragma once

#include "platform/types.h"
#include "sim/i2c/tmds_transmitters.h"

namespace sim::i2c {

class TvEncoder : public TransmitterRegisters {
public:
    static constexpr BYTE kAddress = 0x40;
    static constexpr BYTE kIdKind1 = 0x02;
    static constexpr BYTE kIdKind2 = 0x03;
    static constexpr BYTE kIdKind3And4 = 0x10;
    static constexpr BYTE kIdTe10 = 0x50;
    // Readings of a TV and of no TV, by either rule.
    static constexpr BYTE kLoad = 0x00;
    static constexpr BYTE kNoLoadKind1To4 = 0x0B;
    static constexpr BYTE kNoLoadTe10 = 0x39;

    explicit TvEncoder(BYTE id);

    bool Te10() const { return id_ == kIdTe10; }
    // The reading the next sense leaves in 0x0F; a TV or none by the id's rule.
    void SetLoadReading(BYTE reading) { load_ = reading; }
    void SetTvPresent(bool present) { load_ = present ? kLoad : (Te10() ? kNoLoadTe10 : kNoLoadKind1To4); }
    unsigned Senses() const { return senses_; }
    BYTE DacOffMask() const { return Te10() ? 0x3F : 0x0F; }
    bool DacPowered() const { return (Get(0x0E) & DacOffMask()) != DacOffMask(); }

protected:
    BYTE OnWrite(BYTE reg, BYTE old, BYTE value) override;

private:
    void Sense();

    BYTE id_;
    BYTE load_ = kLoad;
    unsigned pulses_ = 0;
    unsigned senses_ = 0;
};

}  // namespace sim::i2c
