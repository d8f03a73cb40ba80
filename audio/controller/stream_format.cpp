// The HD Audio stream format word: PCM, a base rate of 48 or 44.1 kHz with a
// multiplier and a divisor, the sample container and the channel count.
#include "audio/controller/hd_controller.h"

namespace {

constexpr WORD kBase44k1 = 1u << 14;
constexpr unsigned kMultShift = 11;
constexpr unsigned kDivShift = 8;
constexpr unsigned kBitsShift = 4;
constexpr DWORD kMaxMultiplier = 4;
constexpr DWORD kMaxDivisor = 8;
constexpr WORD kMaxChannels = 16;
constexpr WORD kWidenedChannels = 8;

// The BITS field for a sample size, or -1 when the link cannot carry it.
int BitsField(WORD bitsPerSample) {
    switch (bitsPerSample) {
        case 8: return 0;
        case 16: return 1;
        case 20: return 2;
        case 24: return 3;
        case 32: return 4;
        default: return -1;
    }
}

}  // namespace

DWORD Gcd(DWORD a, DWORD b) {
    while (b != 0) {
        const DWORD rest = a % b;
        a = b;
        b = rest;
    }
    return a;
}

DWORD CHDController::ComputeStreamFormat(WAVEFORMATEX* format, BOOL widen, WORD* formatWord) {
    if (!format || !formatWord) return 11;
    const int bits = BitsField(format->wBitsPerSample);
    if (bits < 0) return 11;
    if (format->nChannels < 1 || format->nChannels > kMaxChannels) return 11;
    if (format->nChannels == 2 && widen) format->nChannels = kWidenedChannels;

    // Rates of the 44.1 kHz family are multiples of 11025, the others are
    // taken as multiples of 8000 of the 48 kHz family.
    const bool family44k1 = format->nSamplesPerSec % 11025 == 0;
    const DWORD unit = family44k1 ? 11025 : 8000;
    const DWORD baseRate = family44k1 ? 44100 : 48000;
    const DWORD a = format->nSamplesPerSec / unit;
    const DWORD b = baseRate / unit;
    const DWORD g = Gcd(a, b);
    const DWORD multiplier = a / g;
    const DWORD divisor = b / g;
    if (multiplier > kMaxMultiplier || divisor > kMaxDivisor) return 11;

    // Each value goes into its own 3-bit field.
    *formatWord = static_cast<WORD>((family44k1 ? kBase44k1 : 0) | ((multiplier - 1) & 7) << kMultShift |
                                    ((divisor - 1) & 7) << kDivShift | bits << kBitsShift | (format->nChannels - 1));
    return 0;
}

// The lowest free tag, taken with a compare-and-exchange so that two openers
// never share one; 0 when all 15 are in use.
BYTE CHDController::AllocStreamTag(volatile LONG* mask) {
    LONG current = *mask;
    for (;;) {
        unsigned bit = 0;
        while (bit < 15 && (current & (1L << bit))) ++bit;
        if (bit == 15) return 0;
        const LONG seen = InterlockedCompareExchange(mask, current | (1L << bit), current);
        if (seen == current) return static_cast<BYTE>(bit + 1);
        current = seen;
    }
}

void CHDController::FreeStreamTag(volatile LONG* mask, BYTE tag) {
    if (tag < 1 || tag > 15) return;
    LONG current = *mask;
    for (;;) {
        const LONG seen = InterlockedCompareExchange(mask, current & ~(1L << (tag - 1)), current);
        if (seen == current) return;
        current = seen;
    }
}
