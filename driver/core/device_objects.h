// The device objects the class library asks for: one Tamber per announced
// monitor, built at the first request, and the callbacks the library finds
// them through.
#pragma once

#include "platform/types.h"

class GPE;
class Tamber;

constexpr DWORD MAX_DEVICE_OBJECTS = 4;
// One display function drives two pipes; more monitors would need a second
// chip, whose start-up would overwrite the first one's driver-wide state.
constexpr DWORD MAX_MONITORS = 2;
constexpr DWORD INSTANCE_NAME_CHARS = 256;

extern DWORD MonitorCount;                       // monitors announced by DisplayInit
extern Tamber* DeviceObjects[MAX_DEVICE_OBJECTS];
extern Tamber* FirstDevice;                      // device object 0
extern DWORD NextDeviceIndex;                    // pipe the next Tamber takes
extern DWORD SilverlightHWAccelerated;
extern DWORD ColorMasks[4];                      // red, green, blue, alpha
extern WCHAR DisplayInstanceName[INSTANCE_NAME_CHARS];

// What DisplayInit records: the instance name (copied, always terminated;
// null gives the empty name) and the monitor count (at most MAX_MONITORS).
void RecordDisplayInstance(LPCWSTR instanceName, DWORD monitors);

// The getter installed in the class library: the object of a monitor, or
// null when the objects could not be built or the monitor has none.
GPE* GetDeviceByIndex(int monitor);

// Builds one object per monitor; 1 when every display function needed exists
// and object 0 brought the hardware up, else 0 (and no object is kept).
DWORD CreateDeviceObjects();

// Prints "Orvasta.DLL  Version ..." to the debug output.
void PrintVersionBanner();
