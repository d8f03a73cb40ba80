// Loading the display driver and bringing its displays up, as the graphics
// subsystem does at boot.
#include <cstring>

#include "platform/gdi/gdi_internal.h"
#include "platform/module.h"

namespace gdi_internal {

namespace {
// The one loaded driver with its displays; null while none is loaded. LoadDisplayDriver sets it
// once loading has succeeded, and StopDisplay clears it.
std::unique_ptr<Subsystem> gSubsystem;

// Null covers both "no driver" and "no such monitor", so callers need one test. The pointer leads
// into the subsystem and ends with StopDisplay.
Display* DisplayOf(ULONG monitor) {
    Subsystem* s = gSubsystem.get();
    return (s && monitor < s->displays.size()) ? &s->displays[monitor] : nullptr;
}
}  // namespace

Subsystem* Current() { return gSubsystem.get(); }

// Searches the driver's table by function index, so the table's order does not matter. Null means
// the driver does not offer the function, and callers test for that.
PFN Entry(ULONG iFunc) {
    Subsystem* s = gSubsystem.get();
    if (!s || !s->table.pdrvfn) return nullptr;
    for (ULONG i = 0; i < s->table.c; ++i)
        if (s->table.pdrvfn[i].iFunc == iFunc) return s->table.pdrvfn[i].pfn;
    return nullptr;
}

}  // namespace gdi_internal

using namespace gdi_internal;

namespace gdi {

BOOL LoadDisplayDriver(LPCWSTR driverName, ULONG monitors) {
    // The old driver goes before the new one is loaded, so a failed load leaves none at all.
    StopDisplay();
    HMODULE module = LoadLibrary(driverName);
    if (!module) return FALSE;
    auto displayInit = reinterpret_cast<PFN_DisplayInit>(GetProcAddress(module, u"DisplayInit"));
    auto enableDriver = reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(module, u"DrvEnableDriver"));
    auto s = std::make_unique<Subsystem>();
    s->module = module;
    // The order matters: DisplayInit runs first, then DrvEnableDriver fills the table. Success
    // without a function table still counts as failure.
    if (!displayInit || !enableDriver || !displayInit(driverName, monitors) ||
        !enableDriver(DDI_DRIVER_VERSION, sizeof(DRVENABLEDATA), &s->table, nullptr) ||
        !s->table.pdrvfn) {
        FreeLibrary(module);
        return FALSE;
    }
    s->displays.resize(monitors);
    gSubsystem = std::move(s);
    return TRUE;
}

// Must succeed before SetDisplayMode, which needs the device handle stored here.
BOOL EnableDevice(ULONG monitor) {
    Display* d = DisplayOf(monitor);
    auto enablePdev = EntryAs<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV);
    if (!d || !enablePdev) return FALSE;
    d->device = enablePdev(monitor, &d->info);
    return d->device != nullptr;
}

BOOL SetDisplayMode(ULONG monitor, ULONG modeId) {
    Display* d = DisplayOf(monitor);
    auto enableSurface = EntryAs<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface);
    if (!d || !d->device || !enableSurface) return FALSE;
    d->primary = enableSurface(d->device, modeId, &d->info);
    if (!d->primary) return FALSE;
    PixelFormat& f = d->format;
    // Starts afresh, so a second mode set does not append its palette to the previous one or keep
    // old masks.
    f = PixelFormat{};
    f.bmf = d->primary->iBitmapFormat;
    // The driver writes to a local array, so a refused call leaves the format's masks at their
    // defaults.
    ULONG masks[4] = {};
    auto getMasks = EntryAs<PFN_DrvGetMasks>(INDEX_DrvGetMasks);
    if (getMasks && getMasks(d->device, masks)) std::memcpy(f.masks, masks, sizeof f.masks);
    // At 8 bits per pixel the subsystem realises the mode's palette in the
    // hardware, as GDI does after every mode set.
    const GPEPalette* pal = GPEPaletteFromHandle(d->info.hpalDefault);
    // Other depths keep an empty palette in the format. The copy made here is also what
    // RealisedPalette reports.
    if (f.bmf == BMF_8BPP && pal && pal->iMode == PAL_INDEXED) {
        for (ULONG i = 0; i < pal->cColors; ++i) f.palette.push_back(PaletteEntryOf(*pal, i));
        auto setPalette = EntryAs<PFN_DrvSetPalette>(INDEX_DrvSetPalette);
        if (!setPalette || !setPalette(d->device, f.palette.data(), 0, pal->cColors)) return FALSE;
    }
    return TRUE;
}

// A failure part way leaves the driver loaded and earlier monitors up; StopDisplay, or the next
// load, takes them down.
BOOL StartDisplay(LPCWSTR driverName, ULONG monitors, ULONG modeId) {
    if (!LoadDisplayDriver(driverName, monitors)) return FALSE;
    for (ULONG m = 0; m < monitors; ++m)
        if (!EnableDevice(m) || !SetDisplayMode(m, modeId)) return FALSE;
    return TRUE;
}

// Teardown runs in reverse: the surface goes before the device it belongs to, and both go while
// the library is still loaded. Without a driver it just clears the reported resolution.
void StopDisplay() {
    SetReportedResolution(0, 0);
    if (!Current()) return;
    auto disableSurface = EntryAs<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface);
    auto disablePdev = EntryAs<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV);
    for (Display& d : Current()->displays) {
        if (d.primary && disableSurface) disableSurface(d.device);
        if (d.device && disablePdev) disablePdev(d.device);
    }
    // The handle is copied out because the reset destroys the structure that holds it. The library
    // goes last, since the function table leads into its code.
    HMODULE module = Current()->module;
    gSubsystem.reset();
    FreeLibrary(module);
}

// The table lives in the subsystem, so the pointer must not be kept across StopDisplay or another
// load.
const DRVENABLEDATA* DriverTable() { return Current() ? &Current()->table : nullptr; }
PFN DriverEntry(ULONG iFunc) { return Entry(iFunc); }

DHPDEV Device(ULONG monitor) {
    Display* d = DisplayOf(monitor);
    return d ? d->device : nullptr;
}

const SURFOBJ* PrimarySurface(ULONG monitor) {
    Display* d = DisplayOf(monitor);
    return d ? d->primary : nullptr;
}

const DEVINFO* DeviceInfo(ULONG monitor) {
    Display* d = DisplayOf(monitor);
    return d ? &d->info : nullptr;
}

std::vector<GPEMode> Modes(ULONG monitor) {
    Display* d = DisplayOf(monitor);
    auto getModes = EntryAs<PFN_DrvGetModes>(INDEX_DrvGetModes);
    if (!d || !d->device || !getModes) return {};
    // The first call passes no buffer and returns the count that sizes the vector; the second
    // fills it.
    std::vector<GPEMode> modes(getModes(d->device, 0, nullptr));
    getModes(d->device, static_cast<ULONG>(modes.size()), modes.data());
    return modes;
}

std::vector<PALETTEENTRY> RealisedPalette(ULONG monitor) {
    Display* d = DisplayOf(monitor);
    return d ? d->format.palette : std::vector<PALETTEENTRY>{};
}

}  // namespace gdi
