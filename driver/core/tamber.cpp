#include "driver/core/tamber.h"

#include <cstring>
#include <new>

#include "driver/2d/pattern_pool.h"
#include "driver/3dutils/blitter3d.h"
#include "driver/agp/cm.h"
#include "driver/core/chip_table.h"
#include "driver/core/debug_zones.h"
#include "driver/core/device_objects.h"
#include "driver/core/driver_config.h"
#include "driver/core/engine_queue.h"
#include "driver/core/ext_registers.h"
#include "driver/core/hw_globals.h"
#include "driver/core/memory_setup.h"
#include "driver/core/pci_config.h"
#include "driver/core/register_access.h"
#include "driver/core/rotation.h"
#include "driver/core/startup_records.h"
#include "driver/display/display_engine.h"
#include "driver/display/mode_table.h"
#include "driver/display/output_manager.h"
#include "driver/dxva/dxva_engine.h"

namespace {

constexpr DWORD TV_ENCODER_BYTES = 0x300000;
constexpr DWORD DECODE_FIRMWARE_BYTES = 0x80000;
constexpr DWORD REGISTER_WINDOW_BAR = 0x14;
constexpr DWORD DECODE_WINDOW_BAR = 0x10;

// The frame-buffer reservation; given back by the destructor of the object
// on pipe 0.
PUCHAR FrameBufferReservation;

DWORD ReadDisplayConfig(DWORD offset) {
    return ReadPciConfig(GraphicsPciLocation.bus, GraphicsPciLocation.device, GraphicsPciLocation.function,
                         offset);
}

// Reserves and maps one 8 MB register window from a BAR; null when either fails.
PUCHAR MapRegisterWindow(DWORD bar, DWORD* physical) {
    *physical = BarAddress(ReadDisplayConfig(bar));
    PUCHAR window = ReserveWindow(REGISTER_WINDOW_BYTES);
    if (!window) return nullptr;
    if (!MapPhysical(window, *physical, REGISTER_WINDOW_BYTES)) {
        ReleaseWindow(window);
        return nullptr;
    }
    return window;
}

// Gives back the register windows of a start-up that failed after mapping
// them, so that a later attempt starts from nothing.
void ReleaseRegisterWindows() {
    ReleaseWindow(MmioBase);
    ReleaseWindow(DecodeMmioBase);
    DecodeMmioBase = nullptr;
    SetMmioBase(nullptr);
}

// One line of what the start-up found, for whoever brings a board up.
void ReportStartup() {
    const WCHAR* name = u"unknown chip";
    for (const ChipTableRow& row : ChipTable)
        if (row.id == ChipId) name = row.name;
    DEBUGMSG(ZONE_INIT, (u"Tamber: %s (0x%04x) rev 0x%02x at %u:%u.%u, registers at 0x%08x, frame buffer at "
                         u"0x%08x, %u KB video memory, %u KB usable, mode %u (%ux%u %u bpp %u Hz)\r\n",
                         name, ChipId, ChipRevision, GraphicsPciLocation.bus, GraphicsPciLocation.device,
                         GraphicsPciLocation.function, MmioPhysical, FrameBufferPhys, VideoMemorySize >> 10,
                         UsableVideoMemory >> 10, DisplayModeNum, ModeWidth, ModeHeight, ModeBpp, ModeRefresh));
}

}  // namespace

Tamber::Tamber() {
    DEBUGMSG(ZONE_INIT, (u"Tamber::Tamber\r\n"));
    DeviceIndex = NextDeviceIndex;
    if (DeviceIndex != 1) {
        if (!StartHardware()) return;
    } else if (!MmioBase) {
        return;  // object 0 never brought the hardware up: nothing to share
    }
    m_frameBufferPhysical = FrameBufferPhys + m_frameBufferOffset;
    m_frameBufferVirtual = FrameBufferBase;
    m_usableVideoMemory = UsableVideoMemory;
    m_registerWindow = MmioBase;
    InitExtRegisters(this);
    SetupRotation(this);
    m_hardwareReady = true;
}

Tamber::~Tamber() {
    // The pool's surfaces live in this device's video heap.
    if (DeviceIndex == 0) FreePatternPool();
    if (DeviceIndex == 0 && FrameBufferReservation) {
        ReleaseWindow(FrameBufferReservation);
        FrameBufferReservation = nullptr;
        FrameBufferBase = nullptr;
    }
}

void Tamber::ShowSurface(DDGPESurf* /*pSurf*/, BOOL /*bWaitForVBlank*/) {}

