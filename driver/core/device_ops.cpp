// Tamber's device queries and the palette: engine and display busy, vertical
// blank, the video-memory getters and the DAC's palette entries.
#include "driver/core/debug_zones.h"
#include "driver/core/hw_globals.h"
#include "driver/core/mode_set.h"
#include "driver/core/register_access.h"
#include "driver/core/regs/crtc_regs.h"
#include "driver/core/regs/mmio_regs.h"
#include "driver/core/regs/vga_ports.h"
#include "driver/core/tamber.h"
#include "driver/display/output_manager.h"
#include "platform/ddk.h"
#include "platform/threads.h"

namespace {

constexpr DWORD PALETTE_ENTRIES = 256;

// InVBlank's answer: the driver does not read the raster, it alternates.
int VBlankToggle;

bool PrimaryPipeBusy() {
    return READ_REGISTER_ULONG(reinterpret_cast<PULONG>(MmioBase + mmio::DISPLAY_STATUS)) &
           mmio::DISPLAY_STATUS_PRIMARY_BUSY;
}

// This pipe's busy bit sits in a CRTC register, the primary one's in a memory-mapped status
// register.
bool SecondaryPipeBusy() {
    return ReadReg(crtc::CR61) & crtc::CR61_BUSY;
}

void WriteDacPort(WORD port, BYTE value) {
    // The kernel macro takes a port as a pointer, so the number is widened to pointer size before
    // the cast.
    WRITE_PORT_UCHAR(reinterpret_cast<PUCHAR>(static_cast<ULONG_PTR>(port)), value);
}

}  // namespace

HANDLE CurrentThreadHandle() {
    return GetCurrentThread();
}

// Polls without sleeping and returns only once the engine's busy bits read zero. It waits for the
// engine, whereas IsBusy asks about the display pipes.
void Tamber::WaitForNotBusy() {
    DEBUGMSG(ZONE_INIT, (u"Tamber::WaitForNotBusy\r\n"));
    while (EngineBusyBits()) {
    }
}

int Tamber::IsBusy() {
    DEBUGMSG(ZONE_INIT, (u"Tamber::IsBusy\r\n"));
    // With two active devices either pipe being busy counts. Otherwise only one pipe is asked,
    // chosen by PrimaryOnIGA1.
    if (CountActiveDevices() == 2) return PrimaryPipeBusy() || SecondaryPipeBusy();
    return PrimaryOnIGA1 ? PrimaryPipeBusy() : SecondaryPipeBusy();
}

int Tamber::InVBlank() {
    DEBUGMSG(ZONE_INIT, (u"Tamber::InVBlank\r\n"));
    // The first call gives 1, the next 0, and so on. The toggle is shared by all device objects,
    // so a loop waiting for either answer ends after a few calls.
    VBlankToggle ^= 1;
    return VBlankToggle;
}

void Tamber::GetPhysicalVideoMemory(ULONG* pPhysicalMemoryBase, ULONG* pVideoMemorySize) {
    DEBUGMSG(ZONE_INIT, (u"Tamber::GetPhysicalVideoMemory\r\n"));
    // Either pointer may be null when the caller wants only the other value. The size is the
    // usable memory, the same figure GetVirtualVideoMemory reports.
    if (pPhysicalMemoryBase) *pPhysicalMemoryBase = m_frameBufferPhysical;
    if (pVideoMemorySize) *pVideoMemorySize = m_usableVideoMemory;
}

void Tamber::GetVirtualVideoMemory(ULONG_PTR* pVirtualMemoryBase, ULONG* pVideoMemorySize) {
    DEBUGMSG(ZONE_INIT, (u"Tamber::GetVirtualVideoMemory\r\n"));
    if (pVirtualMemoryBase) *pVirtualMemoryBase = reinterpret_cast<ULONG_PTR>(m_frameBufferVirtual);
    if (pVideoMemorySize) *pVideoMemorySize = m_usableVideoMemory;
}

SCODE Tamber::SetPalette(const PALETTEENTRY* pSrc, USHORT firstEntry, USHORT numEntries) {
    DEBUGMSG(ZONE_INIT, (u"Tamber::SetPalette\r\n"));
    // The sum is formed in 32 bits so it cannot wrap: first entry 250 with 6 entries gives 256 and
    // passes, with 7 it is refused before anything is written. Zero entries succeed and write
    // nothing.
    if (!pSrc || static_cast<DWORD>(firstEntry) + numEntries > PALETTE_ENTRIES) return E_INVALIDARG;
    // The DAC takes 6 bits per colour, red, green and blue in turn.
    for (DWORD i = 0; i < numEntries; ++i) {
        // The index is written anew for each entry, before its three colour bytes. The shift keeps
        // the top six bits, so 0xFF becomes 0x3F.
        WriteDacPort(vga::DAC_WRITE_INDEX, static_cast<BYTE>(firstEntry + i));
        WriteDacPort(vga::DAC_DATA, pSrc[i].peRed >> 2);
        WriteDacPort(vga::DAC_DATA, pSrc[i].peGreen >> 2);
        WriteDacPort(vga::DAC_DATA, pSrc[i].peBlue >> 2);
    }
    return S_OK;
}
