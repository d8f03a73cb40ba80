// The pixel clock a PLL word makes: 14.31818 MHz x N / (M x 2^R), where the
// chip's register fields hold N - offset and M - offset (offset 2 on the older
// PLL, 0 on the newer).
#pragma once

#include "platform/types.h"

namespace sim::display {

struct PllFields {
    DWORD n;  // field values as the registers hold them
    DWORD m;
    DWORD r;
};

PllFields SplitPllWord(DWORD word);
// 0 when the divider is 0 (no clock).
double PllClockHz(DWORD word, DWORD fieldOffset);

}  // namespace sim::display
