// Placeholder until the DVI output is built: InitDvi probes no transmitter and
// creates no record; DetectDvi and SetDviInfo sense nothing, so the
// ConnectedDevices and SupportedDevices bits of a DVI stay as they are; the
// mode, enable and disable operations program nothing and no monitor name is
// written. DviIndexOfMask and DviNativeModeRow are complete.
#include "driver/display/dvi.h"

#include "driver/display/mode_table.h"
#include "driver/display/output_kinds.h"

DviDeviceInfo DviDevices[MAX_OUTPUT_INSTANCES];
DWORD DviDeviceCount;

void InitDvi() {}
void DetectDvi(DWORD /*mask*/) {}
void SetDviInfo() {}
void SetDviMode(DWORD /*mask*/) {}
void EnableDvi(DWORD /*mask*/) {}
void DisableDvi(DWORD /*mask*/) {}
void SaveDviMonitorName(DWORD /*mask*/) {}

int DviIndexOfMask(DWORD mask) {
    for (DWORD i = 0; i < DviDeviceCount; ++i)
        if (mask & InstanceBit(DVI_BIT, i)) return static_cast<int>(i);
    return -1;
}

int DviNativeModeRow(DWORD index) {
    return FindModeRow(DviDevices[index].nativeCode);
}

namespace {

DWORD Count() {
    return DviDeviceCount;
}

OutputRecordView Record(DWORD i) {
    DviDeviceInfo& r = DviDevices[i];
    return {r.kind, r.i2cPort, r.i2cAddress, r.PortPowerMask, r.PortSourceMask, &r.monitor};
}

}  // namespace

const OutputOperations DviOperations = {
    DVI_BIT, Count, Record, InitDvi, DetectDvi, SetDviInfo, SetDviMode, EnableDvi, DisableDvi, SaveDviMonitorName,
};
