// The DirectDraw-capable device class: GPE plus the surface allocations,
// flips, mode descriptions and pixel-format detection that the DirectDraw
// side uses. Virtual operations continue GPE's slots (32-57) in order.
#pragma once

#include "platform/gpe/ddgpe_surf.h"
#include "platform/gpe/gpe.h"

// DirectDraw's flip request; declared with the DirectDraw records.
struct DDHAL_FLIPDATA;

// Prints the names of the DDSCAPS bits set in `caps`, each followed by a
// space, then ends the line.
void DumpDDSCAPS(DWORD caps);

class DDGPE : public GPE {
public:
    DDGPE();
    ~DDGPE() override;

    using GPE::AllocSurface;

    // 32: video memory required (slot 33 with GPE_REQUIRE_VIDEO_MEMORY);
    // the surface's offset in video memory goes to *pOffset.
    virtual SCODE AllocVideoSurface(DDGPESurf** ppSurf, int width, int height, EGPEFormat format,
                                    EDDGPEPixelFormat pixelFormat, ULONG* pOffset);
    // 33: the allocation every other one ends in. The library has no video
    // memory: a requirement fails with E_OUTOFMEMORY (null out), anything
    // else gives a system-memory surface.
    virtual SCODE AllocSurface(DDGPESurf** ppSurf, int width, int height, EGPEFormat format,
                               EDDGPEPixelFormat pixelFormat, int surfaceFlags);
    // 34, 35: as 32 and 33, binding the new surface to the DirectDraw record.
    virtual SCODE AllocVideoSurface(DDRAWI_DDRAWSURFACE_LCL* pLcl, int width, int height,
                                    EGPEFormat format, EDDGPEPixelFormat pixelFormat,
                                    ULONG* pOffset);
    virtual SCODE AllocSurface(DDRAWI_DDRAWSURFACE_LCL* pLcl, int width, int height,
                               EGPEFormat format, EDDGPEPixelFormat pixelFormat, int surfaceFlags);
    // 36: wraps a caller's memory in a library surface bound to the record.
    virtual SCODE WrapSurface(DDRAWI_DDRAWSURFACE_LCL* pLcl, int width, int height,
                              EGPEFormat format, EDDGPEPixelFormat pixelFormat, void* pBits,
                              int stride);
    // 37: deletes the surface bound to the record (nothing when none is).
    virtual void FreeSurface(DDRAWI_DDRAWSURFACE_LCL* pLcl);
    // 38-47: kept for the slots that follow; nothing calls them.
    virtual void ReservedSlot38();
    virtual void ReservedSlot39();
    virtual void ReservedSlot40();
    virtual void ReservedSlot41();
    virtual void ReservedSlot42();
    virtual void ReservedSlot43();
    virtual void ReservedSlot44();
    virtual void ReservedSlot45();
    virtual void ReservedSlot46();
    virtual void ReservedSlot47();
    // 48: flip to a surface: remembers it as the flip target and shows it
    // through slot 49.
    virtual void FlipToSurface(DDGPESurf* pTarget, DDHAL_FLIPDATA* pFlipData, BOOL bWait);
    // 49: shows a surface, after a vertical-blank wait when asked.
    virtual void ShowSurface(DDGPESurf* pSurf, BOOL bWaitForVBlank);
    // 50: the number of the mode with that width, height and depth; -1 when
    // there is none.
    virtual int DetectMode(const GPEMode* pWanted);
    // 51: the pixel format code of a format with masks {red, green, blue,
    // alpha}; E_INVALIDARG for masks no code describes.
    virtual SCODE DetectPixelFormat(EGPEFormat format, const ULONG* pMasks,
                                    EDDGPEPixelFormat* pPixelFormat);
    // 52: the mode with its pixel format and masks.
    virtual SCODE GetModeInfoEx(GPEModeEx* pModeEx, int modeNo);
    // 53: sets the mode that DetectMode finds for the description.
    virtual SCODE SetModeEx(const GPEModeEx* pModeEx, HPALETTE* pPalette);
    // 54-57: accessors.
    virtual void SetPrimarySurface(GPESurf* pSurf);
    virtual GPESurf* GetVisibleSurface();
    virtual GPESurf* GetFlipTarget();
    virtual SCODE GetCurrentMode(GPEMode* pMode);

protected:
    GPESurf* m_pFlipTarget = nullptr;
};
