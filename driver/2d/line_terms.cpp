/*
 * Does the arithmetic of a solid line before its registers are written: the error terms are halved
 * until they fit, and the start, clip and octant are turned for a rotated screen. Nothing here
 * keeps state or touches the engine.
 */
#include "driver/2d/line_terms.h"

#include <cstdlib>

#include "platform/gpe/gpe_surf.h"

namespace {

constexpr long long TERM_LIMIT = 8192;  // the terms must fit the engines' 14- and 15-bit fields

// The mask keeps a negative low half from spilling its sign bits into the high half.
DWORD Word(LONG high, LONG low) { return static_cast<DWORD>(high) << 16 | (static_cast<DWORD>(low) & 0xFFFF); }

}  // namespace

LineTerms ScaledLineTerms(const GPELineParms* p) {
    LineTerms t{p->dN, static_cast<long long>(p->dN) - p->dM, static_cast<long long>(p->dN) + p->llGamma};
    while (t.k1 >= TERM_LIMIT || std::llabs(t.e) >= TERM_LIMIT || -t.k2 >= TERM_LIMIT) {
        t.k1 >>= 1;
        t.k2 >>= 1;
        t.e >>= 1;
    }
    return t;
}

RECTL LineClipOf(const GPELineParms* p) {
    if (p->prclClip) return *p->prclClip;
    return RECTL{0, 0, p->pDst->Width(), p->pDst->Height()};
}

TurnedLine TurnLine(const GPELineParms* p, const RECTL& clip, DWORD rotation, LONG W, LONG H) {
    const LONG x = p->xStart, y = p->yStart;
    // Each quarter turn moves the line two octants on, wrapping at 8: octant 7 under rotation 1
    // becomes 1.
    const int octant = (p->iDir + 2 * static_cast<int>(rotation)) & 7;
    switch (rotation) {
    case 1:
        // A turn swaps which clip edge is exclusive: with H 480, a clip bottom of 480 becomes
        // inclusive column 0.
        return {Word(x, H - 1 - y), Word(clip.left, H - clip.bottom), Word(clip.right - 1, H - 1 - clip.top), octant};
    case 2:
        return {Word(H - 1 - y, W - 1 - x), Word(H - clip.bottom, W - clip.right),
                Word(H - 1 - clip.top, W - 1 - clip.left), octant};
    default:
        return {Word(W - 1 - x, y), Word(W - clip.right, clip.top), Word(W - 1 - clip.left, clip.bottom - 1), octant};
    }
}
