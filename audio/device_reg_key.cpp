#include "audio/device_reg_key.h"

#include "platform/devices.h"
#include "platform/registry.h"

CDeviceRegKey::CDeviceRegKey(LPCWSTR activeKeyPath) : activeKeyPath(activeKeyPath), key(OpenDeviceKey(activeKeyPath)) {}

CDeviceRegKey::~CDeviceRegKey() {
    if (key) RegCloseKey(key);
}

DWORD CDeviceRegKey::QueryDword(LPCWSTR valueName, DWORD* value) {
    if (!key) return 0;
    // Read into a temporary: a value of another type that fits four bytes
    // must not reach the caller's DWORD when the query is refused.
    DWORD read = 0;
    DWORD type = 0;
    DWORD size = sizeof read;
    if (RegQueryValueEx(key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(&read), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return 0;
    *value = read;
    return 1;
}

DWORD CDeviceRegKey::SetDword(LPCWSTR valueName, DWORD value) {
    if (!key) return 0;
    return RegSetValueEx(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
                   ERROR_SUCCESS
               ? 1
               : 0;
}
