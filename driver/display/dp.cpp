// The DisplayPort records, their PHY start-up, sink detection and the native
// size of a sink.
#include "driver/display/dp.h"

#include <iterator>

#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/core/regs/dp_regs.h"
#include "driver/core/regs/output_regs.h"
#include "driver/display/display_engine.h"
#include "driver/display/mode_table.h"
#include "driver/display/output_kinds.h"
#include "platform/ddk.h"

// A record's index also fixes its bit in ConnectedDevices, so records keep their place once InitDp
// has added them.
DpDeviceInfo DpDevices[MAX_OUTPUT_INSTANCES];
DWORD DpDeviceCount;

namespace {

constexpr DWORD CAPS_DISPLAY_PORT = 0x400;
constexpr DWORD LINK_RATE_2_7 = 2;
constexpr BYTE EDID2_ADDRESS = 0xA2;
constexpr BYTE EDID2_SIGNATURE = 0x20;
constexpr BYTE EDID2_NATIVE_SIZE = 0x76;

// What differs between the two ports: kind, port-source bit, how many
// receiver-capability bytes detection reads, and the MMIO 0x1280 bit the
// output poll watches.
struct DpPort {
    BYTE kind;
    DWORD sourceMask;
    DWORD capabilityBytes;
    DWORD watchBit;
};
// The order matters twice: InitDp adds records in this order, and PortOf picks an entry by
// position.
constexpr DpPort PORTS[] = {
    {DP_KIND_DP1, 0x10, 12, outputs::HOTPLUG_WATCH_PORT1},
    {DP_KIND_DP2, 0x20, 11, outputs::HOTPLUG_WATCH_PORT2},
};

const DpPort& PortOf(BYTE kind) {
    return PORTS[kind == DP_KIND_DP2 ? 1 : 0];
}

volatile ULONG* Mmio(DWORD offset) {
    return reinterpret_cast<volatile ULONG*>(MmioBase + offset);
}

// keep names the bits that survive, the reverse of a mask of bits to change; ALL therefore makes
// the update a plain OR.
void UpdateMmio(DWORD offset, DWORD keep, DWORD set) {
    WRITE_REGISTER_ULONG(Mmio(offset), (READ_REGISTER_ULONG(Mmio(offset)) & keep) | set);
}

// One step of a PHY start-up: register = (register AND keep) OR set (by link
// rate), then a delay.
struct PhyStep {
    DWORD port1Offset;
    DWORD keep;
    DWORD setAt2_7;
    DWORD setAt1_62;
    DWORD delay;
};
constexpr DWORD ALL = 0xFFFFFFFF;
// The steps run from top to bottom, and the waits belong to the sequence. The two PHY_WORD_2 steps
// with keep ~0xC000 move a two-bit field from 1 to 2, waiting about 1500 microseconds after each.
// Offsets are those of the first port; PortRegister converts them for the other.
constexpr PhyStep DP1_PHY_START[] = {
    {dp_regs::PHY_WORD_0, 0xFFF800E7, 0x18 | 0x29E01, 0x18 | 0x4BE01, 375},
    {dp_regs::PHY_WORD_2, ~0xC000u, 0x4000, 0x4000, 1500},
    {dp_regs::PHY_WORD_2, ~0xC000u, 0x8000, 0x8000, 1500},
    {dp_regs::PHY_WORD_0, ALL, 0x6, 0x6, 375},
    {dp_regs::PHY_WORD_1, ALL, 0xFFFF00, 0xFFFF00, 1500},
    {dp_regs::STREAM_CONTROL, ALL, 0x1, 0x1, 375},
    {dp_regs::PHY_WORD_0, ALL, 0x6000000, 0x6000000, 375},
    {dp_regs::PHY_WORD_2, ALL, 0x1, 0x1, 750},
    {dp_regs::PHY_CONTROL, ALL, 0x2A000000, 0x2A000000, 0},
    {dp_regs::CONTROL_2, ALL, 0x1, 0x1, 0},
};
constexpr PhyStep DP2_PHY_START[] = {
    {dp_regs::PHY_WORD_0, ALL, 0x1, 0x1, 0},
    {dp_regs::PHY_WORD_3, 0x0C7000FF, 0xF1080001 | 0x19E00, 0xF1080001 | 0x2BE00, 0},
    {dp_regs::PHY_WORD_2, ~0x30000000u, 0x10000000, 0x10000000, 1500},
    {dp_regs::PHY_WORD_2, ~0x30000000u, 0x20000000, 0x20000000, 1500},
    {dp_regs::PHY_WORD_3, 0xFDFFFFFF, 0, 0, 0},
    {dp_regs::PHY_WORD_0, ~0xFFF00u, 0xAA00, 0xAA00, 0},
    {dp_regs::PHY_WORD_1, ALL, 0xF0000, 0xF0000, 0},
    {dp_regs::STREAM_CONTROL, ALL, 0x1, 0x1, 0},
    {dp_regs::PHY_CONTROL, ALL, 0x2A000000, 0x2A000000, 0},
    {dp_regs::CONTROL_2, ALL, 0x1, 0x1, 0},
};

bool HotPlugShowsSink(BYTE kind) {
    const DWORD status = READ_REGISTER_ULONG(Mmio(dp_regs::PortRegister(kind - DP_KIND_DP1, dp_regs::AUX_CONTROL)));
    // Dp1 has a single level bit to test. On Dp2 a state field is compared, and every state other
    // than "no sink" counts as a sink.
    if (kind == DP_KIND_DP1) return (status & dp_regs::HOTPLUG_PORT1_LEVEL) != 0;
    return (status & outputs::HOTPLUG_STATE_MASK) != outputs::HOTPLUG_STATE_NO_SINK;
}

void AddRecord(const DpPort& port) {
    if (DpDeviceCount >= MAX_OUTPUT_INSTANCES) return;
    DpDeviceInfo& r = DpDevices[DpDeviceCount++];
    // Clearing the record first makes the sink absent, the link untrained and the native size
    // unknown until later calls fill them in.
    r = {};
    r.kind = port.kind;
    r.PortSourceMask = port.sourceMask;
    r.LinkRate = DpMaxLinkRate;
    r.LaneCount = DpMaxLaneCount;
    DpPhyInit(r.kind, r.LinkRate);
}

// EDID 2.0's native size, bytes 0x76-0x79 at 0xA2; 0 x 0 when that read fails.
bool Edid2NativeSize(BYTE kind, DWORD* width, DWORD* height) {
    BYTE b[AUX_MAX_BYTES];
    // A false return leaves width and height untouched. Once the signature matches the result is
    // true, even if the size read below fails.
    if (!DpAuxReadI2C(EDID2_ADDRESS, 0, 1, b, kind) || b[0] != EDID2_SIGNATURE) return false;
    // This read overwrites the signature in b. Sizes are little-endian: bytes 80 07 38 04 (hex)
    // give 1920 x 1080.
    const bool read = DpAuxReadI2C(EDID2_ADDRESS, EDID2_NATIVE_SIZE, 4, b, kind);
    *width = read ? b[1] << 8 | b[0] : 0;
    *height = read ? b[3] << 8 | b[2] : 0;
    return true;
}

// Width and height each the largest of any timing the monitor lists; the two
// need not come from one mode.
void Edid1NativeSize(const MonitorInfo& info, DWORD* width, DWORD* height) {
    *width = 640;
    *height = 480;
    // Without lists the 640 x 480 floor is the answer. With 1920 x 1080 and 1600 x 1200 listed,
    // the result is 1920 x 1200.
    const MonitorModes* lists = info.modeLists;
    if (!lists) return;
    for (const TimingNode* list : {lists->shortVideo, lists->detailed, lists->standard, lists->established})
        GrowToLargestTiming(list, width, height);
}

}  // namespace

