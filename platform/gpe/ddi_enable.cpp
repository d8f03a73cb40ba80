// The library's DDI table, its enable routine and the device lookup.
#include "platform/gpe/ddi.h"

#include <atomic>

#include "platform/gpe/ddi_internal.h"

using namespace gpe_ddi;

namespace {

// Publishes the library's entries as a table of generic function pointers and finds the device for
// a monitor number. GPEEnableDriver hands out the table itself, not a copy, and GPEDdiEntry gives
// the address of one slot, so a write through it changes that same table. The cast in Entry drops
// the signature, so a caller must convert the pointer back to the entry's real type.
template <typename F>
PFN Entry(F f) {
    return reinterpret_cast<PFN>(f);
}

// In index order, so an index is also the position.
DRVFN gDdiFunctions[INDEX_DRV_COUNT] = {
    {INDEX_DrvEnablePDEV, Entry(&DrvEnablePDEV)},
    {INDEX_DrvDisablePDEV, Entry(&DrvDisablePDEV)},
    {INDEX_DrvEnableSurface, Entry(&DrvEnableSurface)},
    {INDEX_DrvDisableSurface, Entry(&DrvDisableSurface)},
    {INDEX_DrvCreateDeviceBitmap, Entry(&DrvCreateDeviceBitmap)},
    {INDEX_DrvDeleteDeviceBitmap, Entry(&DrvDeleteDeviceBitmap)},
    {INDEX_DrvRealizeBrush, Entry(&DrvRealizeBrush)},
    {INDEX_DrvUnrealizeBrush, Entry(&DrvUnrealizeBrush)},
    {INDEX_DrvBitBlt, Entry(&DrvBitBlt)},
    {INDEX_DrvCopyBits, Entry(&DrvCopyBits)},
    {INDEX_DrvAnyBlt, Entry(&DrvAnyBlt)},
    {INDEX_DrvTransparentBlt, Entry(&DrvTransparentBlt)},
    {INDEX_DrvPaint, Entry(&DrvPaint)},
    {INDEX_DrvLineTo, Entry(&DrvLineTo)},
    {INDEX_DrvSetPalette, Entry(&DrvSetPalette)},
    {INDEX_DrvSetPointerShape, Entry(&DrvSetPointerShape)},
    {INDEX_DrvMovePointer, Entry(&DrvMovePointer)},
    {INDEX_DrvGetModes, Entry(&DrvGetModes)},
    {INDEX_DrvGetMasks, Entry(&DrvGetMasks)},
    {INDEX_DrvEscape, Entry(&DrvEscape)},
    {INDEX_DrvPowerHandler, Entry(&DrvPowerHandler)},
    {INDEX_DrvContrastControl, Entry(&DrvContrastControl)},
    {INDEX_DrvAlphaBlend, Entry(&DrvAlphaBlend)},
    {INDEX_DrvGradientFill, Entry(&DrvGradientFill)},
};

// Null until a getter is registered. Being atomic, it can be set while another thread looks a
// device up.
std::atomic<PFN_GetGPEPerCard> gGetGPEPerCard{nullptr};

}  // namespace

BOOL GPEEnableDriver(ULONG, ULONG cj, DRVENABLEDATA* pded, PENGCALLBACKS) {
    // Checked before the first write, so a refused call leaves the caller's structure untouched.
    if (!pded || cj < sizeof(DRVENABLEDATA)) return FALSE;
    pded->iDriverVersion = DDI_DRIVER_VERSION;
    pded->c = INDEX_DRV_COUNT;
    pded->pdrvfn = gDdiFunctions;
    return TRUE;
}

PFN* GPEDdiEntry(ULONG iFunc) {
    return iFunc < INDEX_DRV_COUNT ? &gDdiFunctions[iFunc].pfn : nullptr;
}

void RegisterGetGPEPerCard(PFN_GetGPEPerCard getter) { gGetGPEPerCard = getter; }

GPE* GetGPEPerCard(int iMonitor) {
    // Read once into a local, so the getter tested for null is the one called, even if another is
    // registered in between.
    PFN_GetGPEPerCard getter = gGetGPEPerCard;
    if (!getter || iMonitor == kGetGPEMonitor) return GetGPE();
    return getter(iMonitor);
}
