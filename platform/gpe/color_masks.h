// Conversions between a pixel laid out by colour masks and 8-bit channels.
// Narrow channels widen by repeating their top bits, so full intensity stays
// full (0x1F -> 0xFF).
#pragma once

#include <bit>

#include "platform/types.h"

struct Argb {
    BYTE a, r, g, b;
};

// The 8-bit value of the field `mask` in `pixel`; 0 for an empty mask.
inline BYTE ChannelOf(ULONG pixel, ULONG mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    ULONG v = (pixel & mask) >> shift;
    if (bits >= 8) return static_cast<BYTE>(v >> (bits - 8));
    ULONG wide = 0;
    for (int have = 0; have < 8; have += bits) wide = (wide << bits) | v;
    const int total = ((8 + bits - 1) / bits) * bits;
    return static_cast<BYTE>(wide >> (total - 8));
}

// The field `mask` holding the 8-bit `value` (its top bits).
inline ULONG FieldOf(BYTE value, ULONG mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const ULONG v = bits >= 8 ? static_cast<ULONG>(value) << (bits - 8) : value >> (8 - bits);
    return (v << shift) & mask;
}

// masks: red, green, blue, alpha (alpha 0: opaque).
inline Argb DecodeArgb(ULONG pixel, const ULONG masks[4]) {
    return Argb{masks[3] ? ChannelOf(pixel, masks[3]) : BYTE{0xFF}, ChannelOf(pixel, masks[0]),
                ChannelOf(pixel, masks[1]), ChannelOf(pixel, masks[2])};
}

inline ULONG EncodeArgb(Argb c, const ULONG masks[4]) {
    return FieldOf(c.r, masks[0]) | FieldOf(c.g, masks[1]) | FieldOf(c.b, masks[2]) |
           FieldOf(c.a, masks[3]);
}