void DpPhyInit(BYTE kind, DWORD rate) {
    // Other kinds must stop here, since the port number computed next would address registers of
    // no port.
    if (kind != DP_KIND_DP1 && kind != DP_KIND_DP2) return;
    const unsigned port = kind - DP_KIND_DP1;
    const PhyStep* first = kind == DP_KIND_DP1 ? std::begin(DP1_PHY_START) : std::begin(DP2_PHY_START);
    const PhyStep* last = kind == DP_KIND_DP1 ? std::end(DP1_PHY_START) : std::end(DP2_PHY_START);
    for (const PhyStep* step = first; step != last; ++step) {
        // Each step is its own read-modify-write, so a later step sees the bits that earlier steps
        // set in the same register.
        UpdateMmio(dp_regs::PortRegister(port, step->port1Offset), step->keep,
                   rate == LINK_RATE_2_7 ? step->setAt2_7 : step->setAt1_62);
        DpDelay(step->delay);
    }
}

void InitDp() {
    if (!(ChipCaps & CAPS_DISPLAY_PORT)) return;
    for (const DpPort& port : PORTS) AddRecord(port);
}

void DetectDp() {
    for (DWORD i = 0; i < DpDeviceCount && i < MAX_OUTPUT_INSTANCES; ++i) {
        DpDeviceInfo& r = DpDevices[i];
        const DWORD bit = InstanceBit(DP_BIT, i);
        // Presence is withdrawn before the tests, so either continue below leaves the record and
        // its ConnectedDevices bit showing no sink.
        r.SinkPresent = 0;
        ConnectedDevices &= ~bit;
        if (!HotPlugShowsSink(r.kind)) continue;
        const DpPort& port = PortOf(r.kind);
        BYTE capabilities[AUX_MAX_BYTES];
        // Only the success of the read counts here; the capability bytes are not used. It confirms
        // that a device answers on the AUX channel, which the hot-plug state alone does not show.
        if (!DpAuxReadDpcd(0, port.capabilityBytes, capabilities, r.kind)) continue;
        r.SinkPresent = 1;
        ConnectedDevices |= bit;
        UpdateMmio(outputs::HOTPLUG_WATCH, ALL, port.watchBit);
    }
}

