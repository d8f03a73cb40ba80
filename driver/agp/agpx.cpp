// The AGP GART of the host bridge (RK20, RK50): the bridge's table maps the
// ring's pages into its aperture; the engine fetches the ring there, and the
// CPU writes it there too.
#include <cstring>

#include "driver/agp/cm.h"
#include "driver/agp/gart.h"
#include "driver/agp/regs/gart_regs.h"
#include "driver/core/memory_setup.h"
#include "driver/core/pci_config.h"
#include "platform/ddk.h"
#include "platform/debug.h"
#include "platform/memory.h"

namespace {

// Brings up the AGP path for the command ring: finds the host bridge on PCI, gives it a
// translation table, negotiates the AGP mode and maps the ring into the aperture. The state needed
// to undo this is kept in the CmdManager's agp member. Once the bridge's registers have been
// changed, a failure restores them before the table is freed, and agpReleaseGart follows the same
// order.
constexpr DWORD MAX_BUS = 254;
// Offsets 0x40 to 0xFC hold 48 dword-aligned positions, so a longer walk must be a loop in the
// list.
constexpr DWORD MAX_CAPABILITY_STEPS = 48;
// The line the checked build reports for an aperture size code it does not know.
constexpr int UNKNOWN_APERTURE_LINE = 50;

struct AgpBridgeRow {
    WORD zero;
    WORD deviceId;
    DWORD reserved0;
    DWORD reserved1;
    const char* chipset;
};
// The row with deviceId 0 ends the search in KnownBridge and must stay last.
constexpr AgpBridgeRow AgpBridgeTable[] = {
    {0, 0x0324, 0, 0, "RK20"},
    {0, 0x0364, 0, 0, "RK90"},
    {0, 0, 0, 0, nullptr},
};

bool KnownBridge(WORD deviceId) {
    for (const AgpBridgeRow* row = AgpBridgeTable; row->deviceId; ++row)
        if (row->deviceId == deviceId) return true;
    return false;
}

// The AGP capability in a 256-byte header; 0 when there is none.
BYTE FindAgpCapability(const BYTE (&header)[256]) {
    const WORD status = static_cast<WORD>(header[0x06] | header[0x07] << 8);
    if (!(status & 0x10)) return 0;
    const BYTE type = header[0x0E] & 0x7F;
    // Header types 0 and 1 keep the capability pointer at 0x34, CardBus bridges (type 2) at 0x14.
    const DWORD pointerAt = type <= 1 ? 0x34 : type == 2 ? 0x14 : 0;
    if (!pointerAt) return 0;
    BYTE at = header[pointerAt] & 0xFC;
    for (DWORD step = 0; step < MAX_CAPABILITY_STEPS; ++step) {
        // Capabilities lie behind the 64-byte standard header, so this also catches the 0 that
        // ends the list.
        if (at < 0x40 || header[at] == 0xFF) return 0;
        if (header[at] == gart::AGP_CAPABILITY_ID) return at;
        at = header[at + 1] & 0xFC;
    }
    return 0;
}

bool FindHostBridge(AgpBridge* bridge) {
    for (DWORD bus = 0; bus <= MAX_BUS; ++bus)
        for (DWORD device = 0; device < 32; ++device)
            for (DWORD function = 0; function < 8; ++function) {
                // Device in bits 0 to 4, function in bits 5 to 7: device 3, function 1 gives 0x23.
                const DWORD slot = device | function << 5;
                DWORD id;
                // Nothing answers at most locations: skip them before reading a header.
                if (!HalGetBusDataByOffset(PCIConfiguration, bus, slot, &id, 0, sizeof id)) continue;
                BYTE header[256] = {};
                if (HalGetBusDataByOffset(PCIConfiguration, bus, slot, header, 0, sizeof header) != sizeof header)
                    continue;
                const WORD vendor = static_cast<WORD>(header[0] | header[1] << 8);
                const WORD deviceId = static_cast<WORD>(header[2] | header[3] << 8);
                if (vendor != PCI_VENDOR_CHIP_MAKER) continue;
                const BYTE capability = FindAgpCapability(header);
                // The first bridge in bus, device, function order that passes both tests wins.
                if (!capability || !KnownBridge(deviceId)) continue;
                *bridge = AgpBridge{};
                bridge->bus = bus;
                bridge->slot = slot;
                bridge->vendorId = vendor;
                bridge->deviceId = deviceId;
                bridge->capability = capability;
                bridge->headerType = header[0x0E] & 0x7F;
                return true;
            }
    return false;
}

DWORD ApertureBytes(DWORD code) {
    for (const gart::ApertureCode& row : gart::APERTURE_CODES)
        if (row.code == code) return row.bytes;
    // The 0 returned after this makes agpInitGart give up at its ring size check.
    platform::DebugCheckFailed(__FILE__, UNKNOWN_APERTURE_LINE);
    return 0;
}

DWORD Read(const AgpBridge& b, DWORD offset) { return ReadBridgeConfig(b.bus, b.slot, offset, 4); }
void Write(const AgpBridge& b, DWORD offset, DWORD value) { WriteBridgeConfig(b.bus, b.slot, offset, 4, value); }

void EnableAgp(const AgpBridge& b) {
    const DWORD status = Read(b, b.capability + gart::AGP_STATUS);
    // The bridge's status serves as both request and starting command, so negotiation begins from
    // what the bridge itself reports.
    DWORD command = agpNegotiateMode(b, status, status);
    if (!command) return;
    command |= gart::AGP_ENABLE;
    const DWORD major = (Read(b, b.capability + gart::AGP_HEADER) >> 20) & 0xF;
    if (major >= 3) {
        // A version 3 bridge that is not in 3.0 mode goes on below: its calibration field is
        // cleared and calibration is disabled before the command is written.
        if (status & gart::AGP_MODE_30) {
            Write(b, b.capability + gart::AGP_COMMAND, command);
            return;
        }
        command &= ~gart::AGP_CAL_MASK;
        const DWORD control = Read(b, b.capability + gart::AGP_CONTROL);
        Write(b, b.capability + gart::AGP_CONTROL, control | gart::AGP_CONTROL_CAL_DISABLE);
    }
    Write(b, b.capability + gart::AGP_COMMAND, command);
}

// Puts the bridge back as it was: the table is about to be freed.
void RestoreBridge(const AgpBridge& b) {
    // Control goes first, so the enable bits added at start-up are withdrawn before the table base
    // changes under them.
    Write(b, gart::BRIDGE_GART_CONTROL, b.savedControl);
    Write(b, gart::BRIDGE_TABLE_BASE, b.savedTableBase);
    CacheSync(CACHE_SYNC_DISCARD);
}

// The null checks let this clean up a half-built state, such as a table without a ring. Call
// RestoreBridge first, or the bridge would still point at freed memory.
void FreeAll(AgpBridge& b) {
    if (b.ringAddress) FreePhysMem(b.ringAddress);
    if (b.tableAddress) FreePhysMem(b.tableAddress);
    b.ringAddress = nullptr;
    b.tableAddress = nullptr;
}

}  // namespace

