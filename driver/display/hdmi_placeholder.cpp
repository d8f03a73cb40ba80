// Placeholder until the HDMI output is built: InitHdmi probes no transmitter
// and creates no record; DetectHdmi and SetHdmiInfo sense nothing, so the
// ConnectedDevices and SupportedDevices bits of an HDMI stay as they are; the
// mode, enable and disable operations program nothing and no monitor name is
// written. HdmiIndexOfMask and the format table are complete.
#include "driver/display/hdmi.h"

#include "driver/display/mode_table.h"
#include "driver/display/output_kinds.h"

HdmiDeviceInfo HdmiDevices[MAX_OUTPUT_INSTANCES];
DWORD HdmiDeviceCount;

void InitHdmi() {}
void DetectHdmi(DWORD /*mask*/) {}
void SetHdmiInfo() {}
void SetHdmiMode(DWORD /*mask*/, int /*programPipe*/) {}
void EnableHdmi(DWORD /*mask*/) {}
void DisableHdmi(DWORD /*mask*/) {}
void SaveHdmiMonitorName(DWORD /*mask*/) {}

int HdmiIndexOfMask(DWORD mask) {
    for (DWORD i = 0; i < HdmiDeviceCount; ++i)
        if (mask & InstanceBit(HDMI_BIT, i)) return static_cast<int>(i);
    return -1;
}

namespace {

DWORD Count() {
    return HdmiDeviceCount;
}

OutputRecordView Record(DWORD i) {
    HdmiDeviceInfo& r = HdmiDevices[i];
    return {r.kind, r.i2cPort, r.i2cAddress, r.PortPowerMask, r.PortSourceMask, &r.monitor};
}

// The manager programs an HDMI's pipe along with the output.
void ProgramMode(DWORD mask) {
    SetHdmiMode(mask, 1);
}

}  // namespace

const OutputOperations HdmiOperations = {
    HDMI_BIT, Count, Record, InitHdmi, DetectHdmi, SetHdmiInfo, ProgramMode, EnableHdmi, DisableHdmi,
    SaveHdmiMonitorName,
};
