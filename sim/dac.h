// The VGA DAC: pixel mask (0x3C6), read and write indices (0x3C7, 0x3C8) and
// the data port (0x3C9) that takes red, green, blue in turn and then moves to
// the next entry. The chip has two palettes; the selector (SR1A bit 0 on this
// chip) chooses which one the data port reads and writes.
//
// How wide the DAC reads an entry is this board's model, decided here once for
// every reader: a palette colours 8-bpp pixels 6 bits wide, the VGA DAC's
// width (the driver's SetPalette writes 6-bit values, and its default table
// keeps the 6 bits in the low bits of each byte); while CR33 bit 7 sends IGA1's
// direct-colour pixels through the first palette, that palette is an 8-bit
// lookup table and is read 8 bits wide. Nothing the driver programs widens the
// second palette.
#pragma once

#include <array>
#include <functional>

#include "platform/types.h"

namespace sim {

enum class DacWidth { Six, Eight };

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
    // Returns how wide palette `which` is read now (six bits without one).
    void SetWidthSource(std::function<DacWidth(unsigned which)> width) { width_ = std::move(width); }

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
    DacWidth Width(unsigned which) const { return width_ ? width_(which & 1) : DacWidth::Six; }
    // The 8-bit levels entry `index` of palette `which` drives at its width.
    PaletteEntry Levels(unsigned which, BYTE index) const;
    void SetEntry(unsigned which, BYTE index, PaletteEntry entry) { palettes_[which & 1][index] = entry; }

private:
    unsigned Selected() const { return selector_ ? (selector_() & 1) : 0; }

    std::array<Palette, 2> palettes_{};
    std::function<unsigned()> selector_;
    std::function<DacWidth(unsigned)> width_;
    BYTE mask_ = 0xFF;
    BYTE readIndex_ = 0;
    BYTE writeIndex_ = 0;
    unsigned readComponent_ = 0;
    unsigned writeComponent_ = 0;
    std::array<BYTE, 3> pending_{};
    bool readMode_ = false;
};

}  // namespace sim
