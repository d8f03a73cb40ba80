/*
 * Gives a device without acceleration its default behaviour, so a driver overrides only what its
 * hardware does. Drawing is done in two stages: the prepare calls store a software routine in the
 * parameter block, and the caller then runs it from there. Surfaces come from system memory, and
 * hardware requests either succeed without effect or report that nothing is supported. The mode
 * and screen size are only read here; until a derived class sets m_pMode, the mode queries fail or
 * answer zero.
 */
#include "platform/gpe/gpe.h"

#include <algorithm>
#include <new>

GPE::GPE() = default;
GPE::~GPE() = default;

SCODE GPE::BltPrepare(GPEBltParms* pBltParms) {
    EmulatedBltSelect(pBltParms);
    return S_OK;
}

SCODE GPE::BltComplete(GPEBltParms*) { return S_OK; }

// Only the single and prepare phases install a routine; any other phase leaves pLine as it was and
// still succeeds.
SCODE GPE::Line(GPELineParms* pLineParms, EGPEPhase phase) {
    if (phase == gpeSingle || phase == gpePrepare) pLineParms->pLine = &GPE::EmulatedLine;
    return S_OK;
}

SCODE GPE::AllocSurface(GPESurf** ppSurf, int width, int height, EGPEFormat format,
                        int surfaceFlags) {
    *ppSurf = nullptr;
    if (surfaceFlags & GPE_REQUIRE_VIDEO_MEMORY) return E_OUTOFMEMORY;
    auto* surf = new (std::nothrow) GPESurf(width, height, format);
    // A surface object can exist without pixels, for an empty size or a failed allocation, so both
    // are tested. On success the caller owns the surface; on failure *ppSurf stays null.
    if (!surf || !surf->Buffer()) {
        delete surf;
        return E_OUTOFMEMORY;
    }
    *ppSurf = surf;
    return S_OK;
}

SCODE GPE::SetPointerShape(GPESurf*, GPESurf*, int, int, int, int) { return S_OK; }
SCODE GPE::MovePointer(int, int) { return S_OK; }
SCODE GPE::SetPalette(const PALETTEENTRY*, USHORT, USHORT) { return S_OK; }

SCODE GPE::GetDefaultPalette(PALETTEENTRY* pDst, int firstEntry, int numEntries) {
    // The range may end exactly at 256: first entry 250 with 6 entries passes, with 7 it is
    // refused.
    if (!pDst || firstEntry < 0 || numEntries < 0 || firstEntry + numEntries > 256)
        return E_INVALIDARG;
    std::copy_n(GPEDefaultPalette() + firstEntry, numEntries, pDst);
    return S_OK;
}

SCODE GPE::GetModeInfo(GPEMode* pMode, int modeNo) {
    // The current mode is the whole list, so 0 is the only valid number.
    if (!pMode || !m_pMode || modeNo != 0) return E_INVALIDARG;
    *pMode = *m_pMode;
    return S_OK;
}

int GPE::NumModes() { return m_pMode ? 1 : 0; }
SCODE GPE::SetMode(int, HPALETTE*) { return E_NOTIMPL; }

// Always reporting the blank lets a loop that waits for it end at once.
int GPE::InVBlank() { return 1; }

int GPE::IsPaletteSettable() { return m_pMode && m_pMode->Bpp <= 8; }

BOOL GPE::ContrastControl(ULONG, ULONG*) { return FALSE; }
void GPE::PowerHandler(BOOL) {}
int GPE::DeviceEscape(ULONG, ULONG, PVOID, ULONG, PVOID) { return 0; }
ULONG GPE::GetGraphicsCaps() { return 0; }

void GPE::GetPhysicalVideoMemory(ULONG* pPhysicalMemoryBase, ULONG* pVideoMemorySize) {
    if (pPhysicalMemoryBase) *pPhysicalMemoryBase = 0;
    if (pVideoMemorySize) *pVideoMemorySize = 0;
}

void GPE::GetVirtualVideoMemory(ULONG_PTR* pVirtualMemoryBase, ULONG* pVideoMemorySize) {
    if (pVirtualMemoryBase) *pVirtualMemoryBase = 0;
    if (pVideoMemorySize) *pVideoMemorySize = 0;
}

void GPE::SetVisibleSurface(GPESurf* pSurf, BOOL) { m_pVisibleSurface = pSurf; }
BOOL GPE::FlipInProgress() { return FALSE; }
void GPE::FlipWaitStep() {}
BOOL GPE::SurfaceBusyFlipping(GPESurf*) { return FALSE; }

int GPE::IsBusy() { return 0; }
void GPE::WaitForNotBusy() {}

void GPE::ReservedSlot26() {}
void GPE::ReservedSlot27() {}
void GPE::ReservedSlot28() {}

int GPE::GetDisplayMetric(int metric) {
    switch (metric) {
        case GPE_METRIC_WIDTH: return m_nScreenWidth;
        case GPE_METRIC_HEIGHT: return m_nScreenHeight;
        case GPE_METRIC_BPP: return m_pMode ? m_pMode->Bpp : 0;
        case GPE_METRIC_REFRESH: return m_pMode ? m_pMode->frequency : 0;
        default: return 0;
    }
}

ULONG* GPE::GetMasks() { return GetColorMasks(); }

// The wait is virtual, so a driver's own override drains its hardware here.
void GPE::DisableDevice() { WaitForNotBusy(); }
