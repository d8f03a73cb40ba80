// Placeholder until DisplayPort link training and the stream are built:
// SetDpInfo, the mode, enable and disable operations program nothing (no link
// is trained, the port stays out of SupportedDevices) and no monitor name is
// written.
#include "driver/display/dp.h"

void SetDpInfo() {}
void SetDpMode(DWORD /*mask*/) {}
void EnableDp(DWORD /*mask*/) {}
void DisableDp(DWORD /*mask*/) {}
void SaveDpMonitorName(DWORD /*mask*/) {}
