// A drawing surface of the class library: a block of pixels in video memory
// or in system memory, with its size, stride and format.
#pragma once

#include "platform/gpe/gpe_types.h"

// The colour masks of a format, in the order red, green, blue, alpha.
// Palette formats have no masks.
struct GPEFormatInfo {
    int maskCount;
    ULONG masks[4];
};

// The standard masks of a pixel format code (565, 5551, 4444, 0555, 8880,
// 8888); palette formats and unknown codes give no masks.
GPEFormatInfo StandardFormatInfo(EDDGPEPixelFormat pixelFormat);

class GPESurf {
public:
    // System memory: the surface allocates its own buffer (stride rounded
    // up to 4 bytes) and frees it. Buffer() is null when the size overflows
    // or memory runs out.
    GPESurf(int width, int height, EGPEFormat format);
    // Wraps a caller's pixels; stride may be negative (bottom-up bitmap: bits
    // points at the top row). The caller keeps ownership.
    GPESurf(int width, int height, void* bits, int stride, EGPEFormat format);
    virtual ~GPESurf();

    GPESurf(const GPESurf&) = delete;
    GPESurf& operator=(const GPESurf&) = delete;

    // Allocated size.
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    // The size the caller asked for (the visible area; equals Width/Height
    // unless the allocation was padded).
    int ScreenWidth() const { return m_nScreenWidth; }
    int ScreenHeight() const { return m_nScreenHeight; }
    int Stride() const { return m_nStrideBytes; }
    void* Buffer() const { return m_pVirtAddr; }
    EGPEFormat Format() const { return m_eFormat; }
    int Bpp() const { return BppOf(m_eFormat); }
    int BytesPerPixel() const { return BppOf(m_eFormat) / 8; }
    BOOL InVideoMemory() const { return m_fInVideoMemory; }
    DWORD OffsetInVideoMemory() const { return m_nOffsetInVideoMemory; }
    // Address of pixel (x, y); for formats below 8 bits, of its byte.
    BYTE* GetPtr(int x, int y) const;
    const GPEFormatInfo* FormatPtr() const { return &m_formatInfo; }
    void SetFormatInfo(const GPEFormatInfo& info) { m_formatInfo = info; }

protected:
    // For derived surfaces that set every field themselves (Init).
    GPESurf();
    // Sets the fields of a surface whose pixels belong to someone else
    // (video memory, a caller's buffer). The format masks follow the format's
    // standard pixel format until SetFormatInfo changes them.
    void Init(int width, int height, int screenWidth, int screenHeight, void* bits, int stride,
              EGPEFormat format, BOOL inVideoMemory, DWORD offsetInVideoMemory);

    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nScreenWidth = 0;
    int m_nScreenHeight = 0;
    int m_nStrideBytes = 0;
    void* m_pVirtAddr = nullptr;
    EGPEFormat m_eFormat = gpeUndefined;
    BOOL m_fInVideoMemory = FALSE;
    DWORD m_nOffsetInVideoMemory = 0;
    GPEFormatInfo m_formatInfo{};

private:
    BYTE* m_pOwnBuffer = nullptr;
};
