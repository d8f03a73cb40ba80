// AGP mode negotiation between the mode the driver asks for (R), the command
// word being built (K) and what the bridge reports (S).
#include <algorithm>

#include "driver/agp/gart.h"
#include "driver/agp/regs/gart_regs.h"

namespace {

using namespace gart;

DWORD Rate(DWORD word) { return word & AGP_RATE_MASK; }
DWORD WithRate(DWORD word, DWORD rate) { return (word & ~AGP_RATE_MASK) | rate; }

// Rate bits 0, 1, 2 = 1x, 2x, 4x.
DWORD Rules20(DWORD r, DWORD k, DWORD s) {
    r &= ~0xFFFCC8u;
    if (Rate(k) == 2) k = WithRate(k, 3);
    else if (Rate(k) == 4) k = WithRate(k, 7);
    if (Rate(r) == 0) r = WithRate(r, 1);
    else if (Rate(r) == 3) r &= ~1u;
    else if (Rate(r) >= 5) r &= ~3u;
    const DWORD common = AGP_FAST_WRITE | AGP_RATE_MASK;
    k = (k & ~common) | (k & s & r & common);
    const DWORD rate = Rate(k);
    const DWORD highest = rate & 4 ? 4 : rate & 2 ? 2 : rate & 1;
    k = WithRate(k, highest);
    if (highest == 1) k &= ~AGP_SIDE_BAND;
    return k;
}

// Rate bits 0, 1 = 4x, 8x. After the first step R always asks for a rate.
DWORD Rules30(DWORD r, DWORD k, DWORD s) {
    r &= ~0xFF00C4u;
    if (Rate(r) == 0) r = WithRate(r, 1);
    else if (Rate(r) >= 3) r = WithRate(r, 2);
    const DWORD arqsz = std::max(k & AGP_ARQSZ_MASK, s & AGP_ARQSZ_MASK);
    const DWORD cal = std::min(k & AGP_CAL_MASK, s & AGP_CAL_MASK);
    k = (k & ~(AGP_ARQSZ_MASK | AGP_CAL_MASK)) | arqsz | cal | AGP_FAST_WRITE;
    if (!(r & AGP_MODE_30)) r = WithRate(r, 1);
    if (r & 2)
        k = (k & s & 2) ? k & ~5u : WithRate(k, 1);
    else
        k = WithRate(k, 1);
    return k;
}

}  // namespace

DWORD agpNegotiateMode(const AgpBridge& bridge, DWORD requested, DWORD command) {
    const DWORD s = ReadBridgeConfig(bridge.bus, bridge.slot, bridge.capability + AGP_STATUS, 4);
    const DWORD depth = std::min({requested >> AGP_RQ_SHIFT, command >> AGP_RQ_SHIFT, s >> AGP_RQ_SHIFT});
    DWORD k = (command & ((1u << AGP_RQ_SHIFT) - 1)) | depth << AGP_RQ_SHIFT;
    if (!(requested & command & s & AGP_SIDE_BAND)) k &= ~AGP_SIDE_BAND;
    return s & AGP_MODE_30 ? Rules30(requested, k, s) : Rules20(requested, k, s);
}
