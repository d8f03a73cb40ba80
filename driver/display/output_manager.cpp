// The output records and the masks over them: creation, set-up for the
// current mode, re-detection, and what the other parts of the driver ask of
// the records (which outputs exist, where an output's external chip sits).
#include <initializer_list>

#include "driver/core/i2c.h"
#include "driver/core/hw_globals.h"
#include "driver/core/regs/output_regs.h"
#include "driver/display/display_lock.h"
#include "driver/display/hdmi.h"
#include "driver/display/output_kinds.h"
#include "driver/display/output_manager.h"
#include "driver/display/output_poll.h"
#include "driver/display/tmds_transmitter.h"
#include "driver/display/tv.h"
#include "platform/ddk.h"

// The four masks share one bit layout, so they combine with plain bit operations: HDMI instance 1
// is 0x10 << 8 = 0x1000 in each. They have no synchronisation of their own; the entry points here
// and the poll pass use them under DisplayEngineLock.
DWORD ActiveDevices;
DWORD ConnectedDevices;
DWORD SupportedDevices;
DWORD IGA2Devices;
DWORD PrimaryOnIGA1 = 1;

namespace {

void SetupKind(const OutputOperations& kind) {
    if (kind.count()) kind.setup();
}

// The integrated HDMI and DisplayPort sinks report plugging through 0x1280.
void WatchHotPlug() {
    // The read-modify-write keeps the other bits of the register as they were.
    auto* reg = reinterpret_cast<volatile ULONG*>(MmioBase + outputs::HOTPLUG_WATCH);
    WRITE_REGISTER_ULONG(reg, READ_REGISTER_ULONG(reg) | outputs::HOTPLUG_WATCH_PORT1);
}

// The second bound keeps the shift inside the 32-bit mask: instance 3 shifts by 24, while instance
// 4 would shift by 32, which is undefined.
template <typename Visit>
void ForEachRecord(const OutputOperations& kind, Visit visit) {
    for (DWORD i = 0; i < kind.count() && i < MAX_OUTPUT_INSTANCES; ++i) visit(i, InstanceBit(kind.kindBit, i));
}

}  // namespace

// The match is exact, so a mask of two kinds or a bit of a later instance, such as 0x1000, gives
// null.
const OutputOperations* OperationsOfKind(DWORD kindBit) {
    for (const OutputOperations* kind :
         {&CrtOperations, &LcdOperations, &TvOperations, &DviOperations, &HdmiOperations, &DpOperations})
        if (kind->kindBit == kindBit) return kind;
    return nullptr;
}

void InitOutputDevices() {
    DisplayEngineLock lock;
    for (const OutputOperations* kind :
         {&CrtOperations, &LcdOperations, &HdmiOperations, &DviOperations, &TvOperations, &DpOperations})
        kind->create();
}

void SetupOutputDevices() {
    DisplayEngineLock lock;
    for (const OutputOperations* kind :
         {&CrtOperations, &LcdOperations, &HdmiOperations, &DviOperations, &TvOperations, &DpOperations})
        SetupKind(*kind);
    if (HdmiOperations.count() || DpOperations.count()) {
        WatchHotPlug();
        // The thread may start while the lock is still held, because it sleeps before its first
        // pass. Later calls start no second thread.
        StartOutputPollThread();
    }
}

DWORD RedetectOutputs() {
    DisplayEngineLock lock;
    // Cleared first, so that an output that no longer qualifies does not keep its old bit in the
    // returned mask.
    SupportedDevices = 0;
    // The last step of this function puts the transmitters to sleep, so they are woken before
    // detection needs them.
    ForEachRecord(HdmiOperations, [](DWORD i, DWORD bit) {
        if (HdmiDevices[i].kind == HDMI_KIND_TRANSMITTER) WakeTmdsTransmitter(bit);
    });
    // This call takes the display-engine lock again on the same thread, so the lock has to nest.
    DetectOutputDevices(ALL_OUTPUTS);
    for (const OutputOperations* kind :
         {&CrtOperations, &DviOperations, &LcdOperations, &TvOperations, &HdmiOperations, &DpOperations})
        SetupKind(*kind);
    ForEachRecord(HdmiOperations, [](DWORD i, DWORD bit) {
        if (HdmiDevices[i].kind != HDMI_KIND_TRANSMITTER) return;
        if (ActiveDevices & bit) SetTmdsTransmitterMode(bit, 1);
        SleepTmdsTransmitter(bit);
    });
    return SupportedDevices;
}

DWORD PresentDevices() {
    DisplayEngineLock lock;
    // With one CRT record and an embedded TV the result is 0x01 | 0x04 | 0x1000000 = 0x1000005.
    // The top flag has the same value as CRT instance 3, so the result is not a pure DeviceMask.
    DWORD present = CRT_BIT;
    for (const OutputOperations* kind : {&CrtOperations, &DviOperations, &LcdOperations, &TvOperations,
                                         &HdmiOperations, &DpOperations})
        ForEachRecord(*kind, [&](DWORD, DWORD bit) { present |= bit; });
    ForEachRecord(TvOperations, [&](DWORD i, DWORD) {
        if (TvDevices[i].kind == TV_KIND_EMBEDDED) present |= EMBEDDED_TV_PRESENT;
    });
    return present;
}

// Takes the unshifted kind bit and a separate instance number. The instance is checked before
// record() is called, which requires it to be below count(); on false, port and address are left
// unwritten.
bool OutputI2CLocation(DWORD kindBit, DWORD instance, BYTE* port, BYTE* address) {
    const OutputOperations* kind = OperationsOfKind(kindBit);
    if (!kind || instance >= kind->count() || instance >= MAX_OUTPUT_INSTANCES) return false;
    const OutputRecordView record = kind->record(instance);
    *port = record.i2cPort;
    *address = record.i2cAddress;
    return true;
}
