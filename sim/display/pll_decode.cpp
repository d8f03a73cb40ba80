/*
 * Splits a PLL word into its N, M and R fields and computes the clock in Hz.
 */
#include "sim/display/pll_decode.h"

#include "driver/core/regs/pll_regs.h"

namespace sim::display {

PllFields SplitPllWord(DWORD word) {
    using namespace pll;
    const DWORD n = ((word >> N_LOW_SHIFT) & N_LOW_MASK) | ((word >> N_HIGH_SHIFT) & N_HIGH_MASK) << 8;
    return {n, word & M_MASK, (word >> R_SHIFT) & R_MASK};
}

double PllClockHz(DWORD word, DWORD fieldOffset) {
    const PllFields f = SplitPllWord(word);
    // With offset 2, fields n=2, m=0, r=0 give 4 / 2, twice the reference clock.
    const double divider = static_cast<double>(f.m + fieldOffset) * static_cast<double>(1u << f.r);
    if (divider == 0) return 0;
    return pll::REFERENCE_MHZ * 1e6 * (f.n + fieldOffset) / divider;
}

}  // namespace sim::display
