// The output switch: from a requested DeviceMask, every output off, the pipes
// assigned, the active outputs programmed for the current mode, the start
// addresses written and the outputs on, in the fixed order the chip needs.
#include <initializer_list>

#include "driver/2d/cursor_ops.h"
#include "driver/2d/cursor_plane.h"
#include "driver/core/clock_skew.h"
#include "driver/core/device_objects.h"
#include "driver/core/driver_config.h"
#include "driver/core/register_access.h"
#include "driver/core/regs/vga_ports.h"
#include "driver/core/shrink.h"
#include "driver/core/tamber.h"
#include "driver/display/crt.h"
#include "driver/display/crtc_timing.h"
#include "driver/display/display_engine.h"
#include "driver/display/display_lock.h"
#include "driver/display/mode_table.h"
#include "driver/display/output_kinds.h"
#include "driver/display/output_manager.h"
#include "driver/display/output_settings.h"
#include "driver/display/tv.h"
#include "driver/display/vga_defaults.h"
#include "platform/gpe/gpe_surf.h"

namespace {

// Shrink output stopped everywhere: the pointer planes no longer scale it.
void StopShrink() {
    PrepareShrinkDevices(ALL_OUTPUTS);
    for (CursorPlane* plane : CursorPlanes)
        if (plane) plane->shapeScaled = 0;
}

// Under software rotation both pipes scan the rotation surface of device
// object 0, except a pipe whose shrink refresh shows its own surface.
void ShowRotationSurface() {
    const Tamber* device = FirstDevice;
    if (!device || device->Rotation == 0 || device->HardwareRotation || !device->RotationSurface) return;
    DWORD iga1 = device->RotationSurface->OffsetInVideoMemory();
    DWORD iga2 = iga1;
    if (VirtualScreen) AdjustVirtualScreenOffset(&iga1, &iga2);
    const bool iga1Shrinks = UseShrink && ShrinkRecords[0] && ShrinkRecords[0]->Pipe == 1;
    const bool iga2Shrinks = UseShrink && ShrinkRecords[1] && ShrinkRecords[1]->Pipe == 2;
    if (!iga1Shrinks) SetIGAStartAddress(iga1, 1);
    if (!iga2Shrinks) SetIGAStartAddress(iga2, 2);
}

// The skew of device object 0 as the hardware has it, patched from the
// registry for this mode when a patch is stored; an absent device stays marked.
void ApplyClockSkew() {
    Tamber* device = FirstDevice;
    if (!device) return;
    ReadSkewSettings(&device->m_defaultSkew);
    if (ReadSkewPatchRegistry(&device->m_appliedSkew)) ApplySkewSettings(&device->m_appliedSkew);
    else device->m_appliedSkew = device->m_defaultSkew;
    for (DWORD word : {SKEW_TE10, SKEW_LT10_1, SKEW_LT10_2})
        if (device->m_defaultSkew.value[word] == SKEW_ABSENT) device->m_appliedSkew.value[word] = SKEW_ABSENT;
}

// An embedded TV shows what a CRT on IGA1 shows already, and a TE10's TV what
// its own DAC shows: such a TV is neither programmed nor enabled.
bool TvIsRedundant(DWORD tv) {
    const TvDeviceInfo& record = TvDevices[tv];
    if (record.kind == TV_KIND_EMBEDDED) return (ActiveDevices & CRT_BIT) != 0;
    if (record.kind != TV_KIND_TE10) return false;
    for (DWORD c = 0; c < CrtDeviceCount; ++c) {
        const CrtDeviceInfo& crt = CrtDevices[c];
        if ((ActiveDevices & InstanceBit(CRT_BIT, c)) && crt.kind == CRT_KIND_TE10_DAC &&
            crt.linkedRecord == static_cast<INT>(tv))
            return true;
    }
    return false;
}

void ProgramKind(const OutputOperations& kind, DWORD mask) {
    for (DWORD i = 0; i < kind.count() && i < MAX_OUTPUT_INSTANCES; ++i) {
        const DWORD bit = InstanceBit(kind.kindBit, i);
        if (mask & bit) kind.programMode(bit);
    }
}

// The misc output's sync polarities from the current mode row.
void SetSyncPolarity() {
    const ModeTimingRow& row = ModeTimingTable[DisplayModeNum < MODE_TIMING_ROWS ? DisplayModeNum : 0];
    UnlockCRTC();
    const BYTE misc = ReadPortByte(vga::MISC_OUTPUT_READ);
    WritePortByte(vga::MISC_OUTPUT_WRITE, static_cast<BYTE>((misc & 0x3F) | (row.polarity & 0xC0)));
    LockCRTC();
}

}  // namespace

void SetOutputModes(DWORD mask) {
    DisplayEngineLock lock;
    LoadStandardVGARegisters();
    SetSyncPolarity();
    ProgramKind(CrtOperations, mask);
    ProgramKind(DviOperations, mask);
    ProgramKind(HdmiOperations, mask);
    ProgramKind(LcdOperations, mask);
    for (DWORD i = 0; i < TvDeviceCount && i < MAX_OUTPUT_INSTANCES; ++i) {
        const DWORD bit = InstanceBit(TV_BIT, i);
        if (!(mask & bit)) continue;
        if (TvIsRedundant(i)) {
            ActiveDevices &= ~bit;
            mask &= ~bit;
            continue;
        }
        SetTvMode(bit);
    }
    ProgramKind(DpOperations, mask);
}

void SetActiveOutputDevices(DWORD request) {
    DisplayEngineLock lock;
    ActiveDevices = request & SupportedDevices & ConnectedDevices;
    if (ActiveDevices == 0) ActiveDevices = CRT_BIT;
    if (UseShrink && ShrinkDevices) StopShrink();
    AssignOutputPipes();
    if (MotherBoardType) MotherBoardTypeHook();
    PowerOffOutputDevices(ALL_OUTPUTS);
    SelectPrimaryPipe();
    AllocCursorSurfaces();
    AssignCursorIGA();
    SetOutputModes(ActiveDevices);

    DWORD iga1 = 0;
    DWORD iga2 = 0;
    GetIGAStartOffsets(&iga1, &iga2);
    SetIGAStartAddress(iga1, 1);
    SetIGAStartAddress(iga2, 2);
    ShowRotationSurface();

    PowerOnOutputDevices(ActiveDevices);
    ApplyClockSkew();
}

void SwitchActiveDevices(DWORD request) {
    DisplayEngineLock lock;
    SetActiveOutputDevices(request);
    if (!SwCursorInUse) {
        Tamber* owner = CursorPlaneOwner();
        SetPointerShape(owner);
        RestorePointerPosition(owner);
    }
    ApplyTVSettings();
    SaveDriverDword(u"DisplayDevice", &ActiveDevices);
}

void PrepareShrinkDevices(DWORD mask) {
    DisplayEngineLock lock;
    for (const OutputOperations* kind :
         {&LcdOperations, &DviOperations, &HdmiOperations, &TvOperations, &DpOperations}) {
        for (DWORD i = 0; i < kind->count() && i < MAX_OUTPUT_INSTANCES; ++i) {
            const DWORD bit = InstanceBit(kind->kindBit, i);
            if ((mask & bit) && (ShrinkDevices & bit)) DisableShrink(bit);
        }
    }
}

void MotherBoardTypeHook() {}