// Everything only device object 0 does, in the order the chip expects it.
bool Tamber::StartHardware() {
    FindGraphicsDevice();
    // Without the display function every BAR read below would come from 00:00.0.
    if (ChipId == 0) {
        RETAILMSG(1, (u"Tamber: no display function found\r\n"));
        return false;
    }
    if (!MapRegisterWindows()) return false;

    ReadDriverRegistry();
    InitSR2C();
    InitOutputDevices();
    DetectOutputDevices(ALL_OUTPUTS);
    ChooseStartMode();
    CreateStartupRecords();

    if (!MapFrameBuffer()) {
        ReleaseRegisterWindows();
        return false;
    }
    ReserveTopOfVideoMemory();
    ReportStartup();
    return true;
}

bool Tamber::MapRegisterWindows() {
    PUCHAR window = MapRegisterWindow(REGISTER_WINDOW_BAR, &MmioPhysical);
    if (!window) {
        RETAILMSG(1, (u"Tamber: cannot map the register window at 0x%08x\r\n", MmioPhysical));
        return false;
    }
    const ChipProfile* chip = CurrentChipProfile();
    if (chip && chip->decodeWindow) {
        DecodeMmioBase = MapRegisterWindow(DECODE_WINDOW_BAR, &DecodeMmioPhysical);
        if (!DecodeMmioBase) {
            RETAILMSG(1, (u"Tamber: cannot map the decode window at 0x%08x\r\n", DecodeMmioPhysical));
            ReleaseWindow(window);
            return false;
        }
    }
    SetMmioBase(window);
    return true;
}

void Tamber::ChooseStartMode() {
    if (SetModeByEDID == 2) {
        if (AnyMonitorHasPreferredTiming(ALL_OUTPUTS)) {
            DisplayModeNum = SelectModeByEDID();
        } else {
            SetModeByEDID = 1;
            DisplayModeNum = FindCommonEdidMode(MonitorModeList);
        }
    } else if (SetModeByEDID != 0) {
        DisplayModeNum = FindCommonEdidMode(MonitorModeList);
    }
    if (DisplayModeNum >= MODE_TIMING_ROWS) DisplayModeNum = 0;

    const ModeTimingRow& row = ModeTimingTable[DisplayModeNum];
    ModeTimingId = row.code;
    ModeWidth = row.width;
    ModeHeight = row.height;
    ModeRefresh = row.refresh;
    ModeBpp = row.bpp;
}

bool Tamber::MapFrameBuffer() {
    const ChipProfile* chip = CurrentChipProfile();
    FrameBufferPhys = BarAddress(ReadDisplayConfig(chip ? chip->frameBufferBar : 0x10));
    VideoMemorySize = ProbeVideoMemorySize();
    UsableVideoMemory = VideoMemorySize;

    FrameBufferReservation = ReserveWindow(VideoMemorySize);
    if (!FrameBufferReservation) return false;
    // Clearing an unmapped reservation would fault: a frame buffer that does
    // not map fails the device instead.
    if (!MapPhysical(FrameBufferReservation, FrameBufferPhys, VideoMemorySize)) {
        RETAILMSG(1, (u"Tamber: cannot map %u bytes of frame buffer at 0x%08x\r\n", VideoMemorySize,
                      FrameBufferPhys));
        ReleaseWindow(FrameBufferReservation);
        FrameBufferReservation = nullptr;
        return false;
    }
    FrameBufferBase = FrameBufferReservation;
    if (!(ChipId == CHIP_RK70 && Dorva_WC_Disable))
        SetWriteCombining(FrameBufferBase, FrameBufferPhys >> 8, VideoMemorySize, WRITE_COMBINING);
    std::memset(FrameBufferBase, 0, VideoMemorySize);
    return true;
}

// The engines' memory comes off the top of video memory; what is left below,
// from offset 0, becomes the video heap at the first mode set.
void Tamber::ReserveTopOfVideoMemory() {
    // Without the object the driver simply has no 3D blitter, as on RK30 and RK40.
    Blitter3DInstance = new (std::nothrow) Blitter3D();
    if (Blitter3DInstance) Init3DBlitter(Blitter3DInstance);

    InitEngineQueue(this);
    if (ChipCaps & 0x1) {
        UsableVideoMemory -= TV_ENCODER_BYTES;
        TvEncoderBufferOffset = UsableVideoMemory;
    }
    CmdManagerInstance = cmCreateManager();
    if (ChipId == CHIP_RK80) {
        UsableVideoMemory -= DECODE_FIRMWARE_BYTES;
        DecodeFirmwareOffset = UsableVideoMemory;
        dxvaInitEngineRK80();
    }
}
