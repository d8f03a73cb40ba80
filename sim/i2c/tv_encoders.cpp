/*
 * Adds load sensing to the transmitter register file. A write that triggers a sense copies the
 * preset reading into the load register, where ordinary reads find it.
 */
#include "sim/i2c/tv_encoders.h"

#include "driver/core/regs/tv_regs.h"

namespace sim::i2c {

TvEncoder::TvEncoder(BYTE id) : TransmitterRegisters(kAddress), id_(id) {
    Set(tv::REG_ID, id);
    Set(tv::REG_LOAD_SENSE, 0xFF);
}

void TvEncoder::Sense() {
    Set(tv::REG_LOAD_SENSE, load_);
    ++senses_;
}

BYTE TvEncoder::OnWrite(BYTE reg, BYTE old, BYTE value) {
    (void)old;
    if (reg == tv::REG_ID) return id_;
    // Keeps the last reading, since a driver's write must not replace it.
    if (reg == tv::REG_LOAD_SENSE) return Get(reg);
    if (!Te10() && reg == tv::REG_DAC_POWER && (value & tv::DAC_SENSE_START)) Sense();
    if (Te10() && reg == tv::TE10_SENSE_PULSE_REG) {
        const bool selected = Get(tv::TE10_SENSE_SELECT) == tv::TE10_SENSE_SELECT_VALUE &&
                              Get(tv::TE10_SENSE_MODE) == tv::TE10_SENSE_MODE_VALUE;
        // A write without the pulse bit, or with the wrong selection, restarts the count. Testing
        // for equality makes an eleventh pulse sense nothing.
        pulses_ = (selected && (value & tv::TE10_SENSE_PULSE_BIT)) ? pulses_ + 1 : 0;
        if (pulses_ == tv::TE10_SENSE_PULSES) Sense();
    }
    return value;
}

}  // namespace sim::i2c
