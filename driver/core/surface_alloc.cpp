// Tamber's surface allocation: video memory from the shared first-fit heap in
// 256-byte blocks, falling back to system memory when the caller allows it.
#include <climits>
#include <new>

#include "driver/core/debug_zones.h"
#include "driver/core/surface_format.h"
#include "driver/core/tamber.h"
#include "driver/core/tamber_surf.h"
#include "platform/gpe/surface_heap.h"

namespace {

constexpr long long HEAP_BLOCK_ALIGNMENT = 256;

// Size of a video-memory surface: lines padded to 16 pixels (64 for YV12) and,
// under hardware rotation, rows padded the same way, since the engine writes
// the rotated picture over whole aligned blocks.
struct VideoLayout {
    long long alignedWidth;
    long long allocationHeight;
    long long stride;
    long long bytes;  // rounded up to the heap's block alignment

    // False for sizes that are not positive or that no heap block can hold.
    bool Fits() const { return bytes > 0 && bytes <= UINT32_MAX && stride <= INT_MAX; }
};

VideoLayout LayOutVideoSurface(int width, int height, int bits, bool yv12, bool hardwareRotated) {
    const long long align = yv12 ? 64 : 16;
    VideoLayout layout{};
    if (width <= 0 || height <= 0) return layout;
    layout.alignedWidth = (width + align - 1) & ~(align - 1);
    const long long alignedHeight = (height + align - 1) & ~(align - 1);
    layout.stride = bits * layout.alignedWidth / 8;
    layout.allocationHeight = hardwareRotated && height != 1 ? alignedHeight : height;
    const long long bytes = layout.stride * layout.allocationHeight;
    layout.bytes = (bytes + HEAP_BLOCK_ALIGNMENT - 1) & ~(HEAP_BLOCK_ALIGNMENT - 1);
    return layout;
}

}  // namespace

SCODE Tamber::AllocSurface(GPESurf** ppSurf, int width, int height, EGPEFormat format, int surfaceFlags) {
    DEBUGMSG(ZONE_INIT, (u"AllocSurface without pixelFormat\n"));
    DDGPESurf* surf = nullptr;
    const SCODE result =
        AllocSurface(&surf, width, height, format, EGPEFormatToEDDGPEPixelFormat(format), surfaceFlags);
    *ppSurf = surf;
    return result;
}

SCODE Tamber::AllocSurface(DDGPESurf** ppSurf, int width, int height, EGPEFormat format,
                           EDDGPEPixelFormat pixelFormat, int surfaceFlags) {
    *ppSurf = nullptr;
    const int bits = SurfaceBits(format, pixelFormat);

    if (surfaceFlags & (GPE_REQUIRE_VIDEO_MEMORY | GPE_PREFER_VIDEO_MEMORY)) {
        const VideoLayout layout = LayOutVideoSurface(width, height, bits, pixelFormat == FORMAT_YV12,
                                                      Rotation != 0 && HardwareRotation != 0);
        SurfaceHeap* block = layout.Fits() && m_videoHeap
                                 ? m_videoHeap->Alloc(static_cast<DWORD>(layout.bytes))
                                 : nullptr;
        if (block) {
            if (block->Address() & (HEAP_BLOCK_ALIGNMENT - 1))
                RETAILMSG(1, (u"Base address is not 256 aligned!!\n"));
            const auto offset = static_cast<DWORD>(block->Address() + m_frameBufferOffset);
            auto* surf = new (std::nothrow)
                TamberSurf(static_cast<int>(layout.alignedWidth), static_cast<int>(layout.allocationHeight),
                           width, height, m_frameBufferVirtual + offset, static_cast<int>(layout.stride), offset,
                           format, pixelFormat, block);
            if (!surf) {
                block->Free();
                RETAILMSG(1, (u"AllocSurface - Out of Memory 1\n"));
                return E_OUTOFMEMORY;
            }
            *ppSurf = surf;
            return S_OK;
        }
        if (surfaceFlags & GPE_REQUIRE_VIDEO_MEMORY) {
            RETAILMSG(1, (u"AllocSurface - Out of Memory 2\n"));
            return E_OUTOFMEMORY;
        }
    }

    auto* surf = new (std::nothrow) TamberSurf(width, height, bits, format, pixelFormat);
    if (!surf || !surf->Buffer()) {
        delete surf;
        RETAILMSG(1, (u"AllocSurface - Out of Memory 4\n"));
        return E_OUTOFMEMORY;
    }
    *ppSurf = surf;
    return S_OK;
}
