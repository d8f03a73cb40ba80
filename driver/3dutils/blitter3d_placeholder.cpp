// Placeholder until the 3D blitter is built: the object gets its 3D lock and
// no routine, as on the chips without a 3D engine. It does not program the
// 3D engine's defaults or install Blt3D and the present routine yet.
#include "driver/3dutils/blitter3d.h"

namespace {
CRITICAL_SECTION Lock3D;
}

Blitter3D::Blitter3D() : waitOrFlush(nullptr), blt3D(nullptr), present(nullptr), lock3D(&Lock3D) {}

void Init3DBlitter(Blitter3D* blitter) {
    InitializeCriticalSection(blitter->lock3D);
}
