#include "sim/dac.h"

namespace sim {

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
