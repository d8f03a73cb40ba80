#include "sim/dac.h"

namespace sim {

namespace {

// A 6-bit value drives the same level as its 8-bit spread: 0 stays 0 and 0x3F
// is full scale.
BYTE SixBitLevel(BYTE value) {
    const BYTE six = value & 0x3F;
    return static_cast<BYTE>(six << 2 | six >> 4);
}

}  // namespace

PaletteEntry Dac::Levels(unsigned which, BYTE index) const {
    const PaletteEntry& e = palettes_[which & 1][index];
    if (Width(which) == DacWidth::Eight) return e;
    return {SixBitLevel(e.red), SixBitLevel(e.green), SixBitLevel(e.blue)};
}

void Dac::SetReadIndex(BYTE index) {
    readIndex_ = index;
    readComponent_ = 0;
    readMode_ = true;
}

void Dac::SetWriteIndex(BYTE index) {
    writeIndex_ = index;
    writeComponent_ = 0;
    readMode_ = false;
}

void Dac::WriteData(BYTE value) {
    pending_[writeComponent_++] = value;
    if (writeComponent_ < 3) return;
    // The entry is stored when its blue arrives, in the palette selected then.
    palettes_[Selected()][writeIndex_] = {pending_[0], pending_[1], pending_[2]};
    ++writeIndex_;
    writeComponent_ = 0;
}

BYTE Dac::ReadData() {
    const PaletteEntry& entry = palettes_[Selected()][readIndex_];
    const BYTE value = readComponent_ == 0 ? entry.red : readComponent_ == 1 ? entry.green : entry.blue;
    if (++readComponent_ == 3) {
        readComponent_ = 0;
        ++readIndex_;
    }
    return value;
}

}  // namespace sim
