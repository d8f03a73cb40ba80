// The pointer's hardware planes: which of the hardware cursor and the two
// icon planes carry the pointer for the chip and the outputs in use, their
// surfaces and pipes, and their registers. When no plane fits, the pointer is
// drawn in software (software_cursor.cpp).
#include "driver/2d/cursor_planes.h"

#include <utility>

#include "driver/2d/cursor_colors.h"
#include "driver/2d/cursor_ops.h"
#include "driver/2d/cursor_plane.h"
#include "driver/2d/pointer_shape.h"
#include "driver/core/debug_zones.h"
#include "driver/core/device_objects.h"
#include "driver/core/driver_config.h"
#include "driver/core/escape_services.h"
#include "driver/core/hw_globals.h"
#include "driver/core/regs/cursor_regs.h"
#include "driver/core/shrink.h"
#include "driver/core/tamber.h"
#include "driver/display/output_manager.h"
#include "platform/ddk.h"
#include "platform/debug.h"
#include "platform/gpe/gpe_surf.h"

// Keeps the pointer on hardware planes by filling the records in CursorPlanes and turning them
// into register writes. AllocCursorSurfaces settles which records are enabled and have surfaces,
// AssignCursorIGA then derives each pipe from those flags, and ProgramCursorRegisters reads flag,
// surface and pipe together, so a full choice has to run in that order. Between full choices,
// SelectPlanesForDevice and SwitchCursorPipe change flags, pipes and scaling in the same records
// without allocating anything.
DWORD SwCursorInUse;
DWORD VideoWindowKeyMode;
DWORD CursorPipeForShape[2];

