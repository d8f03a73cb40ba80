// The display-mode escape's enter and leave phases. Only device object 0
// serves it; the dispatcher answers for the others.
#include <cstring>
#include <new>
#include <utility>

#include "driver/2d/cursor_plane.h"
#include "driver/2d/rotation_aids.h"
#include "driver/core/debug_zones.h"
#include "driver/core/device_objects.h"
#include "driver/core/display_mode.h"
#include "driver/core/driver_config.h"
#include "driver/core/escape_services.h"
#include "driver/core/hw_globals.h"
#include "driver/core/register_access.h"
#include "driver/core/regs/cursor_regs.h"
#include "driver/core/regs/vga_ports.h"
#include "driver/core/rotation_refresh.h"
#include "driver/core/tamber.h"
#include "driver/display/display_engine.h"
#include "driver/display/mode_table.h"
#include "driver/display/output_manager.h"
#include "driver/display/output_settings.h"
#include "driver/display/vga_defaults.h"
#include "platform/ddk.h"
#include "platform/gpe/gpe_surf.h"
#include "platform/module.h"
#include "platform/registry.h"

namespace {

constexpr DWORD TWO_DEVICE_OBJECTS = 4;  // PipeMode
constexpr WORD SR33 = vga::SR(0x33);
constexpr UCHAR SR33_BIT7 = 0x80;
// The library name: 40 wide characters with the terminator.
constexpr DWORD PAINTER_NAME_CHARS = 40;

// Allocated zeroed at the first call, kept for the driver's life.
DisplayModeSaveBlock* SaveBlock;

// The control register of each pointer plane record, in record order.
constexpr DWORD PLANE_CONTROL[CURSOR_PLANE_COUNT] = {cursor::CURSOR_CONTROL, cursor::ICON1_CONTROL,
                                                     cursor::ICON2_CONTROL};

DWORD ReadMmio(DWORD offset) { return READ_REGISTER_ULONG(reinterpret_cast<PULONG>(MmioBase + offset)); }
void WriteMmio(DWORD offset, DWORD value) { WRITE_REGISTER_ULONG(reinterpret_cast<PULONG>(MmioBase + offset), value); }

// Switches off the enabled planes that are on; returns them, one bit each.
DWORD SwitchPlanesOff() {
    DWORD wereOn = 0;
    for (DWORD i = 0; i < CURSOR_PLANE_COUNT; ++i) {
        if (!CursorPlanes[i] || !CursorPlanes[i]->enabled) continue;
        const DWORD control = ReadMmio(PLANE_CONTROL[i]);
        if (control & cursor::CURSOR_ENABLE) wereOn |= 1u << i;
        WriteMmio(PLANE_CONTROL[i], control & ~cursor::CURSOR_ENABLE);
    }
    return wereOn;
}

// Only the planes that were on: an enabled record whose plane was off (no
// pointer shape yet, a hidden pointer) would otherwise show a stale image.
void SwitchPlanesOn(DWORD wereOn) {
    for (DWORD i = 0; i < CURSOR_PLANE_COUNT; ++i) {
        if (!CursorPlanes[i] || !CursorPlanes[i]->enabled || !(wereOn & (1u << i))) continue;
        WriteMmio(PLANE_CONTROL[i], ReadMmio(PLANE_CONTROL[i]) | cursor::CURSOR_ENABLE);
    }
}

bool TwoDeviceObjects() { return PipeMode == TWO_DEVICE_OBJECTS && DeviceObjects[1]; }

void UseModeRow(DWORD row) {
    DisplayModeNum = row;
    const ModeTimingRow& mode = ModeTimingTable[row];
    ModeTimingId = mode.code;
    ModeWidth = mode.width;
    ModeHeight = mode.height;
    ModeRefresh = mode.refresh;
    ModeBpp = mode.bpp;
}

EGPEFormat FormatOfDepth(DWORD bpp) {
    switch (bpp) {
        case 8: return gpe8Bpp;
        case 16: return gpe16Bpp;
        case 32: return gpe32Bpp;
        default: return gpeUndefined;
    }
}

void ClearSurface(GPESurf* surface) {
    std::memset(surface->Buffer(), 0, static_cast<size_t>(surface->Stride()) * surface->Height());
}

// The painting library named by ShowImgDLL, or the checkerboard when there
// is none, it does not load, has no PaintPseudo or reports a failure.
void PaintTemporaryPrimary(GPESurf* surface, DWORD bpp, DWORD paintArgument) {
    WCHAR name[PAINTER_NAME_CHARS] = {};
    bool named = false;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, DriverRegistryKey, 0, 0, &key) == ERROR_SUCCESS) {
        DWORD type = 0;
        DWORD size = sizeof name;
        named = RegQueryValueExW(key, u"ShowImgDLL", nullptr, &type, reinterpret_cast<BYTE*>(name), &size) ==
                    ERROR_SUCCESS &&
                type == REG_SZ;
        RegCloseKey(key);
    }
    // A value that filled the buffer has no terminator of its own.
    name[PAINTER_NAME_CHARS - 1] = 0;

    if (named) {
        // The library stays loaded for the driver's life.
        if (HMODULE library = LoadLibraryW(name)) {
            if (auto paint = reinterpret_cast<PaintPseudoFunction>(GetProcAddressW(library, u"PaintPseudo"))) {
                if (paint(surface->Buffer(), surface->Stride(), surface->Width(), surface->Height(),
                          static_cast<int>(bpp), static_cast<int>(paintArgument)))
                    return;
                RETAILMSG(1, (u"SetDisplayMode: PaintPseudo function failed\r\n"));
            }
        }
    }
    PaintCheckerboard(surface->Buffer(), surface->Stride(), static_cast<DWORD>(surface->Width()),
                      static_cast<DWORD>(surface->Height()), bpp);
}