// Returns 1 on success and 0 on failure. The manager's ring addresses are set only at the very
// end, but ringSize and gartTableSize are set even when this fails.
DWORD agpInitGart(CmdManager* m) {
    m->ringSize = gart::RING_BYTES;
    m->gartTableSize = gart::RING_TABLE_BYTES;
    AgpBridge& b = m->agp;
    b = AgpBridge{};
    if (!FindHostBridge(&b)) return 0;

    b.apertureSize = ApertureBytes(Read(b, gart::BRIDGE_APERTURE_SIZE) & gart::APERTURE_CODE_MASK);
    // The ring must fit the aperture (a 4 MB aperture, or an unknown code, cannot hold it).
    if (b.apertureSize < m->ringSize) return 0;

    ULONG tablePhysical = 0;
    // One 4-byte entry for each 4 KB of aperture: 64 MB needs a 64 KB table.
    const DWORD tableBytes = b.apertureSize / 1024;
    b.tableAddress =
        static_cast<DWORD*>(AllocPhysMem(tableBytes, PAGE_READWRITE | PAGE_NOCACHE, 0, 0, &tablePhysical));
    if (!b.tableAddress) {
        RETAILMSG(1, (u"The AGP Gart buffer allocation failed!\r\n"));
        return 0;
    }
    // Must come before the bridge gets the table, or it could translate through leftover memory
    // contents.
    std::memset(b.tableAddress, 0, tableBytes);
    b.tablePhysical = tablePhysical;

    CacheSync(CACHE_SYNC_DISCARD);
    // Both registers are saved before the first write; RestoreBridge depends on these values.
    b.savedControl = Read(b, gart::BRIDGE_GART_CONTROL);
    b.savedTableBase = Read(b, gart::BRIDGE_TABLE_BASE);
    // The low four bits of a memory base register are flags and not part of the address.
    b.apertureBase = Read(b, gart::BRIDGE_APERTURE_BASE) & ~15u;
    Write(b, gart::BRIDGE_TABLE_BASE, tablePhysical & ~0xFFFu);
    Write(b, gart::BRIDGE_GART_CONTROL, b.savedControl | gart::GART_ENABLE_BITS);
    CacheSync(CACHE_SYNC_DISCARD);

    EnableAgp(b);
    CacheSync(CACHE_SYNC_DISCARD);

    ULONG ringPhysical = 0;
    b.ringAddress =
        static_cast<BYTE*>(AllocPhysMem(m->ringSize, PAGE_READWRITE | PAGE_NOCACHE, 0, 0, &ringPhysical));
    if (!b.ringAddress) {
        RETAILMSG(1, (u"The AGP command buffer allocation failed!\r\n"));
        RestoreBridge(b);
        FreeAll(b);
        return 0;
    }
    std::memset(b.ringAddress, 0, m->ringSize);
    b.ringPhysical = ringPhysical;

    // Entry i maps page i of the aperture to page i of the ring, so the ring starts at the
    // aperture base. Entries past the ring stay zero.
    for (DWORD i = 0; i < m->ringSize / gart::PAGE; ++i) b.tableAddress[i] = ringPhysical + gart::PAGE * i;
    CacheSync(CACHE_SYNC_DISCARD);
    const DWORD control = Read(b, gart::BRIDGE_GART_CONTROL);
    // The GART was enabled while the table was still zero. Clearing the flush bit and writing the
    // old value back comes after the fill, so that the bridge picks up the new entries.
    Write(b, gart::BRIDGE_GART_CONTROL, control & ~gart::GART_FLUSH_BIT);
    Write(b, gart::BRIDGE_GART_CONTROL, control);

    // The CPU writes the ring through the aperture, as the engine reads it.
    PUCHAR aperture = ReserveWindow(m->ringSize);
    if (!aperture || !MapPhysical(aperture, b.apertureBase, m->ringSize)) {
        // aperture is null here when the reservation itself failed, and a reserved but unmapped
        // window otherwise.
        ReleaseWindow(aperture);
        RestoreBridge(b);
        FreeAll(b);
        return 0;
    }
    // The physical address is passed in units of 256 bytes: 0xE0000000 becomes 0x00E00000.
    SetWriteCombining(aperture, b.apertureBase >> 8, m->ringSize, WRITE_COMBINING);
    m->ringPhysical = ringPhysical;
    m->ringEngineBase = b.apertureBase;
    // This is the window onto the aperture; the allocation behind it stays in b.ringAddress, which
    // is the pointer FreeAll needs.
    m->ringAddress = aperture;
    return 1;
}

// For use after agpInitGart returned 1, since RestoreBridge writes back the values saved there.
// The CPU's window goes first, then the bridge's use of the table, and the memory last.
void agpReleaseGart(CmdManager* m) {
    ReleaseWindow(m->ringAddress);
    m->ringAddress = nullptr;
    RestoreBridge(m->agp);
    FreeAll(m->agp);
}
