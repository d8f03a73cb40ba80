// Which outputs are shown through shrink output, and where the two pipes
// start on a virtual screen.
#include "driver/core/shrink.h"

#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "platform/registry.h"

// Decides from the registry whether an output may shrink, and offsets one pipe's start address by
// half of a double-width or double-height desktop.
DWORD ShrinkDevices;

DWORD GetShrinkDevice(DWORD mask) {
    if (!UseShrink) return 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, DriverRegistryKey, 0, 0, &key) != ERROR_SUCCESS) return 0;
    DWORD devices = 0;
    DWORD type = 0;
    DWORD size = sizeof(devices);
    // A missing, mistyped or wrongly sized value falls back to 0, which line up with the final
    // test as a match for every mask.
    if (RegQueryValueExW(key, u"Shrink_Device", nullptr, &type, reinterpret_cast<BYTE*>(&devices), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(devices))
        devices = 0;
    RegCloseKey(key);
    return (devices == 0 || (devices & mask)) ? 1 : 0;
}

void AdjustVirtualScreenOffset(DWORD* iga1Offset, DWORD* iga2Offset) {
    if (VirtualScreen < 1 || VirtualScreen > 4) return;
    const DWORD width = ModeWidth * ((VirtualScreen & 1) ? 2 : 1);
    // The pitch rounds up to 16 pixels: 1366 at 32 bpp gives 1376 pixels, 5504 bytes.
    const DWORD pitch = ((width + 15) & ~15u) * ModeBpp / 8;
    switch (VirtualScreen) {
        // Dividing by 16 yields half the doubled width in bytes: 2048 at 32 bpp gives 4096.
        case 1: *iga2Offset = *iga1Offset + width * ModeBpp / 16; break;
        // Adds in place, so a repeated call on the same offset moves it again.
        case 2: *iga1Offset += pitch * ModeHeight; break;
        case 3: *iga1Offset += width * ModeBpp / 16; break;
        case 4: *iga2Offset = *iga1Offset + pitch * ModeHeight; break;
    }
}
