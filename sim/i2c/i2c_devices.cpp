/*
 * Models I2C slaves as small state machines. Select decides from the address what the next byte
 * means, then Write and Read move data through a pointer that persists between transactions. A
 * read at a chosen offset is therefore a write of the pointer followed by a select for reading.
 */
#include "sim/i2c/i2c_devices.h"

namespace sim::i2c {

EdidEeprom::EdidEeprom(std::vector<BYTE> contents, BYTE address, bool segments)
    : contents_(std::move(contents)), address_(address), segments_(segments) {}

bool EdidEeprom::Listens(BYTE address) const {
    return address == address_ || (segments_ && address == kSegmentPointer);
}

bool EdidEeprom::Select(BYTE address) {
    toSegmentPointer_ = (address & 0xFE) == kSegmentPointer;
    if (toSegmentPointer_) return !(address & 1);  // the segment pointer is written only
    // Selecting for a read leaves pointer_ alone, so reading resumes where the last write or read
    // left it.
    pointerNext_ = !(address & 1);
    return true;
}

bool EdidEeprom::Write(BYTE value) {
    if (toSegmentPointer_) {
        segment_ = value;
        ++segmentWrites_;
    } else if (pointerNext_) {
        pointer_ = value;
        pointerNext_ = false;
    }
    // Further data bytes are taken but not stored: the EEPROM is write-protected.
    return true;
}

BYTE EdidEeprom::Read() {
    // Segment 1 with pointer 0x80 gives offset 384. The pointer wraps from 255 to 0 without
    // advancing the segment.
    const size_t at = size_t{segment_} * 256 + pointer_;
    pointer_ = static_cast<BYTE>(pointer_ + 1);
    return at < contents_.size() ? contents_[at] : 0xFF;
}

void EdidEeprom::Stop() {
    segment_ = 0;
}

RegisterDevice::RegisterDevice(BYTE address) : address_(address) {}

bool RegisterDevice::Select(BYTE address) {
    pointerNext_ = !(address & 1);
    return true;
}

bool RegisterDevice::Write(BYTE value) {
    if (pointerNext_) {
        pointer_ = value;
        pointerNext_ = false;
        return true;
    }
    // Data bytes reach the register and the log; the pointer byte returned earlier and is not
    // logged.
    registers_[pointer_] = value;
    accesses_.push_back({pointer_, value, true});
    pointer_ = static_cast<BYTE>(pointer_ + 1);
    return true;
}

BYTE RegisterDevice::Read() {
    const BYTE value = registers_[pointer_];
    accesses_.push_back({pointer_, value, false});
    pointer_ = static_cast<BYTE>(pointer_ + 1);
    return value;
}

}  // namespace sim::i2c
