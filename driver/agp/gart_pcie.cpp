// The chip's own GART (RK60-RK80): its table sits at the top of usable video
// memory and maps the ring's pages, so the engine sees the ring at GART
// addresses 0 .. 8 MB.
#include "driver/agp/cm.h"
#include "driver/agp/command_chips.h"
#include "driver/agp/gart.h"
#include "driver/agp/regs/gart_regs.h"
#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/core/memory_setup.h"
#include "driver/core/register_access.h"
#include "driver/core/regs/vga_ports.h"
#include "platform/debug.h"
#include "platform/memory.h"

namespace {

constexpr DWORD RoundUpToPage(DWORD bytes) { return (bytes + gart::PAGE - 1) & ~(gart::PAGE - 1); }

}  // namespace

DWORD pcieInitGart(CmdManager* m) {
    m->ringSize = gart::RING_BYTES;
    m->gartTableSize = gart::RING_TABLE_BYTES;
    // The table plus one spare page, right below the top of usable memory.
    const DWORD usable = RoundUpToPage(UsableVideoMemory);
    const DWORD below = RoundUpToPage(m->gartTableSize) + gart::PAGE;
    if (usable < below) return 0;
    const DWORD offset = usable - below;

    ULONG physical = 0;
    auto* ring = static_cast<BYTE*>(AllocPhysMem(m->ringSize, PAGE_READWRITE | PAGE_NOCACHE, 0, 0, &physical));
    if (!ring) {
        RETAILMSG(1, (u"The AGP command buffer allocation failed!\r\n"));
        return 0;
    }
    if (!(CommandChip().writeCombiningSwitch && Dorva_WC_Disable))
        SetWriteCombining(ring, physical >> 8, m->ringSize, WRITE_COMBINING);
    RETAILMSG(1, (u"The AGP command buffer is allocated successfully: 0x%08x\r\n", m->ringSize));
    m->ringPhysical = physical;
    m->ringEngineBase = physical;
    m->ringAddress = ring;
    m->gartTableOffset = offset;
    m->gartTableAddress = FrameBufferBase + offset;
    UsableVideoMemory = offset;  // the heap made at the first mode set stays below the table

    WriteRegMask(vga::SR(gart::SR_CONTROL), 0, gart::CONTROL_ENABLE);
    WriteReg(vga::SR(gart::SR_TABLE_12_19), static_cast<UCHAR>(offset >> 12));
    WriteReg(vga::SR(gart::SR_TABLE_20_27), static_cast<UCHAR>(offset >> 20));
    WriteReg(vga::SR(gart::SR_CONTROL),
             static_cast<UCHAR>(ReadReg(vga::SR(gart::SR_CONTROL)) | ((offset >> 28) & gart::CONTROL_TABLE_28)));
    WriteRegMask(vga::SR(gart::SR_SIZE), gart::SizeCode(m->gartTableSize), gart::SIZE_CODE_MASK);

    // With several processors the engine's fetches must snoop their caches.
    const DWORD snoop = CommandChip().gartSnoops && QueryKernelValue() > 1 ? gart::ENTRY_SNOOP : 0;
    auto* table = reinterpret_cast<DWORD*>(m->gartTableAddress);
    for (DWORD i = 0; i < m->ringSize / gart::PAGE; ++i) table[i] = ((physical + gart::PAGE * i) >> 12) | snoop;

    UCHAR update;
    do {
        update = ReadReg(vga::SR(gart::SR_UPDATE));
    } while (update & gart::UPDATE_BUSY);
    WriteReg(vga::SR(gart::SR_UPDATE), update | gart::UPDATE_BUSY);
    WriteRegMask(vga::SR(gart::SR_CONTROL), gart::CONTROL_ENABLE, gart::CONTROL_ENABLE);
    return 1;
}

void pcieReleaseGart(CmdManager* m) {
    WriteRegMask(vga::SR(gart::SR_CONTROL), 0, gart::CONTROL_ENABLE);
    if (m->ringAddress) FreePhysMem(m->ringAddress);
    m->ringAddress = nullptr;
}
