/*
 * Provides a display device's default handling of DirectDraw surfaces, flips, modes and pixel
 * formats. The allocating overloads that take a pLcl call their counterparts and bind the new
 * surface to that record, from which FreeSurface later finds it again. A flip passes through
 * ShowSurface to SetVisibleSurface. The mode functions build on the device's own NumModes,
 * GetModeInfo and SetMode. The flip target and visible surface are remembered between calls as
 * plain pointers, so FreeSurface has to clear them when it deletes the surface they name.
 */
#include "platform/gpe/ddgpe.h"

#include <new>

#include "platform/ddraw.h"
#include "platform/debug.h"

// Prints the names in table order on one line. Bits without an entry print nothing, so caps of 0
// gives just the line end.
void DumpDDSCAPS(DWORD caps) {
    static constexpr struct {
        DWORD bit;
        const WCHAR* name;
    } kNames[] = {
        {DDSCAPS_BACKBUFFER, u"DDSCAPS_BACKBUFFER"},     {DDSCAPS_FLIP, u"DDSCAPS_FLIP"},
        {DDSCAPS_FRONTBUFFER, u"DDSCAPS_FRONTBUFFER"},   {DDSCAPS_OVERLAY, u"DDSCAPS_OVERLAY"},
        {DDSCAPS_PALETTE, u"DDSCAPS_PALETTE"},           {DDSCAPS_PRIMARYSURFACE, u"DDSCAPS_PRIMARYSURFACE"},
        {DDSCAPS_SYSTEMMEMORY, u"DDSCAPS_SYSTEMMEMORY"}, {DDSCAPS_VIDEOMEMORY, u"DDSCAPS_VIDEOMEMORY"},
        {DDSCAPS_VIDEOPORT, u"DDSCAPS_VIDEOPORT"},       {DDSCAPS_OWNDC, u"DDSCAPS_OWNDC"},
    };
    for (const auto& n : kNames)
        if (caps & n.bit) NKDbgPrintfW(u"%s ", n.name);
    NKDbgPrintfW(u"\r\n");
}

DDGPE::DDGPE() = default;
DDGPE::~DDGPE() = default;

// Requires video memory, a request that the AllocSurface below answers with E_OUTOFMEMORY.
SCODE DDGPE::AllocVideoSurface(DDGPESurf** ppSurf, int width, int height, EGPEFormat format,
                               EDDGPEPixelFormat pixelFormat, ULONG* pOffset) {
    SCODE sc = AllocSurface(ppSurf, width, height, format, pixelFormat, GPE_REQUIRE_VIDEO_MEMORY);
    // *ppSurf is null after a failure, so the offset is read only on success; pOffset itself may
    // be null.
    if (sc >= 0 && pOffset) *pOffset = (*ppSurf)->OffsetInVideoMemory();
    return sc;
}

// Serves system memory only. *ppSurf is set to null first, so it holds a surface only when the
// call returns S_OK.
SCODE DDGPE::AllocSurface(DDGPESurf** ppSurf, int width, int height, EGPEFormat format,
                          EDDGPEPixelFormat pixelFormat, int surfaceFlags) {
    *ppSurf = nullptr;
    if (surfaceFlags & GPE_REQUIRE_VIDEO_MEMORY) return E_OUTOFMEMORY;
    auto* surf = new (std::nothrow) DDGPESurf(width, height, format, pixelFormat);
    // Two things can fail: the object itself, or the pixel buffer it allocates. Deleting a null
    // pointer does nothing, so one branch covers both.
    if (!surf || !surf->Buffer()) {
        delete surf;
        return E_OUTOFMEMORY;
    }
    *ppSurf = surf;
    return S_OK;
}

