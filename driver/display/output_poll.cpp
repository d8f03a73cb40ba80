// The output poll thread: every 5 seconds, plug changes on the active HDMI,
// DVI and DisplayPort outputs. A pass runs under the display-engine lock, so
// it never meets an output switch, a mode set or a power call halfway.
#include "driver/display/output_poll.h"

#include <atomic>

#include "driver/2d/cursor_ops.h"
#include "driver/core/hw_globals.h"
#include "driver/core/i2c.h"
#include "driver/core/mode_set.h"
#include "driver/core/regs/output_regs.h"
#include "driver/display/display_lock.h"
#include "driver/display/dp.h"
#include "driver/display/dvi.h"
#include "driver/display/hdmi.h"
#include "driver/display/output_manager.h"
#include "driver/display/tmds_transmitter.h"
#include "platform/ddk.h"
#include "platform/threads.h"

namespace {

constexpr DWORD POLL_PERIOD_MS = 5000;
// Counts register reads, not time. It bounds the wait, so a bit that never clears cannot keep the
// pass, and the lock it holds, going forever.
constexpr int RECEIVER_READS = 200;

std::atomic<bool> PollThreadStarted{false};

volatile ULONG* Mmio(DWORD offset) {
    return reinterpret_cast<volatile ULONG*>(MmioBase + offset);
}

DWORD ReadMmio(DWORD offset) {
    return READ_REGISTER_ULONG(Mmio(offset));
}

// Bits in clear are dropped before those in set are added, so a bit named in both ends up set. The
// read and the write are separate steps, so callers rely on the lock to keep other updates out.
void UpdateMmio(DWORD offset, DWORD set, DWORD clear) {
    WRITE_REGISTER_ULONG(Mmio(offset), (ReadMmio(offset) & ~clear) | set);
}

bool NoSink(DWORD statusRegister) {
    return (ReadMmio(statusRegister) & outputs::HOTPLUG_STATE_MASK) == outputs::HOTPLUG_STATE_NO_SINK;
}

void ReapplyPointer() {
    // A software cursor does not use the cursor plane, so there is nothing to load again.
    if (SwCursorInUse) return;
    Tamber* owner = CursorPlaneOwner();
    SetPointerShape(owner);
    RestorePointerPosition(owner);
}

// An external transmitter: a lost receiver powers it down until the
// receiver-sense bit settles; a woken one is started and, with a receiver
// behind it, enabled.
void PollTransmitter(DWORD bit, void (*enable)(DWORD)) {
    if (!(I2CDevRead(bit, 0x42) & 0x20)) {
        // The value includes bit 0x40, which the other branch tests: once a receiver is back, a
        // later pass finds the bit set and starts the transmitter again. While the bit is clear, a
        // transmitter with a receiver is left alone.
        I2CDevWrite(bit, 0x41, 0x50);
        for (int i = 0; i < RECEIVER_READS; ++i)
            if (!(I2CDevRead(bit, 0xC5) & 0x10)) break;
    } else if (I2CDevRead(bit, 0x41) & 0x40) {
        InitTmdsTransmitter(bit);
        // Read again because the start may have changed the register. A value of 0x10 enables the
        // output; 0x50 does not, since bit 0x40 is still set.
        const BYTE state = I2CDevRead(bit, 0x41);
        if ((state & 0x10) && !(state & 0x40)) enable(bit);
    }
}

// The DVI records that share the HDMI record's connector.
DWORD LinkedDvis(DWORD hdmi) {
    DWORD bits = 0;
    for (DWORD i = 0; i < DviDeviceCount; ++i)
        if (DviDevices[i].linkedHdmi == static_cast<INT>(hdmi)) bits |= InstanceBit(DVI_BIT, i);
    return bits;
}

void PollIntegratedHdmi(DWORD index, DWORD bit) {
    if (NoSink(outputs::HOTPLUG_STATUS_PORT1)) {
        PowerOffOutputDevices(bit);
        return;
    }
    // Without the watch bit the output stays as it is, so a steady connection is not set up again
    // every five seconds.
    if (!(ReadMmio(outputs::HOTPLUG_WATCH) & outputs::HOTPLUG_WATCH_PORT1)) return;
    UpdateMmio(outputs::ENCODER_CONTROL, 0, outputs::ENCODER_CONTROL_BIT1);
    DetectHdmi(bit);
    const DWORD dvis = LinkedDvis(index);
    // A DVI sink hands the connector to the linked DVI records: with HDMI 0 and DVI 0,
    // ActiveDevices goes from 0x10 to 0x18. The DVI loop runs later in the same pass and tests the
    // same watch bit, which this path has not written back.
    if (HdmiDevices[index].sinkType == HDMI_SINK_DVI) {
        ActiveDevices |= dvis;
        return;
    }
    // An HDMI sink takes the connector back, so the DVI loop of this pass skips the linked
    // records.
    ActiveDevices &= ~dvis;
    UpdateMmio(outputs::HOTPLUG_WATCH, outputs::HOTPLUG_WATCH_PORT1, 0);
    // The order matters: the fresh EDID comes before the settings, the settings before the mode,
    // and the pointer is loaded again once the mode is programmed. Power comes last, so the sink
    // is not lit halfway through.
    DetectOutputDevices(bit);
    SetHdmiInfo();
    AllocCursorSurfaces();
    AssignCursorIGA();
    SetHdmiMode(bit, 1);
    ReapplyPointer();
    PowerOnOutputDevices(bit);
}

void PollIntegratedDvi(DWORD bit) {
    if (NoSink(outputs::HOTPLUG_STATUS_PORT1)) {
        PowerOffOutputDevices(bit);
        return;
    }
    if (!(ReadMmio(outputs::HOTPLUG_WATCH) & outputs::HOTPLUG_WATCH_PORT1)) return;
    UpdateMmio(outputs::HOTPLUG_WATCH, outputs::HOTPLUG_WATCH_PORT1, 0);
    UpdateMmio(outputs::ENCODER_CONTROL, 0, outputs::ENCODER_CONTROL_BIT1);
    DetectDvi(bit);
    // Reads the sinks of every group again, not just this output's, so the monitor data of the
    // other outputs is replaced too.
    DetectOutputDevices(ALL_OUTPUTS);
    SetDviInfo();
    AllocCursorSurfaces();
    AssignCursorIGA();
    SetDviMode(bit);
    ReapplyPointer();
    PowerOnOutputDevices(bit);
}

void PollDisplayPort(DWORD index, DWORD bit) {
    const bool second = DpDevices[index].kind == DP_KIND_DP2;
    const DWORD status = second ? outputs::HOTPLUG_STATUS_PORT2 : outputs::HOTPLUG_STATUS_PORT1;
    const DWORD watch = second ? outputs::HOTPLUG_WATCH_PORT2 : outputs::HOTPLUG_WATCH_PORT1;
    // Unlike the HDMI and DVI polls, a missing sink only ends the check here; the output is not
    // powered off.
    if (NoSink(status) || !(ReadMmio(outputs::HOTPLUG_WATCH) & watch)) return;
    UpdateMmio(outputs::HOTPLUG_WATCH, watch, 0);
    DetectDp();
    // A link that is still trained is left running; only a present sink with an untrained link is
    // enabled again.
    if (DpDevices[index].SinkPresent && !DpLinkIsTrained(bit)) EnableDp(bit);
}

DWORD OutputPollThread(LPVOID) {
    for (;;) {
        // The sleep lies outside the pass, so the lock is free between passes.
        Sleep(POLL_PERIOD_MS);
        OutputPollPass();
    }
}

}  // namespace