void GetDpNativeSizes() {
    for (DWORD i = 0; i < DpDeviceCount && i < MAX_OUTPUT_INSTANCES; ++i) {
        DpDeviceInfo& r = DpDevices[i];
        r.nativeWidth = 0;
        r.nativeHeight = 0;
        if (r.SinkPresent && Edid2NativeSize(r.kind, &r.nativeWidth, &r.nativeHeight))
            r.nativeCode = NearestResolutionCode(r.nativeWidth, r.nativeHeight);
        // Runs after the EDID 2.0 attempt so that its result wins, which also replaces the 0 x 0
        // left by a failed size read.
        if (r.monitor.kind & EDID_KIND_1X) {
            Edid1NativeSize(r.monitor, &r.nativeWidth, &r.nativeHeight);
            r.nativeCode = NearestResolutionCode(r.nativeWidth, r.nativeHeight);
        }
    }
}

int DpIndexOfMask(DWORD mask) {
    return InstanceOfMask(DP_BIT, DpDeviceCount, mask);
}

int FindResolutionRow(DWORD code) {
    for (DWORD row = 0; row < MODE_TIMING_ROWS; ++row)
        if (ModeTimingTable[row].code == code) return static_cast<int>(row);
    // Row 0 is also a valid match, so a caller that must tell the two cases apart has to compare
    // that row's code itself.
    return 0;
}

namespace {

DWORD Count() {
    return DpDeviceCount;
}

OutputRecordView Record(DWORD i) {
    DpDeviceInfo& r = DpDevices[i];
    // The view points at the record's own monitor data, so changes made through it land in
    // DpDevices. The index is not checked; it must be below Count().
    return {r.kind, 0, 0, r.PortPowerMask, r.PortSourceMask, &r.monitor};
}

// The mask is ignored: a request for one output senses both ports again.
void Detect(DWORD /*mask*/) {
    DetectDp();
}

}  // namespace

// The entries are positional. Several share the same signature, so swapping EnableDp and
// DisableDp, for instance, would still compile.
const OutputOperations DpOperations = {
    DP_BIT, Count, Record, InitDp, Detect, SetDpInfo, SetDpMode, EnableDp, DisableDp, SaveDpMonitorName,
};
