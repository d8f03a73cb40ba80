// Tamber's power handler: the device's own share, then the display engine's
// and the overlay's.
#include "driver/core/mode_set.h"

#include "driver/2d/cursor_colors.h"
#include "driver/2d/cursor_ops.h"
#include "driver/2d/cursor_plane.h"
#include "driver/core/hw_globals.h"
#include "driver/core/regs/cursor_regs.h"
#include "driver/core/tamber.h"
#include "driver/display/display_engine.h"
#include "driver/display/display_lock.h"
#include "driver/overlay/overlay_power.h"
#include "platform/ddk.h"
#include "platform/debug.h"
#include "platform/gpe/gpe_surf.h"

namespace {

enum : DWORD { HARDWARE_CURSOR = 0, ICON_1 = 1, ICON_2 = 2 };
enum : DWORD { PIPE_IGA1 = 1, PIPE_IGA2 = 2 };

DWORD ReadMmio(DWORD offset) {
    return READ_REGISTER_ULONG(reinterpret_cast<PULONG>(MmioBase + offset));
}

void WriteMmio(DWORD offset, DWORD value) {
    WRITE_REGISTER_ULONG(reinterpret_cast<PULONG>(MmioBase + offset), value);
}

const CursorPlane* EnabledPlane(DWORD plane) {
    const CursorPlane* record = CursorPlanes[plane];
    return record && record->enabled ? record : nullptr;
}

// An icon's control word follows the hardware cursor's pipe; none is written
// while the cursor has no pipe.
void WriteIconControl(DWORD offset, DWORD cursorPipe) {
    if (cursorPipe == PIPE_IGA1) WriteMmio(offset, cursor::ICON_ON_IGA1);
    if (cursorPipe == PIPE_IGA2) WriteMmio(offset, cursor::ICON_ON_IGA2);
}

void RestoreCursorPlanes(Tamber* device) {
    const DWORD imageOffset = device->SavedCursorPosition[0];
    const DWORD position = device->SavedCursorPosition[1];
    const DWORD cursorPipe = CursorPlanes[HARDWARE_CURSOR] ? CursorPlanes[HARDWARE_CURSOR]->pipe : 0;

    if (const CursorPlane* plane = EnabledPlane(HARDWARE_CURSOR)) {
        WriteMmio(cursor::CURSOR_IMAGE_OFFSET, imageOffset);
        WriteMmio(cursor::CURSOR_POSITION, position);
        SetCursorColors(device, 0, 0x3FFFFFFF);
        // Without an image the plane has nothing to show; its control stays off.
        if (plane->surface) {
            DWORD control = (plane->surface->OffsetInVideoMemory() + cursor::CURSOR_IMAGE_ALIGNMENT - 1) &
                            ~(cursor::CURSOR_IMAGE_ALIGNMENT - 1);
            if (plane->pipe == PIPE_IGA1) control |= cursor::CURSOR_ENABLE;
            if (plane->pipe == PIPE_IGA2) control |= cursor::CURSOR_ENABLE | cursor::CURSOR_ON_IGA2;
            WriteMmio(cursor::CURSOR_CONTROL, control);
        }
    }
    if (EnabledPlane(ICON_1)) {
        WriteMmio(cursor::ICON1_IMAGE_OFFSET, imageOffset);
        WriteMmio(cursor::ICON1_POSITION, position);
        WriteMmio(cursor::ICON1_KEY_COLOR, cursor::ICON_KEY_COLOR);
        WriteMmio(cursor::ICON1_KEY_CONTROL, cursor::ICON_KEY_CONTROL);
        WriteIconControl(cursor::ICON1_CONTROL, cursorPipe);
    }
    if (EnabledPlane(ICON_2)) {
        WriteMmio(cursor::ICON2_IMAGE_OFFSET, imageOffset);
        WriteMmio(cursor::ICON2_POSITION, position);
        WriteMmio(cursor::ICON2_KEY_COLOR, cursor::ICON_KEY_COLOR);
        WriteMmio(cursor::ICON2_KEY_CONTROL, cursor::ICON_KEY_CONTROL);
        WriteIconControl(cursor::ICON2_CONTROL, cursorPipe);
    }
}

}  // namespace

void DevicePowerHandler(Tamber* device, BOOL off) {
    if (off) {
        device->SavedCursorPosition[0] = ReadMmio(cursor::CURSOR_IMAGE_OFFSET);
        device->SavedCursorPosition[1] = ReadMmio(cursor::CURSOR_POSITION);
        return;
    }
    RETAILMSG(1, (u"Tamber: PowerHanlder:%d,on\r\n", off));
    Setup2DEngineMode(device);
    RestoreCursorPlanes(device);
}

void Tamber::PowerHandler(BOOL bOff) {
    if (bOff)
        RETAILMSG(1, (u"Tamber: PowerHanlder:%d,off\r\n", bOff));
    else
        RETAILMSG(1, (u"Tamber: PowerHanlder:%d,on\r\n", bOff));
    DisplayEngineLock engineLock;
    DevicePowerHandler(this, bOff);
    PowerHandler_Display(this, bOff);
    PowerHandler_Overlay(this, bOff);
    // The icon planes were given the hardware cursor's words above, and the
    // outputs' power-on has chosen the planes again: a pointer the planes
    // carry is put back from its saved shape and position, as after an
    // output switch.
    if (!bOff && !SwCursorInUse && SavedPointer && SavedPointer->mask) {
        Tamber* owner = CursorPlaneOwner();
        ::SetPointerShape(owner);
        RestorePointerPosition(owner);
    }
}