bool HardwareRotated(const Tamber* device, const GPESurf* surface) {
    return device->HardwareRotation && device->Rotation && surface->InVideoMemory();
}

int Refuse() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
}

int Enter(Tamber* device, DisplayModeRequest* request) {
    // The row and depth are checked before anything changes: a row past the
    // table would be read from beyond it.
    const EGPEFormat format = FormatOfDepth(request->bpp);
    if (request->modeIndex >= MODE_TIMING_ROWS || format == gpeUndefined) return Refuse();
    if (!SaveBlock) SaveBlock = new (std::nothrow) DisplayModeSaveBlock{};
    if (!SaveBlock) return -1;
    DisplayModeSaveBlock& block = *SaveBlock;
    // A second enter would overwrite what the first saved and lose its surfaces.
    if (block.temporaryPrimary) return Refuse();

    block.outputs = ReadDriverDword(u"DisplayDevice", 0);
    block.mode = DisplayModeNum;
    if (request->bpp == 8) {
        block.sr33 = ReadReg(SR33);
        SaveDacPalette(block.palette);
        block.paletteSaved = 1;
    }

    if (VirtualScreen & 1)
        request->width *= 2;
    else if (VirtualScreen)
        request->height *= 2;
    const DWORD unrotatedWidth = request->width;
    const DWORD unrotatedHeight = request->height;
    DWORD width = unrotatedWidth;
    DWORD height = unrotatedHeight;
    if (device->Rotation & 1) std::swap(width, height);

    GPESurf* primary = nullptr;
    const SCODE allocated = device->AllocSurface(&primary, static_cast<int>(width), static_cast<int>(height), format,
                                                 GPE_REQUIRE_VIDEO_MEMORY);
    if (allocated < 0) {
        block = {};
        return allocated;
    }
    block.temporaryPrimary = primary;
    ClearSurface(primary);
    if (HardwareRotated(device, primary)) AllocDirectHW(device, primary, width, height);
    PaintTemporaryPrimary(primary, request->bpp, request->paintArgument);

    if (device->Rotation && !device->HardwareRotation) {
        GPESurf* turned = nullptr;
        const SCODE turnedAllocated = device->AllocSurface(&turned, static_cast<int>(unrotatedWidth),
                                                           static_cast<int>(unrotatedHeight), format,
                                                           GPE_REQUIRE_VIDEO_MEMORY);
        if (turnedAllocated < 0) {
            // Nothing the display shows has changed yet: give the primary back.
            delete primary;
            block = {};
            return turnedAllocated;
        }
        ClearSurface(turned);
        block.temporaryRotationSurface = turned;
        block.rotationSource = RotationSourceOffset;
        RotationSourceOffset = primary->OffsetInVideoMemory();
        block.rotationSurface = device->RotationSurface;
        device->RotationSurface = turned;
    }

    const DWORD offset = primary->OffsetInVideoMemory();
    const DWORD objects = TwoDeviceObjects() ? 2 : 1;
    for (DWORD i = 0; i < objects; ++i) {
        block.primaries[i] = DeviceObjects[i]->PrimarySurface();
        block.primaryOffsets[i] = DeviceObjects[i]->PrimaryOffset;
        SetPrimarySurface(DeviceObjects[i], primary);
        DeviceObjects[i]->PrimaryOffset = offset;
    }
    for (DWORD i = 0; i < 2; ++i) {
        block.pipeOffsets[i] = DesktopStartOffsets[i];
        DesktopStartOffsets[i] = offset;
    }
    if (SavedPointer) {
        block.cursorMask = SavedPointer->mask;
        SavedPointer->mask = nullptr;
    }
    block.planesOn = SwitchPlanesOff();

    UseModeRow(request->modeIndex);
    RedetectOutputs();
    SetActiveOutputDevices(block.outputs);
    ApplyTVSettings();

    if (block.paletteSaved) {
        WriteRegMask(SR33, 0, SR33_BIT7);
        LoadDacPalette(StandardVgaPalette, DAC_FIRST_PALETTE);
        LoadDacPalette(DefaultPalette, DAC_SECOND_PALETTE);
    }
    return 1;
}

