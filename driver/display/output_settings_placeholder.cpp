// Placeholder until the output adjustments are built: no TV setting is stored
// yet, so ApplyTVSettings has nothing to apply. SaveDriverDword is complete.
#include "driver/display/output_settings.h"

#include "driver/core/driver_config.h"
#include "platform/registry.h"

namespace {
HKEY DriverKey;
}

void ApplyTVSettings() {}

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
