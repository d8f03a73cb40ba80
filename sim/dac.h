// The VGA DAC: pixel mask (0x3C6), read and write indices (0x3C7, 0x3C8) and
// the data port (0x3C9) that takes red, green, blue in turn and then moves to
// the next entry. The chip has two palettes; the selector (SR1A bit 0 on this
// chip) chooses which one the data port reads and writes.
#pragma once

#include <array>
#include <functional>

#include "platform/types.h"

namespace sim {

struct PaletteEntry {
    BYTE red = 0;
    BYTE green = 0;
    BYTE blue = 0;
    bool operator==(const PaletteEntry&) const = default;
};

class Dac {
public:
    using Palette = std::array<PaletteEntry, 256>;

    // Returns 0 or 1: the palette the data port reaches now.
    void SetSelector(std::function<unsigned()> selector) { selector_ = std::move(selector); }

    BYTE Mask() const { return mask_; }
    void SetMask(BYTE mask) { mask_ = mask; }
    void SetReadIndex(BYTE index);
    void SetWriteIndex(BYTE index);
    BYTE WriteIndex() const { return writeIndex_; }
    // 0x3C7 read: 3 after a read index was set, 0 after a write index.
    BYTE State() const { return readMode_ ? 0x03 : 0x00; }
    void WriteData(BYTE value);
    BYTE ReadData();

    const Palette& Table(unsigned which) const { return palettes_[which & 1]; }
    void SetEntry(unsigned which, BYTE index, PaletteEntry entry) { palettes_[which & 1][index] = entry; }

private:
    unsigned Selected() const { return selector_ ? (selector_() & 1) : 0; }

    std::array<Palette, 2> palettes_{};
    std::function<unsigned()> selector_;
    BYTE mask_ = 0xFF;
    BYTE readIndex_ = 0;
    BYTE writeIndex_ = 0;
    unsigned readComponent_ = 0;
    unsigned writeComponent_ = 0;
    std::array<BYTE, 3> pending_{};
    bool readMode_ = false;
};

}  // namespace sim
