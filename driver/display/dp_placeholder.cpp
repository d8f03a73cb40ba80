// Placeholder until the DisplayPort output is built: InitDp creates no record
// and starts no PHY; DetectDp reads no hot-plug or DPCD, so SinkPresent and the
// ConnectedDevices bits stay as they are; SetDpInfo, the mode, enable and
// disable operations program nothing (no link is trained) and no monitor name
// is written; DpLinkIsTrained answers from the record; no EDID is read over
// AUX (the signature stays as the caller zeroed it). DpIndexOfMask and
// FindResolutionRow are complete.
#include "driver/display/dp.h"

#include "driver/display/mode_table.h"
#include "driver/display/output_kinds.h"

DpDeviceInfo DpDevices[MAX_OUTPUT_INSTANCES];
DWORD DpDeviceCount;

void InitDp() {}
void DetectDp() {}
void SetDpInfo() {}
void SetDpMode(DWORD /*mask*/) {}
void EnableDp(DWORD /*mask*/) {}
void DisableDp(DWORD /*mask*/) {}
void SaveDpMonitorName(DWORD /*mask*/) {}

int DpIndexOfMask(DWORD mask) {
    for (DWORD i = 0; i < DpDeviceCount; ++i)
        if (mask & InstanceBit(DP_BIT, i)) return static_cast<int>(i);
    return -1;
}

bool DpLinkIsTrained(DWORD mask) {
    const int i = DpIndexOfMask(mask);
    return i >= 0 && DpDevices[i].LinkTrained != 0;
}

void DpReadEdidSignature(DWORD /*index*/, BYTE /*signature*/[6]) {}

DWORD DpReadEdid(DWORD /*index*/, const MonitorInfo* /*info*/, BYTE* /*buffer*/, DWORD /*bufferSize*/) {
    return 0;
}

int FindResolutionRow(DWORD code) {
    for (DWORD row = 0; row < MODE_TIMING_ROWS; ++row)
        if (ModeTimingTable[row].code == code) return static_cast<int>(row);
    return 0;
}

namespace {

DWORD Count() {
    return DpDeviceCount;
}

OutputRecordView Record(DWORD i) {
    DpDeviceInfo& r = DpDevices[i];
    return {r.kind, 0, 0, r.PortPowerMask, r.PortSourceMask, &r.monitor};
}

void Detect(DWORD /*mask*/) {
    DetectDp();
}

}  // namespace

const OutputOperations DpOperations = {
    DP_BIT, Count, Record, InitDp, Detect, SetDpInfo, SetDpMode, EnableDp, DisableDp, SaveDpMonitorName,
};
