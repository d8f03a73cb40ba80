// Pixel access and raster operations shared by the library's drawing code.
#pragma once

#include <cstring>

#include "platform/types.h"

namespace gpe_pixel {

// All bits of a pixel of that depth.
constexpr ULONG AllOnes(int bpp) { return bpp >= 32 ? 0xFFFFFFFFu : ((1u << bpp) - 1); }

// Pixels below 8 bits are packed with the leftmost pixel in the top bits.
inline ULONG Read(const BYTE* row, int x, int bpp) {
    switch (bpp) {
        case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case 2: return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3;
        case 4: return (row[x >> 1] >> (4 - 4 * (x & 1))) & 0xF;
        case 8: return row[x];
        case 16: {
            uint16_t v;
            std::memcpy(&v, row + 2 * x, 2);
            return v;
        }
        case 24: {
            const BYTE* p = row + 3 * x;
            return p[0] | (p[1] << 8) | (static_cast<ULONG>(p[2]) << 16);
        }
        default: {
            uint32_t v;
            std::memcpy(&v, row + 4 * x, 4);
            return v;
        }
    }
}

inline void Write(BYTE* row, int x, int bpp, ULONG v) {
    switch (bpp) {
        case 1: {
            const int shift = 7 - (x & 7);
            row[x >> 3] = static_cast<BYTE>((row[x >> 3] & ~(1 << shift)) | ((v & 1) << shift));
            break;
        }
        case 2: {
            const int shift = 6 - 2 * (x & 3);
            row[x >> 2] = static_cast<BYTE>((row[x >> 2] & ~(3 << shift)) | ((v & 3) << shift));
            break;
        }
        case 4: {
            const int shift = 4 - 4 * (x & 1);
            row[x >> 1] = static_cast<BYTE>((row[x >> 1] & ~(0xF << shift)) | ((v & 0xF) << shift));
            break;
        }
        case 8: row[x] = static_cast<BYTE>(v); break;
        case 16: {
            const auto w = static_cast<uint16_t>(v);
            std::memcpy(row + 2 * x, &w, 2);
            break;
        }
        case 24: {
            BYTE* p = row + 3 * x;
            p[0] = static_cast<BYTE>(v);
            p[1] = static_cast<BYTE>(v >> 8);
            p[2] = static_cast<BYTE>(v >> 16);
            break;
        }
        default: std::memcpy(row + 4 * x, &v, 4); break;
    }
}

// A ROP3 applied bitwise: bit (P*4 + S*2 + D) of rop gives the result for
// that combination of pattern, source and destination bits.
inline ULONG Rop3(BYTE rop, ULONG p, ULONG s, ULONG d) {
    switch (rop) {
        case 0x00: return 0;
        case 0xFF: return 0xFFFFFFFFu;
        case 0xCC: return s;
        case 0xF0: return p;
        case 0xAA: return d;
        case 0x33: return ~s;
        case 0x0F: return ~p;
        case 0x55: return ~d;
        case 0x66: return s ^ d;
        case 0x5A: return p ^ d;
        case 0x88: return s & d;
        case 0xEE: return s | d;
        case 0xB8: return (p & ~s) | (d & s);
        case 0xE2: return (d & ~s) | (p & s);
        default: break;
    }
    ULONG r = 0;
    for (int k = 0; k < 8; ++k) {
        if (!(rop & (1 << k))) continue;
        r |= ((k & 4) ? p : ~p) & ((k & 2) ? s : ~s) & ((k & 1) ? d : ~d);
    }
    return r;
}

// Whether a ROP3 reads the source or the pattern.
constexpr bool UsesSource(BYTE rop) { return ((rop >> 2) ^ rop) & 0x33; }
constexpr bool UsesPattern(BYTE rop) { return ((rop >> 4) ^ rop) & 0x0F; }

// ROP2 (1..16) to the ROP3 that combines the pen as pattern with the destination.
inline constexpr BYTE kRop2ToRop3[16] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                         0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};

}  // namespace gpe_pixel
