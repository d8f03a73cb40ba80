// Where the hardware keeps a surface it rotates: logical pixel (x, y) of the
// unrotated surface in video memory, and on the monitor that scans it. The
// tests' own reading of rotation, held against the driver's and the board's.
#pragma once

#include <cstddef>

#include "platform/gpe/gpe_surf.h"
#include "platform/types.h"

namespace blt_test {

// (x, y) of a W x H area turned by `rotation` (1 = 90, 2 = 180, 3 = 270 degrees).
inline POINTL TurnedPoint(LONG W, LONG H, DWORD rotation, LONG x, LONG y) {
    switch (rotation) {
    case 1: return {H - 1 - y, x};
    case 2: return {W - 1 - x, H - 1 - y};
    case 3: return {y, W - 1 - x};
    default: return {x, y};
    }
}

struct TurnedSurface {
    const GPESurf* s;
    DWORD rotation;

    // Byte offset in video memory: the turned rows of a surface rotated by 90
    // or 270 degrees are as long as its allocated height.
    size_t Offset(LONG x, LONG y) const {
        const size_t B = static_cast<size_t>(s->BytesPerPixel());
        const POINTL t = TurnedPoint(s->ScreenWidth(), s->ScreenHeight(), rotation, x, y);
        const size_t pitch = rotation & 1 ? static_cast<size_t>(s->Height()) * B : static_cast<size_t>(s->Stride());
        return s->OffsetInVideoMemory() + static_cast<size_t>(t.y) * pitch + static_cast<size_t>(t.x) * B;
    }
};

}  // namespace blt_test