SCODE DDGPE::AllocVideoSurface(DDRAWI_DDRAWSURFACE_LCL* pLcl, int width, int height,
                               EGPEFormat format, EDDGPEPixelFormat pixelFormat, ULONG* pOffset) {
    DDGPESurf* surf = nullptr;
    SCODE sc = AllocVideoSurface(&surf, width, height, format, pixelFormat, pOffset);
    // Binding is what lets FreeSurface reach the surface later; the local pointer is gone after
    // this call.
    if (sc >= 0) surf->Bind(pLcl);
    return sc;
}

SCODE DDGPE::AllocSurface(DDRAWI_DDRAWSURFACE_LCL* pLcl, int width, int height, EGPEFormat format,
                          EDDGPEPixelFormat pixelFormat, int surfaceFlags) {
    DDGPESurf* surf = nullptr;
    SCODE sc = AllocSurface(&surf, width, height, format, pixelFormat, surfaceFlags);
    if (sc >= 0) surf->Bind(pLcl);
    return sc;
}

// Puts a surface over pixels that already exist, with the caller's stride, instead of allocating a
// buffer. Null bits or an empty size are refused before anything is created.
SCODE DDGPE::WrapSurface(DDRAWI_DDRAWSURFACE_LCL* pLcl, int width, int height, EGPEFormat format,
                         EDDGPEPixelFormat pixelFormat, void* pBits, int stride) {
    if (!pBits || width <= 0 || height <= 0) return E_INVALIDARG;
    auto* surf = new (std::nothrow) DDGPESurf(width, height, pBits, stride, format, pixelFormat);
    if (!surf) return E_OUTOFMEMORY;
    surf->Bind(pLcl);
    return S_OK;
}

// A record with no surface is left alone. The remembered pointers are compared and cleared before
// the delete, or GetFlipTarget and GetVisibleSurface would return a dead surface.
void DDGPE::FreeSurface(DDRAWI_DDRAWSURFACE_LCL* pLcl) {
    DDGPESurf* surf = DDGPESurf::GetDDGPESurf(pLcl);
    if (!surf) return;
    if (surf == m_pFlipTarget) m_pFlipTarget = nullptr;
    if (surf == m_pVisibleSurface) m_pVisibleSurface = nullptr;
    delete surf;
}

void DDGPE::ReservedSlot38() {}
void DDGPE::ReservedSlot39() {}
void DDGPE::ReservedSlot40() {}
void DDGPE::ReservedSlot41() {}
void DDGPE::ReservedSlot42() {}
void DDGPE::ReservedSlot43() {}
void DDGPE::ReservedSlot44() {}
void DDGPE::ReservedSlot45() {}
void DDGPE::ReservedSlot46() {}
void DDGPE::ReservedSlot47() {}

// Records the target before showing it; the flip data is not used.
void DDGPE::FlipToSurface(DDGPESurf* pTarget, DDHAL_FLIPDATA*, BOOL bWait) {
    m_pFlipTarget = pTarget;
    ShowSurface(pTarget, bWait);
}

// Shows the surface even when the polls run out. If no wait is asked for, InVBlank is not called
// at all.
void DDGPE::ShowSurface(DDGPESurf* pSurf, BOOL bWaitForVBlank) {
    // A device whose InVBlank never turns true must not hang the caller: the
    // wait gives up after a bounded number of polls.
    for (int polls = 0; bWaitForVBlank && !InVBlank() && polls < 1000000; ++polls) {
    }
    SetVisibleSurface(pSurf, FALSE);
}

// Returns the index of the first mode with the same width, height and depth, or -1. This is an
// index for GetModeInfo, not a modeId, and the other fields of pWanted play no part.
int DDGPE::DetectMode(const GPEMode* pWanted) {
    if (!pWanted) return -1;
    const int count = NumModes();
    for (int i = 0; i < count; ++i) {
        GPEMode mode{};
        if (GetModeInfo(&mode, i) < 0) continue;
        if (mode.width == pWanted->width && mode.height == pWanted->height &&
            mode.Bpp == pWanted->Bpp)
            return i;
    }
    return -1;
}

