// The driver key's DWORD values that the outputs save as settings change,
// and the TV settings laid over each new register set.
#include "driver/display/output_settings.h"

#include "driver/core/driver_config.h"
#include "driver/display/display_lock.h"
#include "driver/display/output_adjustments.h"
#include "driver/display/output_manager.h"
#include "driver/display/tv_adjust_internal.h"
#include "driver/display/tv_internal.h"
#include "platform/registry.h"

namespace {
// Kept open between saves; dropped when a save fails, so the next one opens
// the key again.
HKEY DriverKey;
}  // namespace

void SaveDriverDword(LPCWSTR name, const DWORD* value) {
    if (!DriverKey && RegOpenKeyExW(HKEY_LOCAL_MACHINE, DriverRegistryKey, 0, 0, &DriverKey) != ERROR_SUCCESS) {
        DriverKey = nullptr;
        return;
    }
    // A handle whose key went away is dropped, so the next call opens the key again.
    if (RegSetValueExW(DriverKey, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(value), sizeof(DWORD)) !=
        ERROR_SUCCESS) {
        RegCloseKey(DriverKey);
        DriverKey = nullptr;
    }
}

// The register set a switch or mode set writes puts every encoder back to its
// own values; the user's settings are laid over it again, in an order where
// the TE10's mixed colour sees the tint it is combined with.
void ApplyTVSettings() {
    DisplayEngineLock lock;
    for (DWORD i = 0; i < TvDeviceCount && i < MAX_OUTPUT_INSTANCES; ++i) {
        const DWORD bit = InstanceBit(TV_BIT, i);
        AdjustableTv tv{};
        if (!(ActiveDevices & bit) || !FindAdjustableTv(bit, &tv)) continue;
        TvDeviceInfo& r = *tv.record;
        if (r.brightness != TV_UNSET) SetTvBrightness(bit, r.brightness);
        if (r.contrast != TV_UNSET) SetTvContrast(bit, r.contrast);
        if (r.hue != TV_UNSET) SetTvTint(bit, r.hue);
        if (r.saturation != TV_UNSET) SetTvColor(bit, r.saturation);
        if (r.ffState != TV_UNSET && r.ffValue != TV_UNSET) {
            if (r.ffState) SetFlickerFilter(bit, r.ffValue);
            else ClearFlickerFilter(bit);
        }
        if (r.affState != TV_UNSET && r.affValue != TV_UNSET)
            SetAdaptiveFlickerFilter(bit, r.affState && !TvIsHdStandard(r.standard) ? r.affValue : 0);
        const bool embedded = r.kind == TV_KIND_EMBEDDED;
        const bool hd = embedded && TvIsHdStandard(r.standard);
        const DWORD h = hd ? r.hdPosX : r.posX;
        const DWORD v = hd ? r.hdPosY : r.posY;
        if (h != TV_UNSET && v != TV_UNSET) WriteTvPosition(tv, h, v);
        if (embedded) {
            DWORD size[2];
            GetTvSize(bit, size);  // an unset level becomes the centre
            WriteEmbeddedScaler(r, size[0], size[1]);
        }
        if ((r.kind == TV_KIND_3 || r.kind == TV_KIND_4) && r.horzScaleLevel != TV_UNSET)
            WriteHorizontalLevel(bit, r.horzScaleLevel);
    }
}
