// What a chip's display pipes have, from the hardware side: the extra timing
// bits, the top line-offset bit of IGA2, the MMIO timing block and how the PLL
// fields count N and M (each chip's row in sim/chips.cpp says).
#pragma once

#include "platform/types.h"

namespace sim::display {

struct DisplayFeatures {
    bool extendedTimingBits;  // CR45[1], CR45[2], CR55[7], CR6B[0]
    bool iga2OffsetBit10;     // CR71[7]
    bool mmioTimingBlock;     // 0x8400..0x8434, selected for IGA1 by CRFD bit 6
    DWORD pllFieldOffset;     // the register fields hold N - offset and M - offset
};

}  // namespace sim::display
