// Sink detection and EDID reading for the CRT, HDMI, DVI and DisplayPort
// outputs. Each connected sink's EDID is read afresh into its record and its
// timing lists replace the output's node of MonitorModeList; a record whose
// sink is gone keeps nothing of the monitor it had, so a monitor unplugged or
// replaced never steers the start-mode choice.
#include <new>

#include "driver/display/crt.h"
#include "driver/display/display_lock.h"
#include "driver/display/dp.h"
#include "driver/display/dvi.h"
#include "driver/display/edid_parse.h"
#include "driver/display/edid_read.h"
#include "driver/display/hdmi.h"
#include "driver/display/output_kinds.h"
#include "driver/display/output_manager.h"
#include "driver/display/tmds_transmitter.h"

namespace {

// Where a sink's EDID is read from.
struct EdidChannel {
    enum Kind { Ddc, HardwareI2C, DisplayPortAux, None } kind;
    DWORD where;  // the DDC port or the DisplayPort record index
};

void ReadSignature(const EdidChannel& channel, BYTE signature[EDID_SIGNATURE_SIZE]) {
    switch (channel.kind) {
        case EdidChannel::Ddc: ReadEdidSignature(static_cast<BYTE>(channel.where), signature); break;
        case EdidChannel::HardwareI2C: HwReadEdidSignature(signature); break;
        case EdidChannel::DisplayPortAux: DpReadEdidSignature(channel.where, signature); break;
        case EdidChannel::None: break;
    }
}

DWORD ReadImage(const EdidChannel& channel, const MonitorInfo* info, BYTE* buffer, DWORD size) {
    switch (channel.kind) {
        case EdidChannel::Ddc: return ReadEdid(static_cast<BYTE>(channel.where), info, buffer, size);
        case EdidChannel::HardwareI2C: return HwReadEdid(info, buffer, size);
        case EdidChannel::DisplayPortAux: return DpReadEdid(channel.where, info, buffer, size);
        case EdidChannel::None: return 0;
    }
    return 0;
}

// Forgets the monitor of the output: its record's EDID data and its node.
void ForgetMonitor(DWORD bit, MonitorInfo* info) {
    RemoveMonitorModes(&MonitorModeList, bit);
    ResetMonitorInfo(info);
}

void ReadOutputEdid(DWORD bit, MonitorInfo* info, const EdidChannel& channel) {
    ForgetMonitor(bit, info);
    BYTE signature[EDID_SIGNATURE_SIZE] = {};
    ReadSignature(channel, signature);
    if (!CheckEdidVersion(EdidSignatureLow(signature), EdidSignatureHigh(signature), info)) return;
    const DWORD size = (info->extensionCount + 1) * info->blockSize;
    BYTE* image = new (std::nothrow) BYTE[size]();
    if (image && ReadImage(channel, info, image, size)) {
        ParseEdid(image, size, info);
        AddMonitorModes(info->modeLists, &MonitorModeList, bit);
    }
    delete[] image;
}

// After detection: a connected sink's EDID and name; a disconnected one's
// monitor forgotten.
void ReadSinks(const OutputOperations& kind, EdidChannel (*channelOf)(DWORD instance)) {
    for (DWORD i = 0; i < kind.count() && i < MAX_OUTPUT_INSTANCES; ++i) {
        const DWORD bit = InstanceBit(kind.kindBit, i);
        MonitorInfo* info = kind.record(i).monitor;
        if (!(ConnectedDevices & bit)) {
            ForgetMonitor(bit, info);
            continue;
        }
        ReadOutputEdid(bit, info, channelOf(i));
        kind.saveMonitorName(bit);
    }
}

EdidChannel CrtChannel(DWORD i) {
    return {EdidChannel::Ddc, CrtDevices[i].i2cPort};
}

EdidChannel DpChannel(DWORD i) {
    return {EdidChannel::DisplayPortAux, i};
}

// HDMI and DVI sinks: the integrated encoder reads through the hardware
// controller, a transmitter over its DDC port once it senses a receiver.
EdidChannel DigitalChannel(BYTE kind, BYTE port, bool receiverSensed) {
    if (kind == 7) return {EdidChannel::HardwareI2C, 0};
    if (kind == 3 && !receiverSensed) return {EdidChannel::None, 0};
    return {EdidChannel::Ddc, port};
}

void DetectDigital(const OutputOperations& kind) {
    for (DWORD i = 0; i < kind.count() && i < MAX_OUTPUT_INSTANCES; ++i) {
        const DWORD bit = InstanceBit(kind.kindBit, i);
        const OutputRecordView record = kind.record(i);
        const bool sensed = record.kind == 3 && ProbeTmdsReceiver(bit);
        kind.detect(bit);
        if (!(ConnectedDevices & bit)) {
            ForgetMonitor(bit, record.monitor);
            continue;
        }
        ReadOutputEdid(bit, record.monitor, DigitalChannel(record.kind, record.i2cPort, sensed));
        kind.saveMonitorName(bit);
    }
}

// A group runs when the mask names its kind in instance byte 0 or 1.
bool Names(DWORD mask, DWORD kindBit) {
    return (mask & (kindBit | kindBit << 8)) != 0;
}

}  // namespace

void DetectOutputDevices(DWORD mask) {
    DisplayEngineLock lock;
    if (Names(mask, CRT_BIT) && CrtDeviceCount) {
        DetectCrt();
        ReadSinks(CrtOperations, CrtChannel);
    }
    if (Names(mask, HDMI_BIT)) DetectDigital(HdmiOperations);
    if (Names(mask, DVI_BIT)) DetectDigital(DviOperations);
    if (Names(mask, DP_BIT) && DpDeviceCount) {
        DetectDp();
        ReadSinks(DpOperations, DpChannel);
    }
}
