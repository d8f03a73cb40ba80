/*
 * Stores a monitor's name as a fixed-size wide string in the driver's registry key, and does
 * nothing when the key cannot be opened.
 */
#include "driver/display/monitor_name.h"

#include <cstring>

#include "driver/core/driver_config.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

// 28 bytes hold 13 wide characters and the terminator.
constexpr DWORD NAME_CHARS = MONITOR_NAME_VALUE_BYTES / sizeof(WCHAR) - 1;

}  // namespace

void SaveMonitorNameValue(const WCHAR* baseName, DWORD instance, const MonitorInfo& info) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, DriverRegistryKey, 0, 0, &key) != ERROR_SUCCESS) return;

    WCHAR valueName[32];
    // The first output's value has no number, and instance 1 gets the suffix 2.
    if (instance == 0) StringCchCopyW(valueName, 32, baseName);
    else StringCchPrintfW(valueName, 32, u"%s%d", baseName, static_cast<int>(instance + 1));

    char name[NAME_CHARS + 1] = {};
    const size_t length = strnlen(info.name, sizeof(info.name) < NAME_CHARS ? sizeof(info.name) : NAME_CHARS);
    std::memcpy(name, info.name, length);
    if (length == 0) std::memcpy(name, "UnKnown", sizeof("UnKnown"));

    WCHAR wide[MONITOR_NAME_VALUE_BYTES / sizeof(WCHAR)] = {};
    // The length passed excludes the terminator, so none is written; the zeroed buffer supplies
    // it, as at most 13 of its 14 characters are filled.
    MultiByteToWideChar(CP_ACP, 0, name, static_cast<int>(std::strlen(name)), wide, NAME_CHARS);
    RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide), MONITOR_NAME_VALUE_BYTES);
    RegCloseKey(key);
}
