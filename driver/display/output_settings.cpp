// The driver key's DWORD values that the outputs save as settings change.
#include "driver/display/output_settings.h"

#include "driver/core/driver_config.h"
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
