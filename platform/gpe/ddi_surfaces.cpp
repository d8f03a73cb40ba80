// DDI entries that make and describe surfaces: the primary at the mode set,
// device bitmaps and realised brushes.
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/gpe/ddi_internal.h"

namespace gpe_ddi {

// Converts between engine SURFOBJs and the device's GPESurfs, and manages what each side owns.
// DrvEnableSurface sets the mode and keeps the primary's SURFOBJ and palette in a record per
// device, which DrvDisableSurface empties. Device bitmaps and realised brushes are instead owned
// through the object that points to them, and their delete or unrealize entry frees them. An
// unknown bitmap format becomes gpeUndefined, which DrvCreateDeviceBitmap refuses.
EGPEFormat FormatFromBmf(ULONG iBitmapFormat) {
    switch (iBitmapFormat) {
        case BMF_1BPP: return gpe1Bpp;
        case BMF_4BPP: return gpe4Bpp;
        case BMF_8BPP: return gpe8Bpp;
        case BMF_16BPP: return gpe16Bpp;
        case BMF_24BPP: return gpe24Bpp;
        case BMF_32BPP: return gpe32Bpp;
        default: return gpeUndefined;
    }
}

// Reverses FormatFromBmf for the same six depths; other formats give 0.
ULONG BmfFromFormat(EGPEFormat format) {
    switch (format) {
        case gpe1Bpp: return BMF_1BPP;
        case gpe4Bpp: return BMF_4BPP;
        case gpe8Bpp: return BMF_8BPP;
        case gpe16Bpp: return BMF_16BPP;
        case gpe24Bpp: return BMF_24BPP;
        case gpe32Bpp: return BMF_32BPP;
        default: return 0;
    }
}

SurfaceRef::SurfaceRef(const SURFOBJ* pso) {
    if (!pso) return;
    // A set dhsurf marks a surface that already has its GPESurf, which is borrowed here and not
    // freed.
    if (pso->dhsurf) {
        m_surf = static_cast<GPESurf*>(pso->dhsurf);
        return;
    }
    m_wrapper.emplace(pso->sizlBitmap.cx, pso->sizlBitmap.cy, pso->pvScan0, pso->lDelta,
                      FormatFromBmf(pso->iBitmapFormat));
    // This points into the object itself, so the result of get() is valid only while this
    // SurfaceRef exists.
    m_surf = &*m_wrapper;
}

void DescribeSurface(SURFOBJ* pso, GPESurf* surf, GPE* device, USHORT iType) {
    *pso = SURFOBJ{};
    pso->dhsurf = surf;
    pso->dhpdev = device;
    // The visible size: a primary whose lines are padded still shows its mode's width.
    pso->sizlBitmap = SIZEL{surf->ScreenWidth(), surf->ScreenHeight()};
    pso->pvScan0 = surf->Buffer();
    pso->lDelta = surf->Stride();
    pso->iBitmapFormat = BmfFromFormat(surf->Format());
    pso->iType = iType;
}

DeviceRecord::~DeviceRecord() { Release(); }

// The pointers are cleared because the destructor calls this again after DrvDisableSurface, and
// neither may be freed twice. The gamma value is not reset, so it outlives a disabled surface.
void DeviceRecord::Release() {
    delete primary;
    primary = nullptr;
    EngDeletePalette(palette);
    palette = nullptr;
}

namespace {
std::mutex gRecordsLock;
std::unordered_map<GPE*, DeviceRecord> gRecords;
}  // namespace

// The first lookup of a device creates its record with the default values. The lock covers the
// map, not the fields of the record, and the reference ends with DropRecord.
DeviceRecord& RecordOf(GPE* gpe) {
    std::lock_guard<std::mutex> guard(gRecordsLock);
    return gRecords[gpe];  // node-based: the reference stays valid
}

void DropRecord(GPE* gpe) {
    std::lock_guard<std::mutex> guard(gRecordsLock);
    gRecords.erase(gpe);
}

SURFOBJ* DrvEnableSurface(DHPDEV dhpdev, ULONG iModeId, DEVINFO* pdi) {
    auto* gpe = static_cast<GPE*>(dhpdev);
    if (!gpe) return nullptr;
    HPALETTE palette = nullptr;
    if (gpe->SetMode(static_cast<int>(iModeId), &palette) < 0 || !gpe->PrimarySurface()) {
        // SetMode may have filled in a palette before the failure shows, and the record does not
        // own it yet.
        EngDeletePalette(palette);
        return nullptr;
    }
    DeviceRecord& record = RecordOf(gpe);
    // Allocated once and reused, so a pointer returned by an earlier mode set then describes the
    // new mode.
    if (!record.primary) record.primary = new (std::nothrow) SURFOBJ{};
    if (!record.primary) {
        EngDeletePalette(palette);
        return nullptr;
    }
    // A second mode set replaces the palette of the first.
    if (record.palette != palette) EngDeletePalette(record.palette);
    // From here the record owns the palette. The caller gets the same handle in hpalDefault, and
    // it goes stale at the next mode set that brings another palette.
    record.palette = palette;
    DescribeSurface(record.primary, gpe->PrimarySurface(), gpe, STYPE_DEVICE);
    if (pdi) {
        pdi->hpalDefault = palette;
        pdi->cxScreen = static_cast<ULONG>(gpe->ScreenWidth());
        pdi->cyScreen = static_cast<ULONG>(gpe->ScreenHeight());
        pdi->iBitmapFormat = BmfFromFormat(gpe->PrimarySurface()->Format());
    }
    return record.primary;
}

void DrvDisableSurface(DHPDEV dhpdev) {
    auto* gpe = static_cast<GPE*>(dhpdev);
    if (!gpe) return;
    RecordOf(gpe).Release();
}

SURFOBJ* DrvCreateDeviceBitmap(DHPDEV dhpdev, SIZEL sizl, ULONG iFormat) {
    auto* gpe = static_cast<GPE*>(dhpdev);
    const EGPEFormat format = FormatFromBmf(iFormat);
    if (!gpe || format == gpeUndefined || sizl.cx <= 0 || sizl.cy <= 0) return nullptr;
    GPESurf* surf = nullptr;
    if (gpe->AllocSurface(&surf, sizl.cx, sizl.cy, format, GPE_PREFER_VIDEO_MEMORY) < 0 || !surf)
        return nullptr;
    auto* pso = new (std::nothrow) SURFOBJ{};
    if (!pso) {
        // Until dhsurf holds the surface nothing else refers to it, so it has to be freed here.
        delete surf;
        return nullptr;
    }
    DescribeSurface(pso, surf, gpe, STYPE_DEVBITMAP);
    return pso;
}

void DrvDeleteDeviceBitmap(SURFOBJ* pso) {
    if (!pso) return;
    // The SURFOBJ holds the pointer to the surface, so the surface goes first.
    delete static_cast<GPESurf*>(pso->dhsurf);
    delete pso;
}

BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ*,
                     XLATEOBJ* pxlo, ULONG) {
    GPE* gpe = DeviceOf(psoTarget);
    SurfaceRef target(psoTarget), pattern(psoPattern);
    if (!pbo || !gpe || !target.get() || !pattern.get() || !pattern.get()->Buffer()) return FALSE;
    GPESurf* pat = pattern.get();
    auto* brush = new (std::nothrow) GPESurf(pat->Width(), pat->Height(), target.get()->Format());
    if (!brush || !brush->Buffer()) {
        delete brush;
        return FALSE;
    }
    // The pattern is translated into the target's format once, here.
    RECTL rect{0, 0, pat->Width(), pat->Height()};
    GPEBltParms parms{};
    parms.pDst = brush;
    parms.pSrc = pat;
    parms.prclDst = &rect;
    parms.prclSrc = &rect;
    // 0xCC in both bytes is a plain source copy, so neither a mask nor a brush is needed.
    parms.rop4 = 0xCCCC;
    parms.solidColor = kNoSolidColor;
    parms.xPositive = parms.yPositive = 1;
    Translation translation(pxlo);
    translation.Apply(&parms);
    if (gpe->EmulatedBlt(&parms) < 0) {
        delete brush;
        return FALSE;
    }
    // The old realisation is freed only once the new one is drawn, so a failure above leaves the
    // brush as it was.
    DrvUnrealizeBrush(pbo);
    pbo->iSolidColor = kNoSolidColor;
    pbo->pvRbrush = brush;
    return TRUE;
}

void DrvUnrealizeBrush(BRUSHOBJ* pbo) {
    if (!pbo) return;
    delete static_cast<GPESurf*>(pbo->pvRbrush);
    // Cleared so that another unrealize, or the one inside DrvRealizeBrush, does not delete the
    // surface again.
    pbo->pvRbrush = nullptr;
}

}  // namespace gpe_ddi
