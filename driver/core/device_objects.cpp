/*
 * Builds the device objects on demand and hands them to the class library. RecordDisplayInstance
 * has to run first, since its monitor count decides how many objects CreateDeviceObjects makes.
 * GetDeviceByIndex triggers that build while FirstDevice is null and afterwards answers from the
 * array, whereas GetGPE makes a single object when there is none yet. FirstDevice is set only
 * after a successful start, so it doubles as the "already built" mark.
 */
#include "driver/core/device_objects.h"

#include <new>

#include "driver/core/pci_config.h"
#include "driver/core/tamber.h"
#include "platform/debug.h"
#include "platform/gpe/gpe.h"
#include "platform/text.h"

DWORD MonitorCount;
Tamber* DeviceObjects[MAX_DEVICE_OBJECTS];
Tamber* FirstDevice;
DWORD NextDeviceIndex;
DWORD SilverlightHWAccelerated;
DWORD ColorMasks[4] = {0xF800, 0x7E0, 0x1F, 0};
WCHAR DisplayInstanceName[INSTANCE_NAME_CHARS];

namespace {

constexpr WCHAR DriverFileName[] = u"Orvasta.DLL";
constexpr WCHAR DriverVersion[] = u"1.0.0.1";

// Set once building the objects failed: later requests get no device rather
// than a second start-up on a board that already failed one.
bool CreationFailed;

// Clearing each slot keeps later lookups from returning a deleted object; deleting an empty slot
// does nothing.
void DropDeviceObjects() {
    for (Tamber*& object : DeviceObjects) {
        delete object;
        object = nullptr;
    }
}

}  // namespace

void RecordDisplayInstance(LPCWSTR instanceName, DWORD monitors) {
    DisplayInstanceName[0] = 0;
    if (instanceName) {
        DWORD i = 0;
        // Stops at 255 characters so that the terminator still fits; a longer name is cut.
        for (; i + 1 < INSTANCE_NAME_CHARS && instanceName[i]; ++i) DisplayInstanceName[i] = instanceName[i];
        DisplayInstanceName[i] = 0;
    }
    MonitorCount = monitors < MAX_MONITORS ? monitors : MAX_MONITORS;
}

void PrintVersionBanner() {
    // The empty u"" literal joins with the compiler's date and time strings and makes them wide,
    // as the format expects.
    RETAILMSG(1, (u"%s  Version %s , %s , %s \r\n", DriverFileName, DriverVersion, u"" __DATE__, u"" __TIME__));
}

DWORD CreateDeviceObjects() {
    DWORD found = 0;
    for (DWORD i = 0; i < MonitorCount && i < MAX_DEVICE_OBJECTS; ++i) {
        found = FindGraphicsFunction(i / 2) ? 1 : 0;
        // Must be set before the constructor runs. Monitors 0 and 1 both use display function 0
        // and take pipes 0 and 1.
        NextDeviceIndex = i % 2;
        DeviceObjects[i] = new (std::nothrow) Tamber();
        if (!found) break;
        // An object that could not bring the hardware up must not reach the
        // class library, and the objects after it would share nothing.
        if (!DeviceObjects[i] || !DeviceObjects[i]->HardwareReady()) {
            found = 0;
            break;
        }
    }
    // One failure discards the objects that did start as well. With no monitors announced the loop
    // never runs and the answer is also 0.
    if (!found) DropDeviceObjects();
    return found;
}

GPE* GetDeviceByIndex(int monitor) {
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (monitor < 0 || static_cast<DWORD>(monitor) >= MAX_DEVICE_OBJECTS) return nullptr;
    if (!FirstDevice) {
        if (CreationFailed) return nullptr;
        if (!CreateDeviceObjects()) {
            CreationFailed = true;
            return nullptr;
        }
        FirstDevice = DeviceObjects[0];
    }
    return DeviceObjects[monitor];
}

GPE* GetGPE() {
    if (!FirstDevice) {
        Tamber* device = new (std::nothrow) Tamber();
        if (!device || !device->HardwareReady()) {
            delete device;
            return nullptr;
        }
        FirstDevice = device;
    }
    return FirstDevice;
}

ULONG* GetColorMasks() {
    return ColorMasks;
}
