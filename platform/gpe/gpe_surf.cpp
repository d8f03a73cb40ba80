/*
 * Describes a block of pixels by address, stride and format, and turns coordinates into byte
 * addresses. Both constructors with arguments go through Init, which records the geometry and
 * derives the colour masks from the format. A surface either allocates its pixels and frees them
 * on destruction, or refers to memory that its creator must keep alive.
 */
#include "platform/gpe/gpe_surf.h"

#include <limits>
#include <new>

// The entry count comes first, then the red, green, blue and alpha masks; an unlisted format gets
// a count of 0.
GPEFormatInfo StandardFormatInfo(EDDGPEPixelFormat pixelFormat) {
    switch (pixelFormat) {
        case ddgpePixelFormat_565: return {3, {0xF800, 0x07E0, 0x001F, 0}};
        case ddgpePixelFormat_5551: return {4, {0x7C00, 0x03E0, 0x001F, 0x8000}};
        case ddgpePixelFormat_4444: return {4, {0x0F00, 0x00F0, 0x000F, 0xF000}};
        case ddgpePixelFormat_5550: return {3, {0x7C00, 0x03E0, 0x001F, 0}};
        case ddgpePixelFormat_8880: return {3, {0xFF0000, 0xFF00, 0xFF, 0}};
        case ddgpePixelFormat_8888: return {4, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}};
        default: return {0, {0, 0, 0, 0}};
    }
}

GPESurf::GPESurf() = default;

GPESurf::GPESurf(int width, int height, EGPEFormat format) {
    // Rows round up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, giving 16 bytes.
    const long long stride = (static_cast<long long>(BppOf(format)) * width + 31) / 32 * 4;
    const long long bytes = stride * height;
    void* bits = nullptr;
    // A bad size or failed allocation leaves bits null, which callers must check. New pixels are
    // not cleared.
    if (width > 0 && height > 0 && stride > 0 && bytes <= std::numeric_limits<int>::max()) {
        m_pOwnBuffer = new (std::nothrow) BYTE[static_cast<size_t>(bytes)];
        bits = m_pOwnBuffer;
    }
    Init(width, height, width, height, bits, static_cast<int>(stride), format, FALSE, 0);
}

GPESurf::GPESurf(int width, int height, void* bits, int stride, EGPEFormat format) {
    Init(width, height, width, height, bits, stride, format, FALSE, 0);
}

GPESurf::~GPESurf() { delete[] m_pOwnBuffer; }

void GPESurf::Init(int width, int height, int screenWidth, int screenHeight, void* bits,
                   int stride, EGPEFormat format, BOOL inVideoMemory,
                   DWORD offsetInVideoMemory) {
    m_nWidth = width;
    m_nHeight = height;
    m_nScreenWidth = screenWidth;
    m_nScreenHeight = screenHeight;
    m_pVirtAddr = bits;
    m_nStrideBytes = stride;
    m_eFormat = format;
    m_fInVideoMemory = inVideoMemory;
    m_nOffsetInVideoMemory = offsetInVideoMemory;
    m_formatInfo = StandardFormatInfo(EGPEFormatToEDDGPEPixelFormat(format));
}

// Multiplying before dividing finds the byte that holds a packed pixel: x 5 at 4 bits gives 20 / 8
// = 2.
BYTE* GPESurf::GetPtr(int x, int y) const {
    return static_cast<BYTE*>(m_pVirtAddr) + static_cast<ptrdiff_t>(y) * m_nStrideBytes +
           static_cast<ptrdiff_t>(x) * Bpp() / 8;
}