namespace {

constexpr DWORD TWO_DEVICE_OBJECTS = 4;  // PipeMode
constexpr DWORD CHIP_CAPS_ICON_PIPES = 0x100;
constexpr DWORD CAPS_ICONS = 0x2;         // the icon planes can carry the pointer
constexpr DWORD CAPS_ICON2_BESIDE = 0x1;  // icon 2 can carry it beside the cursor
constexpr DWORD CAPS_NEWER_ICONS = 0x2;   // CursorPlaneCaps value: icon 1 keyed through 0x120C
// This value and CAPS_NEWER_ICONS both contain bit 0x2, so either passes the CAPS_ICONS test.
// ProgramIcon1 compares the whole word to tell which key control register to write.
constexpr DWORD CAPS_OLDER_ICONS = 0x80000002;

// Bit n stands for plane index n, giving 1, 2 and 4; AllocCursorSurfaces relies on this when it
// tests 1u << plane.
constexpr DWORD SET_CURSOR = 1u << HW_CURSOR_PLANE;
constexpr DWORD SET_ICON1 = 1u << ICON_PLANE_1;
constexpr DWORD SET_ICON2 = 1u << ICON_PLANE_2;

DWORD ReadMmio(DWORD offset) {
    return READ_REGISTER_ULONG(reinterpret_cast<PULONG>(MmioBase + offset));
}

void WriteMmio(DWORD offset, DWORD value) {
    WRITE_REGISTER_ULONG(reinterpret_cast<PULONG>(MmioBase + offset), value);
}

// No range check: the index must be below CURSOR_PLANE_COUNT. The record may be null, so callers
// test it before use.
CursorPlane* Plane(DWORD plane) {
    return CursorPlanes[plane];
}

void SetEnabled(DWORD plane, DWORD enabled) {
    if (Plane(plane)) Plane(plane)->enabled = enabled;
}

// The planes that carry the pointer for the chip, the device objects and the
// outputs; 0 leaves it to the software cursor.
DWORD ChoosePlaneSet() {
    const bool iconPipes = (ChipCaps & CHIP_CAPS_ICON_PIPES) != 0;
    const bool icons = (CursorPlaneCaps & CAPS_ICONS) != 0;
    const bool icon2Beside = (CursorPlaneCaps & CAPS_ICON2_BESIDE) != 0;
    if (VideoWindowKeyMode) {
        // Keyed video windows keep the icon planes for themselves.
        if (PipeMode == TWO_DEVICE_OBJECTS) return iconPipes ? 0 : SET_CURSOR;
        if (IsSplitDual()) return 0;
        if (iconPipes) return PrimaryOnIGA1 ? 0 : SET_CURSOR;
        return SET_CURSOR;
    }
    // One movable plane is enough here, because SelectPlanesForDevice or SwitchCursorPipe moves
    // the hardware cursor between pipes. Chips with icon pipes take both icons instead, as each
    // icon stays on its own pipe.
    if (PipeMode == TWO_DEVICE_OBJECTS || VirtualScreen) {
        if (iconPipes) return icons ? SET_ICON1 | SET_ICON2 : 0;
        return SET_CURSOR;
    }
    // Both pipes need a plane at once. Without icon pipes, the cursor covers whichever pipe the
    // icon does not: caps 0x2 gives cursor and icon 1, caps 0x1 gives cursor and icon 2.
    if (IsSplitDual()) {
        if (iconPipes) return icons ? SET_ICON1 | SET_ICON2 : 0;
        if (icons) return SET_CURSOR | SET_ICON1;
        return icon2Beside ? SET_CURSOR | SET_ICON2 : 0;
    }
    if (!iconPipes || !PrimaryOnIGA1) return SET_CURSOR;
    return icons ? SET_ICON1 : 0;
}

// The hardware cursor: a 2-bit 64 x 128 surface whose first 1024-byte boundary
// starts the image. An icon: a 64 x 64 32-bit surface.
GPESurf* AllocPlaneSurface(DWORD plane) {
    Tamber* device = FirstDevice;
    if (!device) return nullptr;
    GPESurf* surface = nullptr;
    // The cursor surface has twice the rows its image needs. At 2 bits a pixel, 64 x 128 is at
    // least 2048 bytes; skipping up to 1023 to reach the boundary still leaves room for the
    // 1024-byte image.
    const SCODE result =
        plane == HW_CURSOR_PLANE
            ? device->AllocSurface(&surface, POINTER_PLANE_SIZE, 2 * POINTER_PLANE_SIZE, gpe2Bpp, GPE_REQUIRE_VIDEO_MEMORY)
            : device->AllocSurface(&surface, POINTER_PLANE_SIZE, POINTER_PLANE_SIZE, gpe32Bpp, GPE_REQUIRE_VIDEO_MEMORY);
    // The pointer starts as null and deleting null does nothing, so this covers a failure with or
    // without a surface handed back.
    if (result < 0) {
        delete surface;
        return nullptr;
    }
    return surface;
}

// PrimaryOnIGA1 is compared as an index and so must be exactly 0 or 1. When it is 1, device 0 is
// on IGA1 and device 1 on IGA2; when it is 0, device 0 is the one on IGA2.
bool DeviceOnIGA2(const Tamber* device) {
    return device->DeviceIndex == PrimaryOnIGA1;
}

DWORD ShrinkOnPipe(DWORD pipe) {
    // The shrink bits equal the pipe numbers, 1 for IGA1 and 2 for IGA2; SwitchCursorPipe uses
    // that to mask a pipe directly.
    const DWORD bit = pipe == CURSOR_PIPE_IGA2 ? 2 : 1;
    return (IsShrinkActive() & bit) ? 1 : 0;
}

void ProgramIcon1(const CursorPlane& plane) {
    WriteMmio(cursor::ICON1_SURFACE, plane.surface->OffsetInVideoMemory());
    WriteMmio(cursor::ICON1_BLEND, cursor::ICON1_BLEND_WORD);
    WriteMmio(cursor::ICON1_KEY_COLOR, cursor::ICON_KEY_COLOR);
    if (CursorPlaneCaps == CAPS_NEWER_ICONS) WriteMmio(cursor::ICON1_KEY_CONTROL, cursor::ICON_KEY_CONTROL);
    else if (CursorPlaneCaps == CAPS_OLDER_ICONS) WriteMmio(cursor::ICON1_KEY_CONTROL_OLDER, cursor::ICON_KEY_CONTROL);
    // The control word comes last, after the surface address and keying it depends on. With no
    // pipe assigned it is not written and keeps its old value.
    if (plane.pipe == CURSOR_PIPE_IGA1) WriteMmio(cursor::ICON1_CONTROL, cursor::ICON1_ON_IGA1);
    if (plane.pipe == CURSOR_PIPE_IGA2) WriteMmio(cursor::ICON1_CONTROL, cursor::ICON_ON_IGA2);
}

// Icon 2 shares its keying with the video window it may sit beside: the
// second window's chain, else the first's.
void ProgramIcon2(const CursorPlane& plane) {
    OverlayChainInfo info{};
    GetActiveOverlayChain(&info);
    OverlayChain* chain = FindOverlayChain(&info, 1);
    if (!chain) chain = FindOverlayChain(&info, 0);
    DWORD keyControl = cursor::ICON2_WINDOW_KEY_CONTROL_BASE;
    DWORD keyColor = cursor::ICON2_WINDOW_KEY_COLOR_BASE;
    // With no chain the base words go out unchanged. Otherwise the masks let only the kept bits of
    // the window's own keying through.
    if (chain) {
        keyControl |= OverlayChainKeyControl(chain) & cursor::ICON2_WINDOW_KEY_CONTROL_KEPT;
        keyColor |= OverlayChainKeyColor(chain) & cursor::ICON2_WINDOW_KEY_COLOR_KEPT;
    }
    WriteMmio(cursor::ICON2_SURFACE, plane.surface->OffsetInVideoMemory());
    WriteMmio(cursor::ICON2_WINDOW_KEY_CONTROL, keyControl);
    WriteMmio(cursor::ICON2_WINDOW_KEY_COLOR, keyColor);
    WriteMmio(cursor::ICON2_KEY_COLOR, cursor::ICON_KEY_COLOR);
    WriteMmio(cursor::ICON2_KEY_CONTROL, cursor::ICON_KEY_CONTROL);
    if (plane.pipe == CURSOR_PIPE_IGA1) WriteMmio(cursor::ICON2_CONTROL, cursor::ICON_ON_IGA1);
    if (plane.pipe == CURSOR_PIPE_IGA2) WriteMmio(cursor::ICON2_CONTROL, cursor::ICON_ON_IGA2);
}

void ProgramHardwareCursor(const CursorPlane& plane) {
    // Rounds up to the next boundary, which needs a power-of-two alignment. With 1024, offset
    // 0x1010 becomes 0x1400, and 0x1400 stays as it is.
    const DWORD start = (plane.surface->OffsetInVideoMemory() + cursor::CURSOR_IMAGE_ALIGNMENT - 1) &
                        ~(cursor::CURSOR_IMAGE_ALIGNMENT - 1);
    if (plane.pipe == CURSOR_PIPE_IGA1) WriteMmio(cursor::CURSOR_CONTROL, start | cursor::CURSOR_ENABLE);
    if (plane.pipe == CURSOR_PIPE_IGA2)
        WriteMmio(cursor::CURSOR_CONTROL, start | cursor::CURSOR_ENABLE | cursor::CURSOR_ON_IGA2);
}

}  // namespace

