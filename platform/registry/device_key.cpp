// The device manager's OpenDeviceKey: from an active key to the device key.
#include "platform/devices.h"
#include "platform/registry.h"
#include "platform/text.h"

// Opens the active key, reads its "Key" string and opens the key which that string names under
// HKEY_LOCAL_MACHINE. Any failure gives null; otherwise the caller owns the returned handle and
// closes it with RegCloseKey.
HKEY OpenDeviceKey(LPCWSTR activeKeyPath) {
    HKEY active;
    if (!activeKeyPath || RegOpenKeyExW(HKEY_LOCAL_MACHINE, activeKeyPath, 0, 0, &active) != ERROR_SUCCESS)
        return nullptr;
    // Only keys below Drivers\Active are active keys.
    const WCHAR* path = activeKeyPath[0] == u'\\' ? activeKeyPath + 1 : activeKeyPath;
    constexpr WCHAR kActive[] = u"Drivers\\Active\\";
    const size_t prefix = sizeof kActive / sizeof(WCHAR) - 1;
    const bool underActive = wcslen(path) > prefix && _wcsnicmp(path, kActive, prefix) == 0;
    WCHAR name[260] = {};
    // The last of the 260 characters is withheld and stays zero, so a value stored without a
    // terminator still ends.
    DWORD type = 0, size = sizeof name - sizeof(WCHAR);
    const bool named = underActive &&
                       RegQueryValueExW(active, u"Key", nullptr, &type, reinterpret_cast<BYTE*>(name), &size) ==
                           ERROR_SUCCESS &&
                       type == REG_SZ;
    RegCloseKey(active);
    HKEY device = nullptr;
    if (!named || RegOpenKeyExW(HKEY_LOCAL_MACHINE, name, 0, 0, &device) != ERROR_SUCCESS) return nullptr;
    return device;
}
