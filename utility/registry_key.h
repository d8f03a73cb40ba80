// One key of HKEY_LOCAL_MACHINE as the utility uses it, and the registry
// image that makes settings survive a restart: written to "\Temp", then
// copied to "\Hard Disk", from which the board boots.
#pragma once

#include "platform/registry.h"
#include "platform/types.h"

// The utility's own settings and the display driver's key (the registry
// ignores the leading backslash, so this is the driver's "Drivers\Display\Tamber").
#define MONCALO_KEY u"\\System\\CurrentControlSet\\Services\\Quarn\\Lumo"
constexpr const WCHAR* kUtilityKey = MONCALO_KEY;
constexpr const WCHAR* kRotateKey = MONCALO_KEY u"\\Rotate";
constexpr const WCHAR* kGammaKey = MONCALO_KEY u"\\GAMMA";
constexpr const WCHAR* kGammaSchemesKey = MONCALO_KEY u"\\GAMMA\\Schemes";
constexpr const WCHAR* kOverlayKey = MONCALO_KEY u"\\OVERLAY";
constexpr const WCHAR* kOverlaySchemesKey = MONCALO_KEY u"\\OVERLAY\\Schemes";
constexpr const WCHAR* kDisplayDriverKey = u"\\Drivers\\Display\\Tamber";
#undef MONCALO_KEY

class RegistryKey {
public:
    RegistryKey();
    ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Every operation answers 1 on success and 0 on failure.
    int SetKeyPath(const WCHAR* path);  // null leaves the path as it was
    int OpenKey();
    int CreateKey();
    // Opens the key when needed, never creates it; the buffer stays as it
    // was on failure (also when it is too small).
    int QueryValue(const WCHAR* name, void* buffer, DWORD size);
    // Opens the key, or creates it when it is missing.
    int SetValue(const WCHAR* name, const void* data, DWORD size, DWORD type);
    int EnumValueName(DWORD index, WCHAR* name, DWORD nameLength, DWORD* type);
    int DeleteValue(const WCHAR* name);
    // Closes an open key; the handle is null afterwards.
    int CloseKey();
    // The registry image at "\Temp\wcereg", copied to "\Hard Disk\wcereg"
    // only when it was written; failures are silent.
    void FlushRegistry();

    const WCHAR* TempImagePath() const { return tempPath_; }
    const WCHAR* CopyPath() const { return copyPath_; }
    HKEY Handle() const { return key_; }

private:
    bool EnsureOpen();

    WCHAR fileName_[260];
    WCHAR tempPath_[260];
    WCHAR copyPath_[260];
    WCHAR keyPath_[260];
    HKEY key_ = nullptr;
};
