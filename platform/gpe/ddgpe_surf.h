// The DirectDraw-capable surface of the class library: a GPESurf with a pixel
// format code, colour keys, an overlay flag and a binding to the DirectDraw
// surface-local record that stands for it.
#pragma once

#include "platform/gpe/gpe_surf.h"

// DirectDraw's per-surface record; declared with the DirectDraw records.
struct DDRAWI_DDRAWSURFACE_LCL;

class DDGPESurf : public GPESurf {
public:
    // Video memory; the pixel format follows the surface format.
    DDGPESurf(int width, int height, int screenWidth, int screenHeight, void* bits, int stride,
              DWORD offsetInVideoMemory, EGPEFormat format);
    // Video memory with a pixel format.
    DDGPESurf(int width, int height, int screenWidth, int screenHeight, void* bits, int stride,
              DWORD offsetInVideoMemory, EGPEFormat format, EDDGPEPixelFormat pixelFormat);
    // System memory that the surface allocates and frees itself.
    DDGPESurf(int width, int height, EGPEFormat format, EDDGPEPixelFormat pixelFormat);
    // Wraps a caller's buffer (the caller keeps it).
    DDGPESurf(int width, int height, void* bits, int stride, EGPEFormat format,
              EDDGPEPixelFormat pixelFormat);
    ~DDGPESurf() override;

    EDDGPEPixelFormat PixelFormat() const { return m_ePixelFormat; }
    // Also resets the format masks to the code's standard ones.
    void SetPixelFormat(EDDGPEPixelFormat pixelFormat);

    DWORD ColorKeyLow() const { return m_dwColorKeyLow; }
    DWORD ColorKeyHigh() const { return m_dwColorKeyHigh; }
    void SetColorKeyLow(DWORD key) { m_dwColorKeyLow = key; }
    void SetColorKeyHigh(DWORD key) { m_dwColorKeyHigh = key; }

    BOOL IsOverlay() const { return m_fIsOverlay; }
    void SetOverlay() { m_fIsOverlay = TRUE; }
    void ClearOverlay() { m_fIsOverlay = FALSE; }

    // Binding to the DirectDraw record. A surface is bound to at most one
    // record and unbinds itself when deleted.
    void Bind(DDRAWI_DDRAWSURFACE_LCL* lcl);
    void Unbind();
    DDRAWI_DDRAWSURFACE_LCL* BoundRecord() const { return m_pLcl; }
    // The surface bound to a record; null for a null or unbound record.
    static DDGPESurf* GetDDGPESurf(const DDRAWI_DDRAWSURFACE_LCL* lcl);

protected:
    // For driver surfaces that set every field with Init and SetPixelFormat.
    DDGPESurf();

private:
    EDDGPEPixelFormat m_ePixelFormat = ddgpePixelFormat_UnknownFormat;
    DWORD m_dwColorKeyLow = 0;
    DWORD m_dwColorKeyHigh = 0;
    BOOL m_fIsOverlay = FALSE;
    DDRAWI_DDRAWSURFACE_LCL* m_pLcl = nullptr;
};