// The enabled flag alone does not prove there is a surface: a failed allocation leaves it set, and
// SelectPlanesForDevice sets it without allocating. The register writers dereference the surface,
// so they must get their records from here.
CursorPlane* UsablePlane(DWORD plane) {
    CursorPlane* record = Plane(plane);
    return record && record->enabled && record->surface ? record : nullptr;
}

void AllocCursorSurfaces() {
    const DWORD chosen = ChoosePlaneSet();
    SwCursorInUse = chosen == 0 ? 1 : 0;
    for (DWORD plane : {HW_CURSOR_PLANE, ICON_PLANE_1, ICON_PLANE_2}) {
        CursorPlane* record = Plane(plane);
        if (!record) continue;
        if (!(chosen & (1u << plane))) {
            record->enabled = 0;
            delete record->surface;
            // Cleared so that a later choice allocates afresh instead of reusing or deleting a
            // freed surface.
            record->surface = nullptr;
            continue;
        }
        record->enabled = 1;
        // A surface kept from an earlier choice is neither reallocated nor wiped, so its contents
        // survive.
        if (record->surface) continue;
        record->surface = AllocPlaneSurface(plane);
        // Video memory holds anything: until a shape comes the plane shows nothing.
        if (record->surface) MakePlaneTransparent(*record, plane);
        if (!record->surface) {
            // The plane stays marked without a surface; every later step skips it.
            if (plane == HW_CURSOR_PLANE) RETAILMSG(1, (u"Couldn't allocate HW Cursor surface\n"));
            else RETAILMSG(1, (u"Couldn't allocate HW Icon surface\n"));
            return;
        }
    }
}

