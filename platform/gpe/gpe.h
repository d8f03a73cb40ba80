// The device class of the display-driver class library. A display driver
// derives its device from DDGPE (ddgpe.h) and overrides what its hardware
// does; the library's DDI layer (ddi.h) calls these operations. The virtual
// operations are declared in slot order; the comment before each group gives
// the slot numbers.
//
// What a driver's SetMode must leave behind for the DDI layer: the primary
// surface in m_pPrimarySurface, the screen size in m_nScreenWidth and
// m_nScreenHeight, and the current mode in m_pMode.
#pragma once

#include "platform/gpe/blt_parms.h"
#include "platform/gpe/gpe_mode.h"
#include "platform/gpe/gpe_surf.h"
#include "platform/gpe/line_parms.h"
#include "platform/gpe/palette.h"

// Exported by the display driver: its device when no per-monitor getter is
// installed (and for monitor 123), and the address of its four colour masks
// {red, green, blue, alpha}.
// C linkage, so that they can be looked up by name in the driver module too.
extern "C" GPE* GetGPE();
extern "C" ULONG* GetColorMasks();

// Metric numbers of GPE::GetDisplayMetric.
constexpr int GPE_METRIC_WIDTH = 0;
constexpr int GPE_METRIC_HEIGHT = 1;
constexpr int GPE_METRIC_BPP = 2;
constexpr int GPE_METRIC_REFRESH = 3;

// ContrastControl commands.
constexpr ULONG CONTRAST_CMD_GET = 0;
constexpr ULONG CONTRAST_CMD_SET = 1;

class GPE {
public:
    GPE();

    // 0
    virtual ~GPE();
    // 1, 2: choose the blit routine (default: the emulated blit) and finish.
    virtual SCODE BltPrepare(GPEBltParms* pBltParms);
    virtual SCODE BltComplete(GPEBltParms* pBltParms);
    // 3: choose the line routine (default: the emulated line).
    virtual SCODE Line(GPELineParms* pLineParms, EGPEPhase phase);
    // 4: a surface of the format; flags GPE_REQUIRE_VIDEO_MEMORY and
    // GPE_PREFER_VIDEO_MEMORY. The library has no video memory: it fails a
    // requirement with E_OUTOFMEMORY and otherwise gives system memory.
    virtual SCODE AllocSurface(GPESurf** ppSurf, int width, int height, EGPEFormat format,
                               int surfaceFlags);
    // 5, 6: pointer shape (mask of 2 x cY rows: AND then XOR) and position.
    virtual SCODE SetPointerShape(GPESurf* pMask, GPESurf* pColorSurf, int xHot, int yHot, int cX,
                                  int cY);
    virtual SCODE MovePointer(int x, int y);
    // 7: hardware palette entries first..first+count-1.
    virtual SCODE SetPalette(const PALETTEENTRY* pSrc, USHORT firstEntry, USHORT numEntries);
    // 8: copies entries of the library's default 256-colour palette.
    virtual SCODE GetDefaultPalette(PALETTEENTRY* pDst, int firstEntry, int numEntries);
    // 9, 10, 11: the mode list and the mode set.
    virtual SCODE GetModeInfo(GPEMode* pMode, int modeNo);
    virtual int NumModes();
    virtual SCODE SetMode(int modeId, HPALETTE* pPalette);
    // 12: 1 while in vertical blank.
    virtual int InVBlank();
    // 13: 1 when the current mode takes a palette (8 bits per pixel or less).
    virtual int IsPaletteSettable();
    // 14: contrast (CONTRAST_CMD_GET/SET); the library's device has none: FALSE.
    virtual BOOL ContrastControl(ULONG cmd, ULONG* pValue);
    // 15
    virtual void PowerHandler(BOOL bOff);
    // 16: the driver's escapes; the library answers 0 (not handled).
    virtual int DeviceEscape(ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
    // 17: optional capabilities (GCAPS_* bits); the library claims none.
    virtual ULONG GetGraphicsCaps();
    // 18, 19
    virtual void GetPhysicalVideoMemory(ULONG* pPhysicalMemoryBase, ULONG* pVideoMemorySize);
    virtual void GetVirtualVideoMemory(ULONG_PTR* pVirtualMemoryBase, ULONG* pVideoMemorySize);
    // 20-23: the surface scanned out and flipping.
    virtual void SetVisibleSurface(GPESurf* pSurf, BOOL bWaitForVBlank);
    virtual BOOL FlipInProgress();
    virtual void FlipWaitStep();
    virtual BOOL SurfaceBusyFlipping(GPESurf* pSurf);
    // 24, 25
    virtual int IsBusy();
    virtual void WaitForNotBusy();
    // 26-28: kept for the slots that follow; nothing calls them.
    virtual void ReservedSlot26();
    virtual void ReservedSlot27();
    virtual void ReservedSlot28();
    // 29: GPE_METRIC_* of the current mode.
    virtual int GetDisplayMetric(int metric);
    // 30: the colour masks of the display: the driver's GetColorMasks().
    virtual ULONG* GetMasks();
    // 31: the device is being disabled.
    virtual void DisableDevice();

    // The library's drawing, for BltPrepare and Line to hand out.
    // The emulated blit: every ROP4, brushes, masks, colour keys, stretching,
    // translation and alpha blending, at 1 to 32 bits per pixel.
    SCODE EmulatedBlt(GPEBltParms* pBltParms);
    // Specialised blits the selector installs: a solid fill (rop4 0xF0F0,
    // 0x0000 or 0xFFFF without a mask) and a same-format copy (rop4 0xCCCC)
    // at 8 bits per pixel or more. Each hands anything else to EmulatedBlt.
    SCODE EmulatedSolidFill(GPEBltParms* pBltParms);
    SCODE EmulatedSrcCopy(GPEBltParms* pBltParms);
    // Leaves the best of the three routines above in pBlt.
    void EmulatedBltSelect(GPEBltParms* pBltParms);
    SCODE EmulatedLine(GPELineParms* pLineParms);

    int ScreenWidth() const { return m_nScreenWidth; }
    int ScreenHeight() const { return m_nScreenHeight; }
    GPESurf* PrimarySurface() const { return m_pPrimarySurface; }
    const GPEMode* CurrentMode() const { return m_pMode; }

    GPE(const GPE&) = delete;
    GPE& operator=(const GPE&) = delete;

protected:
    GPESurf* m_pPrimarySurface = nullptr;
    GPESurf* m_pVisibleSurface = nullptr;
    int m_nScreenWidth = 0;
    int m_nScreenHeight = 0;
    GPEMode* m_pMode = nullptr;
};
