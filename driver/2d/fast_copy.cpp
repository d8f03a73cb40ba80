// The CPU copy that the front end takes instead of the engine for small
// 8-bpp sources copied as they are: below a few thousand pixels, setting up
// an engine operation costs more than translating the pixels with the CPU.
// Pixels go to video memory in 32-bit stores where they fill one.
#include "driver/2d/fast_copy.h"

#include <cstring>

#include "driver/2d/blt_routines.h"
#include "driver/2d/cpu_conversions.h"
#include "driver/2d/newer_engine.h"
#include "driver/2d/newer_routines.h"
#include "driver/2d/older_engine.h"
#include "driver/2d/older_routines.h"
#include "driver/2d/rotation_aids.h"
#include "driver/core/debug_zones.h"
#include "driver/core/device_objects.h"
#include "driver/core/tamber.h"
#include "platform/gpe/gpe_surf.h"

namespace {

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

// A surface the hardware keeps turned other than the primary, which has a
// window from the engine reset.
bool NeedsWindow(const GPESurf* s) {
    const Tamber* device = FirstDevice;
    return device->HardwareRotation && device->Rotation && s->InVideoMemory() &&
           s->OffsetInVideoMemory() != device->PrimaryOffset;
}

bool TakeWindow(GPESurf* s) {
    return AllocDirectHW(FirstDevice, s, static_cast<DWORD>(s->Width()), static_cast<DWORD>(s->Height())) != 0;
}

void GiveWindowsBack(GPESurf* dst, GPESurf* src) {
    if (DstWindowTaken) FreeDirectHW(FirstDevice, dst, 0);
    if (SrcWindowTaken) FreeDirectHW(FirstDevice, src, 0);
    DstWindowTaken = SrcWindowTaken = 0;
}

}  // namespace

SCODE FastCopy8Bpp(GPEBltParms* parms, void (*waitIdle)()) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"XferFastCopy"));
    GPESurf* dst = parms->pDst;
    GPESurf* src = parms->pSrc;
    waitIdle();
    // Without a free window the CPU would write unrotated pixels into turned
    // memory (or read them from it): the engine draws the blit instead.
    if ((NeedsWindow(dst) && !(DstWindowTaken = TakeWindow(dst))) ||
        (NeedsWindow(src) && !(SrcWindowTaken = TakeWindow(src)))) {
        GiveWindowsBack(dst, src);
        return BltRoutineTable.v8BppXfer(parms);
    }
    const RECTL& d = *parms->prclDst;
    const RECTL& s = *parms->prclSrc;
    const DWORD B = static_cast<DWORD>(dst->BytesPerPixel());
    const LONG S = src->Stride(), D = dst->Stride();
    // The addresses are the windows' once they are mapped.
    const BYTE* srcRow = static_cast<const BYTE*>(src->Buffer()) + static_cast<ptrdiff_t>(s.top) * S + s.left;
    BYTE* dstRow = static_cast<BYTE*>(dst->Buffer()) + static_cast<ptrdiff_t>(d.top) * D +
                   static_cast<ptrdiff_t>(d.left) * static_cast<ptrdiff_t>(B);
    for (LONG y = d.top; y < d.bottom; ++y, srcRow += S, dstRow += D) CopyRow(srcRow, dstRow, d.right - d.left, B, parms->pLookup);
    GiveWindowsBack(dst, src);
    return 0;
}

SCODE newer2d::XferFastCopy(GPEBltParms* parms) { return FastCopy8Bpp(parms, newer2d::WaitIdle); }
SCODE older2d::v8bppXferFastCopy(GPEBltParms* parms) { return FastCopy8Bpp(parms, older2d::WaitIdle); }