void AssignCursorIGA() {
    CursorPlane* cursorPlane = Plane(HW_CURSOR_PLANE);
    CursorPlane* icon1 = Plane(ICON_PLANE_1);
    CursorPlane* icon2 = Plane(ICON_PLANE_2);
    if (!cursorPlane || !icon1 || !icon2) return;
    const bool cursorOn = cursorPlane->enabled != 0;
    // Starting point: the cursor follows the primary output. The icon branches below override it,
    // since icon 1 is fixed to IGA1 and icon 2 to IGA2, pushing an enabled cursor to the opposite
    // pipe. ChoosePlaneSet never returns both icons together with the cursor, so the two overrides
    // do not compete after a full choice.
    cursorPlane->pipe = !cursorOn ? CURSOR_PIPE_NONE : PrimaryOnIGA1 ? CURSOR_PIPE_IGA1 : CURSOR_PIPE_IGA2;
    if (icon1->enabled) {
        icon1->pipe = CURSOR_PIPE_IGA1;
        cursorPlane->pipe = cursorOn ? CURSOR_PIPE_IGA2 : CURSOR_PIPE_NONE;
    } else {
        icon1->pipe = CURSOR_PIPE_NONE;
    }
    if (icon2->enabled) {
        icon2->pipe = CURSOR_PIPE_IGA2;
        cursorPlane->pipe = cursorOn ? CURSOR_PIPE_IGA1 : CURSOR_PIPE_NONE;
    } else {
        icon2->pipe = CURSOR_PIPE_NONE;
    }
}

Tamber* CursorPlaneOwner() {
    const CursorPlane* cursorPlane = Plane(HW_CURSOR_PLANE);
    // The range test must precede the array access. An index with no device object falls back to
    // the first one.
    if (cursorPlane && cursorPlane->deviceIndex < MAX_DEVICE_OBJECTS && DeviceObjects[cursorPlane->deviceIndex])
        return DeviceObjects[cursorPlane->deviceIndex];
    return FirstDevice;
}

CursorPlane* SelectCursorPlane(DWORD pipe) {
    // Records start zeroed, so without this an enabled plane that has no pipe yet would match.
    if (pipe == CURSOR_PIPE_NONE) return nullptr;
    for (DWORD plane : {ICON_PLANE_1, ICON_PLANE_2, HW_CURSOR_PLANE}) {
        CursorPlane* record = Plane(plane);
        if (record && record->enabled && record->pipe == pipe) {
            record->shapeScaled = 1;
            return record;
        }
    }
    return nullptr;
}

void SelectPlanesForDevice(Tamber* device) {
    CursorPlane* cursorPlane = Plane(HW_CURSOR_PLANE);
    CursorPlane* icon1 = Plane(ICON_PLANE_1);
    if (!device || !cursorPlane || !icon1) return;
    const bool onIGA2 = DeviceOnIGA2(device);
    if (cursorPlane->enabled) {
        cursorPlane->pipe = onIGA2 ? CURSOR_PIPE_IGA2 : CURSOR_PIPE_IGA1;
        cursorPlane->shapeScaled = ShrinkOnPipe(cursorPlane->pipe);
    } else if (icon1->enabled) {
        // Icon 1 is tied to IGA1 and cannot follow a device on IGA2, so it is switched off rather
        // than moved.
        if (onIGA2) icon1->enabled = 0;
        else icon1->shapeScaled = ShrinkOnPipe(CURSOR_PIPE_IGA1);
    }
    // Runs last and overrides the flags left above: exactly one of the two planes ends up enabled,
    // the cursor for IGA2 or icon 1 for IGA1.
    if (ChipCaps & CHIP_CAPS_ICON_PIPES) {
        cursorPlane->enabled = onIGA2 ? 1 : 0;
        icon1->enabled = onIGA2 ? 0 : 1;
    }
}

