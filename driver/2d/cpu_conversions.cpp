// The frame every CPU conversion shares: wait for the engine, find the first
// pixel of each rectangle, map surfaces the hardware keeps rotated through
// direct-access windows, convert row by row, give the windows back.
#include "driver/2d/cpu_conversions.h"

#include <cstddef>

#include "driver/2d/cpu_conversion_rows.h"
#include "driver/2d/rotation_aids.h"
#include "driver/2d/regs/engine2d_regs.h"
#include "driver/agp/engine_io.h"
#include "driver/core/device_objects.h"
#include "driver/core/register_access.h"
#include "driver/core/hw_globals.h"
#include "driver/core/tamber.h"
#include "platform/gpe/gpe_surf.h"

DWORD DstWindowTaken;
DWORD SrcWindowTaken;

namespace {

// CpuFeatures' bit for SSE2.
constexpr DWORD FEATURE_SSE2 = 4;

struct Conversion {
    cvt::RowFunction scalar;
    cvt::RowFunction sse2;  // null: no SSE2 path
};

constexpr Conversion CVT_16_TO_32{cvt::Row16To32, cvt::Row16To32Sse2};
constexpr Conversion CVT_15_TO_32{cvt::Row15To32, cvt::Row15To32Sse2};
constexpr Conversion CVT_16_TO_15{cvt::Row16To15, cvt::Row16To15Sse2};
constexpr Conversion CVT_15_TO_16{cvt::Row15To16, cvt::Row15To16Sse2};
constexpr Conversion CVT_24_TO_32{cvt::Row24To32, nullptr};

BYTE* FirstPixel(const GPESurf* s, const RECTL& r) {
    return static_cast<BYTE*>(s->Buffer()) + static_cast<ptrdiff_t>(r.top) * s->Stride() +
           static_cast<ptrdiff_t>(r.left) * s->BytesPerPixel();
}

// Takes the windows a rotated surface needs (video memory, not the primary).
// False when one cannot be had: what was taken is given back, and the CPU
// must not draw, since it would write unrotated pixels into rotated memory.
bool TakeWindows(Tamber* device, GPESurf* dst, GPESurf* src) {
    auto needsWindow = [device](const GPESurf* s) {
        return s->InVideoMemory() && s->OffsetInVideoMemory() != device->PrimaryOffset;
    };
    auto take = [device](GPESurf* s) {
        return AllocDirectHW(device, s, static_cast<DWORD>(s->Width()), static_cast<DWORD>(s->Height())) ? 1u : 0u;
    };
    if (needsWindow(dst) && !(DstWindowTaken = take(dst))) return false;
    if (needsWindow(src) && !(SrcWindowTaken = take(src))) {
        if (DstWindowTaken) FreeDirectHW(device, dst, 0);
        DstWindowTaken = 0;
        return false;
    }
    return true;
}

void ReleaseWindows(Tamber* device, GPESurf* dst, GPESurf* src) {
    if (DstWindowTaken) FreeDirectHW(device, dst, 0);
    if (SrcWindowTaken) FreeDirectHW(device, src, 0);
    DstWindowTaken = SrcWindowTaken = 0;
}

SCODE Convert(Tamber* device, GPEBltParms* parms, const Conversion& conversion) {
    // The engine may still be writing what is about to be read or overwritten.
    WaitEngineIdle(EngineBusyMask | r2d::status::BUSY);
    GPESurf* dst = parms->pDst;
    GPESurf* src = parms->pSrc;
    const RECTL& d = *parms->prclDst;
    const LONG w = d.right - d.left, h = d.bottom - d.top;
    if (w <= 0 || h <= 0) return 0;
    const BYTE* s = FirstPixel(src, *parms->prclSrc);
    BYTE* t = FirstPixel(dst, d);

    const bool rotated = device->HardwareRotation && device->Rotation;
    if (rotated && !TakeWindows(device, dst, src)) return E_FAIL;
    const cvt::RowFunction row =
        conversion.sse2 && (CpuFeatures & FEATURE_SSE2) ? conversion.sse2 : conversion.scalar;
    for (LONG y = 0; y < h; ++y, s += src->Stride(), t += dst->Stride()) row(s, t, static_cast<size_t>(w));
    if (device->HardwareRotation) ReleaseWindows(device, dst, src);
    return 0;
}

}  // namespace

SCODE BltCvt16To32(GPEBltParms* parms) { return Convert(FirstDevice, parms, CVT_16_TO_32); }
SCODE BltCvt15To32(GPEBltParms* parms) { return Convert(FirstDevice, parms, CVT_15_TO_32); }
SCODE BltCvt16To15(GPEBltParms* parms) { return Convert(FirstDevice, parms, CVT_16_TO_15); }
SCODE BltCvt15To16(GPEBltParms* parms) { return Convert(FirstDevice, parms, CVT_15_TO_16); }
SCODE BltCvt24To32(Tamber* device, GPEBltParms* parms) { return Convert(device, parms, CVT_24_TO_32); }
