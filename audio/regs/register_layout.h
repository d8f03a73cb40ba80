// The building blocks of the HD Audio register layouts: a register is a type
// with its offset in the window, its access width (the C++ type of its value)
// and its name; a field is an inclusive bit range of that value. Layout only:
// the driver reads and writes through its own accessors, the simulated
// controller decodes raw values through the same declarations.
#pragma once

#include <cstdint>

namespace hda {

// Bits Hi..Lo (inclusive) of a register whose value type is V. A range that
// does not fit V, or runs backwards, does not compile.
template <typename V, unsigned Hi, unsigned Lo>
struct Field {
    static_assert(Hi >= Lo, "a field runs from its high bit down to its low bit");
    static_assert(Hi < 8 * sizeof(V), "a field lies inside its register");

    static constexpr unsigned kHigh = Hi;
    static constexpr unsigned kLow = Lo;
    static constexpr unsigned kWidth = Hi - Lo + 1;
    static constexpr uint32_t kMask = static_cast<uint32_t>(((1ull << kWidth) - 1u) << Lo);

    static constexpr V Get(V value) { return static_cast<V>((uint32_t{value} & kMask) >> Lo); }
    // `value` with the field replaced by `field` (bits beyond the field are dropped).
    static constexpr V Put(V value, uint32_t field) {
        return static_cast<V>((uint32_t{value} & ~kMask) | ((field << Lo) & kMask));
    }
    static constexpr V Bits(uint32_t field) { return Put(V{0}, field); }
};

// A register of width sizeof(V) bytes at `Offset`: from the start of the
// window for controller registers, from the start of a descriptor for the
// stream descriptor registers (see StreamDescriptors).
template <typename V, uint32_t Offset>
struct Register {
    using Value = V;
    static constexpr uint32_t kOffset = Offset;
    static constexpr unsigned kWidth = sizeof(V);
};

}  // namespace hda