void SwitchCursorPipe(DWORD layout, INT x, INT y) {
    const Tamber* device = FirstDevice;
    const DWORD rotation = device ? device->Rotation : 0;
    INT widthLimit = static_cast<INT>(ModeWidth);
    INT heightLimit = static_cast<INT>(ModeHeight);
    // An odd rotation is a quarter turn, which exchanges the axes the pointer is measured on.
    if (rotation & 1) std::swap(widthLimit, heightLimit);

    // The layout turns with the screen.
    const DWORD code = ((layout - 1 + rotation) % 4) + 1;
    bool firstHalf = false;
    DWORD firstPipe = CURSOR_PIPE_IGA1;
    // The code is between 1 and 4, so default means 4. Odd codes split the desktop by x, even ones
    // by y, and a position equal to the limit counts as the first half. Layout 4 with rotation 1
    // gives ((4 - 1 + 1) % 4) + 1 = 1; with a limit of 1024, x = 1500 is then in the second half,
    // on IGA2.
    switch (code) {
        case 1: firstHalf = x <= widthLimit; firstPipe = CURSOR_PIPE_IGA1; break;
        case 2: firstHalf = y <= heightLimit; firstPipe = CURSOR_PIPE_IGA2; break;
        case 3: firstHalf = x <= widthLimit; firstPipe = CURSOR_PIPE_IGA2; break;
        default: firstHalf = y <= heightLimit; firstPipe = CURSOR_PIPE_IGA1; break;
    }
    const DWORD otherPipe = firstPipe == CURSOR_PIPE_IGA1 ? CURSOR_PIPE_IGA2 : CURSOR_PIPE_IGA1;
    const DWORD pipe = firstHalf ? firstPipe : otherPipe;

    CursorPlane* cursorPlane = Plane(HW_CURSOR_PLANE);
    // Icons cannot change pipe, so on these chips crossing over means enabling one and disabling
    // the other. Elsewhere the single cursor plane is moved.
    if (ChipCaps & CHIP_CAPS_ICON_PIPES) {
        SetEnabled(ICON_PLANE_1, pipe == CURSOR_PIPE_IGA1 ? 1 : 0);
        SetEnabled(ICON_PLANE_2, pipe == CURSOR_PIPE_IGA2 ? 1 : 0);
    } else if (cursorPlane) {
        cursorPlane->pipe = pipe;
    }

    // What follows concerns only the hardware cursor's scaled shape, so a pointer carried by the
    // icons is finished here.
    if (!cursorPlane || !cursorPlane->enabled) return;
    CursorPipeForShape[0] = cursorPlane->pipe;
    cursorPlane->shapeScaled = 0;
    const DWORD shrinking = IsShrinkActive();
    // Masking gives the pipe itself if it is shrunk and CURSOR_PIPE_NONE if not: pipe 2 with mask
    // 1 gives 0 and marks nothing, with mask 3 it gives 2 and marks a plane.
    SelectCursorPlane(cursorPlane->pipe & shrinking);
    // A shrunk pipe shows the shape scaled: build it again for the new pipe.
    if (CursorPipeForShape[0] != CursorPipeForShape[1] && shrinking) {
        if (FirstDevice) SetPointerShape(FirstDevice);
        // Remembering the pipe keeps further moves within the same half from rebuilding the shape
        // each time.
        CursorPipeForShape[1] = CursorPipeForShape[0];
    }
}

// Planes that are not usable are skipped, not switched off; their control words keep their values
// until DisableCursorPlanes clears the enable bit.
void ProgramCursorRegisters() {
    if (const CursorPlane* plane = UsablePlane(ICON_PLANE_1)) ProgramIcon1(*plane);
    if (const CursorPlane* plane = UsablePlane(ICON_PLANE_2)) ProgramIcon2(*plane);
    if (const CursorPlane* plane = UsablePlane(HW_CURSOR_PLANE)) ProgramHardwareCursor(*plane);
}

void DisableCursorPlanes() {
    // Reading first preserves the other control bits, and the three words share the same enable
    // bit. The records stay as they are, so ProgramCursorRegisters can bring the planes back.
    for (DWORD control : {cursor::CURSOR_CONTROL, cursor::ICON1_CONTROL, cursor::ICON2_CONTROL})
        WriteMmio(control, ReadMmio(control) & ~cursor::CURSOR_ENABLE);
}

// The device is ignored because the registers are reached through the driver-wide MmioBase, so a
// call for one device object sets the colours for the others too.
void SetCursorColors(Tamber* /*device*/, DWORD background, DWORD foreground) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"SetCursorColors"));
    WriteMmio(cursor::CURSOR_BACKGROUND, background);
    WriteMmio(cursor::CURSOR_FOREGROUND, foreground);
}
