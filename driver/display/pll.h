// Pixel clocks and the pipes' PLLs. A mode's clock becomes a 24-bit PLL word
// (driver/core/regs/pll_regs.h) by table look-up or, for a monitor's own
// timing, by a divider search that keeps the best loop phase margin.
#pragma once

#include "platform/types.h"

struct PixelClockRow {
    DWORD clockHz;
    DWORD wordClass2;  // for chips whose fields hold N - 2 and M - 2
    DWORD wordClass3;  // for chips whose fields hold N and M
};

constexpr DWORD PIXEL_CLOCK_ROWS = 89;
// Ascending clocks; 204000000 appears twice and the first row counts.
extern const PixelClockRow PixelClockTable[PIXEL_CLOCK_ROWS];

// Answer for a clock no row holds, or a PLL class other than 2 or 3.
constexpr DWORD NO_PLL_WORD = 0xFFFFFF;

// The word of the first row whose clock equals clockHz, for the current PllClass.
DWORD LookupPixelClock(DWORD clockHz);

// The best candidate of the search; all zero when none qualified.
struct PllDividers {
    DWORD nMinus2;
    DWORD mMinus2;
    DWORD r;
};

// Visits N 2..Nmax (257 on RK10, else 1000), M 2..5, R 0..5; a candidate
// qualifies when N / (M x 2^R) is within 0.5 % of target / reference and the
// VCO (2^R x target) lies in 300..600 MHz; the largest phase margin wins,
// the first visited on a tie. result is left as it was when nothing qualifies.
void SearchPLLDividers(PllDividers& result, double targetMHz, bool rk10);

void PackPLLWord(DWORD mField, DWORD nField, DWORD r, BYTE& byte2, BYTE& byte1, BYTE& byte0);

// A computed word for clockHz truncated to whole MHz. With no candidate the
// word of zero fields: 0x008080 (class 2), 0x028082 (class 3).
DWORD ComputePLL(DWORD clockHz);

// Loads the word into IGA1's PLL (pipe 1) or IGA2's (any other pipe) with the
// pipe stopped, then restarts it. Does nothing unless PllClass is 2 or 3.
void SetPLLWord(DWORD word, int pipe);
