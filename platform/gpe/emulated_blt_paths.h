// The two halves of the library's emulated blit, for its own sources and
// tests: the general path draws every blit one pixel at a time and is the
// reference; the specialised routines draw the common ones a row at a time
// and must leave exactly the same pixels.
#pragma once

#include <algorithm>

#include "platform/gpe/blt_parms.h"
#include "platform/gpe/gpe_surf.h"

namespace gpe_emulated {

// Every ROP4, brush, mask, colour key, stretch, translation and blend.
SCODE GeneralBlt(GPEBltParms* parms);
// Draws the blit with a specialised routine and gives true, or gives false
// and draws nothing when none fits (or one might differ from the general path).
bool SpecialisedBlt(GPEBltParms* parms);
// The row routines alone (brush and source ROPs, masked and keyed copies),
// without the solid fill and same-format copy.
bool RowBlt(GPEBltParms* parms);

// With true, every emulated blit takes the general path, so that the
// library's tests can hold the reference itself to their tables.
void SetGeneralPathOnly(bool on);
bool GeneralPathOnly();

inline BYTE ForegroundRop(const GPEBltParms* p) { return static_cast<BYTE>(p->rop4); }
inline BYTE BackgroundRop(const GPEBltParms* p) { return static_cast<BYTE>(p->rop4 >> 8); }

inline bool Empty(const RECTL& r) { return r.right <= r.left || r.bottom <= r.top; }

inline RECTL Intersect(const RECTL& a, const RECTL& b) {
    return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
}

inline RECTL Bounds(const GPESurf* s) { return RECTL{0, 0, s->Width(), s->Height()}; }

inline bool Drawable(const GPESurf* s) { return s && s->Buffer() && s->Bpp() > 0; }

// Positive remainder for brush tiling.
inline LONG Wrap(LONG v, LONG n) {
    const LONG m = v % n;
    return m < 0 ? m + n : m;
}

}  // namespace gpe_emulated