// Formats up to gpe8Bpp need no masks. For the others pMasks must hold four entries, red, green,
// blue and alpha, and all four have to match.
SCODE DDGPE::DetectPixelFormat(EGPEFormat format, const ULONG* pMasks,
                               EDDGPEPixelFormat* pPixelFormat) {
    if (!pPixelFormat) return E_INVALIDARG;
    if (format <= gpe8Bpp) {
        *pPixelFormat = EGPEFormatToEDDGPEPixelFormat(format);
        return S_OK;
    }
    if (!pMasks) return E_INVALIDARG;
    struct Candidate {
        EGPEFormat format;
        EDDGPEPixelFormat code;
    };
    static constexpr Candidate kCandidates[] = {
        {gpe16Bpp, ddgpePixelFormat_565},  {gpe16Bpp, ddgpePixelFormat_5551},
        {gpe16Bpp, ddgpePixelFormat_4444}, {gpe16Bpp, ddgpePixelFormat_5550},
        {gpe24Bpp, ddgpePixelFormat_8880}, {gpe32Bpp, ddgpePixelFormat_8888},
        {gpe32Bpp, ddgpePixelFormat_8880}};
    for (const Candidate& c : kCandidates) {
        // The depth must agree as well as the masks, since 8880 is listed for both 24 and 32 bits.
        if (c.format != format) continue;
        const GPEFormatInfo info = StandardFormatInfo(c.code);
        // A format with three masks counts as alpha 0, so a caller's nonzero alpha mask cannot
        // match it.
        const ULONG alpha = info.maskCount > 3 ? info.masks[3] : 0;
        if (pMasks[0] == info.masks[0] && pMasks[1] == info.masks[1] &&
            pMasks[2] == info.masks[2] && pMasks[3] == alpha) {
            *pPixelFormat = c.code;
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

// The masks come from the standard layout of the mode's format, not from the device. If
// GetModeInfo fails, its code is returned and the masks are left as they were.
SCODE DDGPE::GetModeInfoEx(GPEModeEx* pModeEx, int modeNo) {
    if (!pModeEx) return E_INVALIDARG;
    SCODE sc = GetModeInfo(&pModeEx->modeInfo, modeNo);
    if (sc < 0) return sc;
    pModeEx->ePixelFormat = EGPEFormatToEDDGPEPixelFormat(pModeEx->modeInfo.format);
    const GPEFormatInfo info = StandardFormatInfo(pModeEx->ePixelFormat);
    pModeEx->dwRBitMask = info.masks[0];
    pModeEx->dwGBitMask = info.masks[1];
    pModeEx->dwBBitMask = info.masks[2];
    pModeEx->dwAlphaBitMask = info.maskCount > 3 ? info.masks[3] : 0;
    return S_OK;
}

// Only the size and depth in modeInfo select the mode; the caller's masks and pixel format are not
// looked at. The index found is turned into the device's modeId, which is what SetMode takes.
SCODE DDGPE::SetModeEx(const GPEModeEx* pModeEx, HPALETTE* pPalette) {
    if (!pModeEx) return E_INVALIDARG;
    const int modeNo = DetectMode(&pModeEx->modeInfo);
    if (modeNo < 0) return E_INVALIDARG;
    GPEMode mode{};
    SCODE sc = GetModeInfo(&mode, modeNo);
    return sc < 0 ? sc : SetMode(mode.modeId, pPalette);
}

void DDGPE::SetPrimarySurface(GPESurf* pSurf) { m_pPrimarySurface = pSurf; }
GPESurf* DDGPE::GetVisibleSurface() { return m_pVisibleSurface; }
GPESurf* DDGPE::GetFlipTarget() { return m_pFlipTarget; }

// Fails until m_pMode points at a mode; the caller gets a copy of it.
SCODE DDGPE::GetCurrentMode(GPEMode* pMode) {
    if (!pMode || !m_pMode) return E_FAIL;
    *pMode = *m_pMode;
    return S_OK;
}
