// The CPU copy that the front end takes instead of the engine for small
// 8-bpp sources copied as they are: below a few thousand pixels, setting up
// an engine operation costs more than translating the pixels with the CPU.
// Pixels go to video memory in 32-bit stores where they fill one.
#include <cstring>

#include "driver/2d/blt_routines.h"
#include "driver/2d/newer_engine.h"
#include "driver/2d/newer_routines.h"
#include "driver/2d/rotation_aids.h"
#include "driver/core/debug_zones.h"
#include "driver/core/device_objects.h"
#include "driver/core/tamber.h"
#include "platform/gpe/gpe_surf.h"

namespace newer2d {

namespace {

// Whether this routine holds a direct-access window for its destination; set
// and cleared within one call.
bool DstWindowTaken;

template <class T>
void Store(BYTE* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

void CopyRow(const BYTE* src, BYTE* dst, LONG w, DWORD B, const ULONG* lookup) {
    auto e = [&](LONG i) { return static_cast<DWORD>(lookup[src[i]]); };
    LONG x = 0;
    switch (B) {
    case 1:
        for (; x + 4 <= w; x += 4) Store<DWORD>(dst + x, e(x) | e(x + 1) << 8 | e(x + 2) << 16 | e(x + 3) << 24);
        for (; x < w; ++x) dst[x] = static_cast<BYTE>(e(x));
        break;
    case 2:
        for (; x + 2 <= w; x += 2) Store<DWORD>(dst + 2 * x, e(x) | e(x + 1) << 16);
        if (x < w) Store<WORD>(dst + 2 * x, static_cast<WORD>(e(x)));
        break;
    case 4:
        for (; x < w; ++x) Store<DWORD>(dst + 4 * x, e(x));
        break;
    default:
        break;
    }
}

}  // namespace

SCODE XferFastCopy(GPEBltParms* parms) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"XferFastCopy"));
    GPESurf* dst = parms->pDst;
    const bool rotated = FirstDevice->HardwareRotation != 0;
    // A surface the hardware keeps turned is reached through a window; the
    // primary has one from the engine reset.
    if (rotated && FirstDevice->Rotation && dst->InVideoMemory() &&
        dst->OffsetInVideoMemory() != FirstDevice->PrimaryOffset) {
        // Without a free window the CPU would write unrotated pixels into
        // turned memory: the engine draws the blit instead.
        if (!AllocDirectHW(FirstDevice, dst, static_cast<DWORD>(dst->Width()), static_cast<DWORD>(dst->Height())))
            return BltRoutineTable.v8BppXfer(parms);
        DstWindowTaken = true;
    }
    const RECTL& d = *parms->prclDst;
    const RECTL& s = *parms->prclSrc;
    const DWORD B = static_cast<DWORD>(dst->BytesPerPixel());
    const LONG S = parms->pSrc->Stride(), D = dst->Stride();
    // The destination's address is the window's once it is mapped.
    const BYTE* srcRow = static_cast<const BYTE*>(parms->pSrc->Buffer()) + static_cast<ptrdiff_t>(s.top) * S + s.left;
    BYTE* dstRow = static_cast<BYTE*>(dst->Buffer()) + static_cast<ptrdiff_t>(d.top) * D +
                   static_cast<ptrdiff_t>(d.left) * static_cast<ptrdiff_t>(B);
    WaitIdle();
    for (LONG y = d.top; y < d.bottom; ++y, srcRow += S, dstRow += D) CopyRow(srcRow, dstRow, d.right - d.left, B, parms->pLookup);
    if (rotated && DstWindowTaken) {
        FreeDirectHW(FirstDevice, dst, 0);
        DstWindowTaken = false;
    }
    return 0;
}

}  // namespace newer2d