// HDMI goes before DVI because an HDMI poll can add or remove DVI bits in ActiveDevices. Each
// record tests the mask afresh, so such a change takes effect within the same pass.
void OutputPollPass() {
    DisplayEngineLock lock;
    for (DWORD i = 0; i < HdmiDeviceCount && i < MAX_OUTPUT_INSTANCES; ++i) {
        const DWORD bit = InstanceBit(HDMI_BIT, i);
        if (!(ActiveDevices & bit)) continue;
        if (HdmiDevices[i].kind == HDMI_KIND_TRANSMITTER) PollTransmitter(bit, EnableHdmi);
        else if (HdmiDevices[i].kind == HDMI_KIND_INTEGRATED) PollIntegratedHdmi(i, bit);
    }
    for (DWORD i = 0; i < DviDeviceCount && i < MAX_OUTPUT_INSTANCES; ++i) {
        const DWORD bit = InstanceBit(DVI_BIT, i);
        if (!(ActiveDevices & bit)) continue;
        if (DviDevices[i].kind == DVI_KIND_HDMI_TRANSMITTER) PollTransmitter(bit, EnableDvi);
        else if (DviDevices[i].kind == DVI_KIND_INTEGRATED_HDMI) PollIntegratedDvi(bit);
    }
    for (DWORD i = 0; i < DpDeviceCount && i < MAX_OUTPUT_INSTANCES; ++i) {
        const DWORD bit = InstanceBit(DP_BIT, i);
        if (ActiveDevices & bit) PollDisplayPort(i, bit);
    }
}

void StartOutputPollThread() {
    // The exchange sets the flag and returns its old value in one step, so of two simultaneous
    // callers only one creates the thread.
    if (PollThreadStarted.exchange(true)) return;
    HANDLE thread = CreateThread(nullptr, 0, OutputPollThread, nullptr, 0, nullptr);
    if (!thread) {
        // Lets a later call try again after a failed creation.
        PollThreadStarted = false;
        return;
    }
    // The creator's priority; the creator does not wait for the thread.
    CeSetThreadPriority(thread, CeGetThreadPriority(CurrentThreadHandle()));
    // Closing the handle does not end the thread, which keeps running its endless loop.
    CloseHandle(thread);
}