int Leave(Tamber* device) {
    // Without an enter there is nothing to put back.
    if (!SaveBlock || !SaveBlock->temporaryPrimary) return 1;
    DisplayModeSaveBlock& block = *SaveBlock;

    const DWORD objects = TwoDeviceObjects() ? 2 : 1;
    for (DWORD i = 0; i < objects; ++i) {
        SetPrimarySurface(DeviceObjects[i], block.primaries[i]);
        DeviceObjects[i]->PrimaryOffset = block.primaryOffsets[i];
    }
    if (block.temporaryRotationSurface) {
        device->RotationSurface = block.rotationSurface;
        RotationSourceOffset = block.rotationSource;
    }
    if (SavedPointer) SavedPointer->mask = block.cursorMask;
    for (DWORD i = 0; i < 2; ++i) DesktopStartOffsets[i] = block.pipeOffsets[i];
    UseModeRow(block.mode);
    RedetectOutputs();
    if (block.paletteSaved) {
        WriteReg(SR33, block.sr33);
        LoadDacPalette(block.palette, DAC_FIRST_PALETTE);
    }
    SetActiveOutputDevices(block.outputs);
    ApplyTVSettings();
    SwitchPlanesOn(block.planesOn);

    if (HardwareRotated(device, block.temporaryPrimary)) FreeDirectHW(device, block.temporaryPrimary, 0);
    delete block.temporaryPrimary;
    delete block.temporaryRotationSurface;
    block = {};
    return 1;
}

}  // namespace

void SetPrimarySurface(Tamber* device, GPESurf* surface) { device->SetPrimarySurface(surface); }

int SetDisplayMode(ULONG cjIn, PVOID request) {
    if (!request || cjIn < sizeof(DisplayModeRequest)) return Refuse();
    Tamber* device = FirstDevice;
    if (!device) return -1;
    auto* record = static_cast<DisplayModeRequest*>(request);
    return record->phase ? Enter(device, record) : Leave(device);
}
