// The device's own registry key, opened from the active key path that the
// device manager hands to WAV_Init. Every value the driver keeps there is a
// DWORD.
#pragma once

#include "platform/types.h"

class CDeviceRegKey {
public:
    // Keeps the path (not a copy) and opens the key; Key() is null when that failed.
    explicit CDeviceRegKey(LPCWSTR activeKeyPath);
    ~CDeviceRegKey();
    CDeviceRegKey(const CDeviceRegKey&) = delete;
    CDeviceRegKey& operator=(const CDeviceRegKey&) = delete;

    // 1 when the value exists as a REG_DWORD (stored in *value), else 0 with
    // *value untouched.
    DWORD QueryDword(LPCWSTR valueName, DWORD* value);
    // 1 when the REG_DWORD was written.
    DWORD SetDword(LPCWSTR valueName, DWORD value);

    LPCWSTR ActiveKeyPath() const { return activeKeyPath; }
    HKEY Key() const { return key; }

private:
    LPCWSTR activeKeyPath;
    HKEY key;
};
