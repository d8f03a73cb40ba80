// The entry points the graphics subsystem finds by name in Orvasta: the only
// symbols the shared library exports.
#include "driver/core/blend_hooks.h"
#include "driver/core/device_objects.h"
#include "driver/core/driver_config.h"
#include "driver/core/hal_info.h"
#include "platform/gpe/ddi.h"

#define ORVASTA_EXPORT extern "C" __attribute__((visibility("default")))

// The instance name and the number of monitors the subsystem will ask for.
ORVASTA_EXPORT BOOL DisplayInit(LPCWSTR pszInstance, DWORD dwNumMonitors) {
    RecordDisplayInstance(pszInstance, dwNumMonitors);
    return TRUE;
}

ORVASTA_EXPORT BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded,
                                    PENGCALLBACKS pEngCallbacks) {
    RegisterGetGPEPerCard(GetDeviceByIndex);
    SilverlightHWAccelerated = ReadDriverDword(u"SilverlightHWAccelerated");
    if (SilverlightHWAccelerated) InstallBlendHooks();
    PrintVersionBanner();
    return GPEEnableDriver(iEngineVersion, cj, pded, pEngCallbacks);
}

// DirectDraw's HAL: the callback tables, capabilities and formats.
ORVASTA_EXPORT BOOL HALInit(DDHALINFO* lpddhi, BOOL reset, DWORD modeidx) {
    return HalInitialize(lpddhi, reset, modeidx);
}
