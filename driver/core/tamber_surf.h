// The driver's surface: a class-library surface in video memory, holding its
// block of the shared video heap, or in system memory, holding its own
// buffer; plus what the overlay reads of it and the overlay chains built for it.
#pragma once

#include "platform/gpe/ddgpe_surf.h"
#include "platform/types.h"

class SurfaceHeap;
struct OverlayChain;
struct DmaPageEntry;

// The DMA page list of a picture that a decode proxy's caller hands over in
// its own memory: kept by the driver, its pages locked while it lives.
struct ProxyPageList {
    LPVOID address = nullptr;
    DWORD size = 0;
    DmaPageEntry* pages = nullptr;
    DWORD count = 0;
};

constexpr DWORD MAX_SURFACE_OVERLAY_CHAINS = 2;

class TamberSurf : public DDGPESurf {
public:
    // In video memory at `offset` (bits is its address); the pixel format
    // follows the surface format. The surface gives `heapNode` back when it
    // is deleted.
    TamberSurf(int width, int height, int screenWidth, int screenHeight, void* bits, int stride, DWORD offset,
               EGPEFormat format, SurfaceHeap* heapNode);
    TamberSurf(int width, int height, int screenWidth, int screenHeight, void* bits, int stride, DWORD offset,
               EGPEFormat format, EDDGPEPixelFormat pixelFormat, SurfaceHeap* heapNode);
    // In system memory, in a buffer of its own (stride rounded up to 32 bits,
    // `bits` bits per pixel). Buffer() is null when the size overflows or
    // memory runs out.
    TamberSurf(int width, int height, int bits, EGPEFormat format, EDDGPEPixelFormat pixelFormat);
    // Wraps a caller's pixels; the caller keeps them.
    TamberSurf(int width, int height, void* pixels, int stride, EGPEFormat format, EDDGPEPixelFormat pixelFormat);
    ~TamberSurf() override;

    SurfaceHeap* HeapNode() const { return m_heapNode; }
    BOOL OwnsBuffer() const { return m_ownsBuffer; }

    DWORD VideoPitch() const { return m_videoPitch; }
    DWORD VideoWidth() const { return m_videoWidth; }
    DWORD VideoHeight() const { return m_videoHeight; }
    void SetVideoPitch(DWORD pitch) { m_videoPitch = pitch; }
    void SetVideoWidth(DWORD width) { m_videoWidth = width; }
    void SetVideoHeight(DWORD height) { m_videoHeight = height; }

    DWORD OverlayChainCount() const { return m_overlayChainCount; }
    // Entry i, or null outside the two entries.
    OverlayChain* OverlayChainAt(DWORD i) const;
    // Stores the chain in entry i and counts it; false (nothing stored) for an
    // index past the two entries a surface has.
    bool AddOverlayChain(OverlayChain* chain, DWORD i);

    ProxyPageList& PageList() { return m_pageList; }
    // Unlocks the list's pages and forgets it.
    void FreePageList();

private:
    SurfaceHeap* m_heapNode = nullptr;
    DWORD m_videoPitch = 0;
    DWORD m_videoWidth = 0;
    DWORD m_videoHeight = 0;
    BOOL m_ownsBuffer = FALSE;
    OverlayChain* m_overlayChains[MAX_SURFACE_OVERLAY_CHAINS] = {};
    DWORD m_overlayChainCount = 0;
    ProxyPageList m_pageList;
};
