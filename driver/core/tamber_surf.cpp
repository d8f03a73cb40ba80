/*
 * Builds surfaces over three kinds of pixel memory: a video heap block, a system buffer allocated
 * here, and pixels the caller supplies. Each constructor ends in Init and SetPixelFormat; what it
 * records about ownership decides what the destructor gives back.
 */
#include "driver/core/tamber_surf.h"

#include <limits>
#include <new>

#include "driver/agp/dma.h"
#include "driver/core/debug_zones.h"
#include "platform/gpe/surface_heap.h"

TamberSurf::TamberSurf(int width, int height, int screenWidth, int screenHeight, void* bits, int stride,
                       DWORD offset, EGPEFormat format, SurfaceHeap* heapNode)
    : TamberSurf(width, height, screenWidth, screenHeight, bits, stride, offset, format,
                 EGPEFormatToEDDGPEPixelFormat(format), heapNode) {}

// The surface takes over heapNode and frees it on destruction. AllocSurface passes the padded size
// as width and height and the requested size as the screen size.
TamberSurf::TamberSurf(int width, int height, int screenWidth, int screenHeight, void* bits, int stride,
                       DWORD offset, EGPEFormat format, EDDGPEPixelFormat pixelFormat, SurfaceHeap* heapNode)
    : m_heapNode(heapNode) {
    Init(width, height, screenWidth, screenHeight, bits, stride, format, TRUE, offset);
    SetPixelFormat(pixelFormat);
}

TamberSurf::TamberSurf(int width, int height, int bits, EGPEFormat format, EDDGPEPixelFormat pixelFormat) {
    // Lines are rounded up to whole 32-bit words: 5 pixels of 16 bits are 80 bits, (80 + 31) / 32
    // = 3 words, 12 bytes. The 64-bit arithmetic keeps large sizes from wrapping before the limit
    // check.
    const long long stride = (static_cast<long long>(bits) * width + 31) / 32 * 4;
    const long long bytes = stride * height;
    // Stays null for a bad size or a failed allocation. The constructor cannot report that, so
    // AllocSurface tests Buffer() afterwards.
    BYTE* buffer = nullptr;
    if (width > 0 && height > 0 && bits > 0 && bytes <= std::numeric_limits<int>::max()) {
        buffer = new (std::nothrow) BYTE[static_cast<size_t>(bytes)];
        m_ownsBuffer = buffer != nullptr;
        DEBUGMSG(buffer && ZONE_SURFACE,
                 (u"TamberSurf: I have allocated system memory surface's buffer 0x%08x\r\n",
                  static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(buffer))));
    }
    Init(width, height, width, height, buffer, static_cast<int>(stride), format, FALSE, 0);
    SetPixelFormat(pixelFormat);
}

// The pixels remain the caller's and have to outlive the surface.
TamberSurf::TamberSurf(int width, int height, void* pixels, int stride, EGPEFormat format,
                       EDDGPEPixelFormat pixelFormat) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"TamberSurf-3"));
    Init(width, height, width, height, pixels, stride, format, FALSE, 0);
    SetPixelFormat(pixelFormat);
}

TamberSurf::~TamberSurf() {
    FreePageList();
    if (m_heapNode) m_heapNode->Free();
    // Buffer() must still return the array the constructor allocated.
    if (m_ownsBuffer) delete[] static_cast<BYTE*>(Buffer());
}

OverlayChain* TamberSurf::OverlayChainAt(DWORD i) const {
    return i < MAX_SURFACE_OVERLAY_CHAINS ? m_overlayChains[i] : nullptr;
}

bool TamberSurf::AddOverlayChain(OverlayChain* chain, DWORD i) {
    if (i >= MAX_SURFACE_OVERLAY_CHAINS) return false;
    m_overlayChains[i] = chain;
    ++m_overlayChainCount;
    return true;
}

void TamberSurf::FreePageList() {
    dmaFreePageList(m_pageList.pages, m_pageList.address, m_pageList.size);
    // Emptying the record keeps a later call, such as the destructor's, from freeing the same list
    // twice.
    m_pageList = {};
}
