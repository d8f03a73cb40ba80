// Pointer shape and movement on the hardware planes, handed to the software
// cursor when no plane carries the pointer.
#include "driver/2d/pointer_shape.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>

#include "driver/2d/cursor_colors.h"
#include "driver/2d/cursor_ops.h"
#include "driver/2d/cursor_plane.h"
#include "driver/2d/cursor_planes.h"
#include "driver/2d/software_cursor.h"
#include "driver/core/debug_zones.h"
#include "driver/core/device_objects.h"
#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/core/regs/cursor_regs.h"
#include "driver/core/shrink.h"
#include "driver/core/tamber.h"
#include "driver/display/pipe_geometry.h"
#include "platform/ddk.h"
#include "platform/debug.h"
#include "platform/gpe/gpe_surf.h"

namespace {

constexpr INT SIDE = POINTER_PLANE_SIZE;
constexpr DWORD ROW_BYTES = cursor::CURSOR_IMAGE_ROW_BYTES;
constexpr DWORD PLANE_BYTES = ROW_BYTES / 2;  // each of the XOR and AND planes of a row
constexpr DWORD TWO_DEVICE_OBJECTS = 4;       // PipeMode
constexpr BYTE ICON_KEY_BYTE = 0x80;          // every byte of the key colour 0x80808080
constexpr DWORD FOREGROUND_WHITE = 0x3FFFFFFF;

void WriteMmio(DWORD offset, DWORD value) {
    WRITE_REGISTER_ULONG(reinterpret_cast<PULONG>(MmioBase + offset), value);
}

// The mask on y keeps the sign bits of a negative value out of the x field above it.
DWORD PlaneWord(INT x, INT y) {
    return (static_cast<DWORD>(x) << cursor::PLANE_X_SHIFT) | (static_cast<DWORD>(y) & cursor::PLANE_Y_MASK);
}

// Pixel 0 is the most significant bit of its byte: pixel 10 is bit 5 of row[1].
bool Bit(const BYTE* row, INT k) {
    return (row[k / 8] >> (7 - k % 8)) & 1;
}

// Changes one bit both ways, setting or clearing it, so its seven neighbours keep their values.
void PutBit(BYTE* row, INT k, bool set) {
    const BYTE bit = static_cast<BYTE>(0x80 >> (k % 8));
    row[k / 8] = static_cast<BYTE>(set ? row[k / 8] | bit : row[k / 8] & ~bit);
}

// Every row XOR 0, AND all ones.
void ClearImage(BYTE* image) {
    for (INT y = 0; y < SIDE; ++y) {
        std::memset(image + y * ROW_BYTES + cursor::CURSOR_IMAGE_XOR_BYTE, 0x00, PLANE_BYTES);
        std::memset(image + y * ROW_BYTES + cursor::CURSOR_IMAGE_AND_BYTE, 0xFF, PLANE_BYTES);
    }
}

// The hardware cursor's image in its surface, at the first 1024-byte boundary.
BYTE* CursorImage(const CursorPlane& plane) {
    // The boundary is found in video-memory offsets, then carried back to the CPU's address by the
    // same distance: a surface at 0x1234 has its image at 0x1400, 0x1CC bytes into the buffer. The
    // surface must therefore be larger than the image by up to 1023 bytes.
    const DWORD offset = plane.surface->OffsetInVideoMemory();
    const DWORD start = (offset + cursor::CURSOR_IMAGE_ALIGNMENT - 1) & ~(cursor::CURSOR_IMAGE_ALIGNMENT - 1);
    return static_cast<BYTE*>(plane.surface->Buffer()) + (start - offset);
}

// A memset can write the 32-bit key because its four bytes are equal. Only the 64 visible pixels
// of each row are filled; whatever the row stride holds beyond them is left alone.
void FillIconWithKey(const CursorPlane& plane) {
    auto* pixels = static_cast<BYTE*>(plane.surface->Buffer());
    for (INT y = 0; y < SIDE; ++y) std::memset(pixels + y * cursor::ICON_IMAGE_ROW_BYTES, ICON_KEY_BYTE, SIDE * 4);
}

// The physical screen: device object 0's size before rotation.
void ScreenSize(INT* W, INT* H) {
    const Tamber* device = FirstDevice;
    *W = device ? static_cast<INT>(device->m_widthBeforeRotation) : 0;
    *H = device ? static_cast<INT>(device->m_heightBeforeRotation) : 0;
}

DWORD FirstDeviceRotation() {
    return FirstDevice ? FirstDevice->Rotation : 0;
}

// The shrink record of the plane's pipe, when it has a shrink surface.
const ShrinkRecord* ShrinkOf(const CursorPlane& plane) {
    // The pipe is checked first because pipe - 1 is the index into ShrinkRecords.
    if (plane.pipe != CURSOR_PIPE_IGA1 && plane.pipe != CURSOR_PIPE_IGA2) return nullptr;
    const ShrinkRecord* record = ShrinkRecords[plane.pipe - 1];
    return record && record->ShrinkSurface ? record : nullptr;
}

// The cut is taken off both sides: a surface 800 wide with xCut 16 leaves 768.
INT OutputWidth(const ShrinkRecord& r) {
    return r.ShrinkSurface->Width() - 2 * static_cast<INT>(r.xCut);
}

INT OutputHeight(const ShrinkRecord& r) {
    return r.ShrinkSurface->Height() - 2 * static_cast<INT>(r.yCut);
}

// A plane's image from the saved shape: copied or scaled, then turned with
// the screen. False when it cannot be built.
bool BuildPlaneImage(Tamber* device, CursorPlane* plane, BYTE* image) {
    // Both branches build the image unrotated, with the shape in the top-left corner of the 64 x
    // 64 box; the turn comes last and moves that corner, which ComputePlanePosition allows for.
    const DWORD rotation = FirstDeviceRotation();
    if (plane->shapeScaled) {
        if (!ScalePointerImage(device, plane, rotation, image)) return false;
    } else {
        CopyMonoPointerImage(SavedPointer->mask, SavedPointer->width, SavedPointer->height, image);
    }
    if (rotation) RotatePointerImage(rotation, image);
    return true;
}

// The placement is worked out in full before either register is written, as the image offset and
// the position belong together: what is cut off one edge is skipped in the image.
void PlacePlane(const CursorPlane& plane, INT x, INT y, DWORD offsetRegister, DWORD positionRegister) {
    const PlanePlacement p = ComputePlanePosition(plane, FirstDeviceRotation(), x, y);
    WriteMmio(offsetRegister, PlaneWord(p.imageX, p.imageY));
    WriteMmio(positionRegister, PlaneWord(p.x, p.y));
}

// The empty shape: nothing shows, even once the planes are enabled again.
void ClearPlaneImages() {
    for (DWORD plane : {HW_CURSOR_PLANE, ICON_PLANE_1, ICON_PLANE_2})
        if (const CursorPlane* record = UsablePlane(plane)) MakePlaneTransparent(*record, plane);
}

}  // namespace

void MakePlaneTransparent(const CursorPlane& plane, DWORD index) {
    if (!plane.surface || !plane.surface->Buffer()) return;
    if (index == HW_CURSOR_PLANE) ClearImage(CursorImage(plane));
    else FillIconWithKey(plane);
}

bool StorePointerShape(Tamber* device, GPESurf* mask, int hotX, int hotY, int cX, int cY) {
    SavedPointerShape& saved = *SavedPointer;
    // The device-level SetPointerShape below passes the saved copy itself. Going on would delete
    // the source before it is copied, so the stored size and hot spot are kept as they are. Two
    // null masks also meet here and count as failure.
    if (mask == saved.mask) return mask != nullptr;
    saved.width = cX;
    saved.height = cY;
    saved.hotX = hotX;
    saved.hotY = hotY;
    // The old copy goes before the new one is allocated, so after a failed allocation saved.mask
    // is null and the previous shape cannot come back.
    delete saved.mask;
    saved.mask = nullptr;
    GPESurf* copy = nullptr;
    if (device->AllocSurface(&copy, mask->Width(), mask->Height(), gpe1Bpp, GPE_REQUIRE_VIDEO_MEMORY) < 0 || !copy ||
        !copy->Buffer()) {
        delete copy;
        return false;
    }
    // The rectangle spans the mask's full height, so the AND rows and the XOR rows below them are
    // copied in one blit.
    RECTL whole{0, 0, mask->Width(), mask->Height()};
    GPEBltParms parms{};
    parms.pDst = copy;
    parms.pSrc = mask;
    parms.prclDst = &whole;
    parms.prclSrc = &whole;
    // 0xCC is the plain source copy; both halves of the rop4 hold it, so the result does not
    // depend on a mask.
    parms.rop4 = 0xCCCC;
    parms.solidColor = kNoSolidColor;
    parms.xPositive = 1;
    parms.yPositive = 1;
    device->EmulatedBlt(&parms);
    saved.mask = copy;
    return true;
}

// Clearing first makes everything the copy does not reach transparent, including the whole image
// when there is no mask. A cX of 32 copies 4 bytes a row; a cX of 100 would give six words and is
// held to four, the 8 bytes one plane of a row can hold.
void CopyMonoPointerImage(const GPESurf* mask, int cX, int cY, BYTE* image) {
    ClearImage(image);
    if (!mask) return;
    // Whole 16-pixel words, at most four of them a row.
    const size_t bytes = static_cast<size_t>(std::min(std::max(cX, 0) / 16, 4)) * 2;
    // cY is the height of the shape, not of the mask: with cY 32, AND row 0 is mask row 0 and XOR
    // row 0 is mask row 32.
    for (INT y = 0; y < SIDE && y < cY; ++y) {
        std::memcpy(image + y * ROW_BYTES + cursor::CURSOR_IMAGE_XOR_BYTE, mask->GetPtr(0, y + cY), bytes);
        std::memcpy(image + y * ROW_BYTES + cursor::CURSOR_IMAGE_AND_BYTE, mask->GetPtr(0, y), bytes);
    }
}

bool ScalePointerImage(Tamber* device, CursorPlane* plane, DWORD rotation, BYTE* image) {
    const SavedPointerShape& saved = *SavedPointer;
    const ShrinkRecord* record = ShrinkOf(*plane);
    INT W = 0, H = 0;
    ScreenSize(&W, &H);
    // Rejects every zero that is divided by below: the screen size and the saved shape's size.
    if (!record || !saved.mask || W <= 0 || H <= 0 || saved.width <= 0 || saved.height <= 0) return false;
    const INT ow = OutputWidth(*record);
    const INT oh = OutputHeight(*record);
    // On a quarter turn the desktop's horizontal axis runs along the panel's height, so the width
    // takes the vertical ratio and the height the horizontal one. Unturned, a pointer 32 wide on a
    // screen 800 wide with 600 of output becomes 24 wide, and a hot spot at 8 moves to 6.
    const bool turned = rotation & 1;
    const INT width = std::min(turned ? saved.width * oh / H : saved.width * ow / W, SIDE);
    const INT height = std::min(turned ? saved.height * ow / W : saved.height * oh / H, SIDE);
    plane->scaledWidth = static_cast<DWORD>(std::max(width, 0));
    plane->scaledHeight = static_cast<DWORD>(std::max(height, 0));
    plane->scaledHotX = static_cast<DWORD>(saved.hotX * width / saved.width);
    plane->scaledHotY = static_cast<DWORD>(saved.hotY * height / saved.height);
    if (width <= 0 || height <= 0) return false;

    GPESurf* andPart = nullptr;
    GPESurf* xorPart = nullptr;
    // The checks run left to right and stop at the first failure, so xorPart may still be null in
    // the clean-up; deleting a null pointer does nothing.
    const bool allocated = device->AllocSurface(&andPart, width, height, gpe1Bpp, 0) >= 0 && andPart &&
                           andPart->Buffer() && device->AllocSurface(&xorPart, width, height, gpe1Bpp, 0) >= 0 &&
                           xorPart && xorPart->Buffer();
    if (!allocated) {
        delete andPart;
        delete xorPart;
        return false;
    }
    // AND and XOR are stretched separately. One stretch of the whole mask could mix rows of the
    // two where they meet.
    const INT half = saved.mask->Height() / 2;
    RECTL target{0, 0, width, height};
    RECTL upper{0, 0, saved.mask->Width(), half};
    RECTL lower{0, half, saved.mask->Width(), 2 * half};
    for (auto [dst, src] : {std::pair{andPart, &upper}, std::pair{xorPart, &lower}}) {
        GPEBltParms parms{};
        parms.pDst = dst;
        parms.pSrc = saved.mask;
        parms.prclDst = &target;
        parms.prclSrc = src;
        parms.rop4 = 0xCCCC;
        parms.bltFlags = BLT_STRETCH;
        parms.solidColor = kNoSolidColor;
        parms.xPositive = 1;
        parms.yPositive = 1;
        device->EmulatedBlt(&parms);
    }
    ClearImage(image);
    // Only the scaled area is written, bit by bit; the rest keeps the transparent state from
    // ClearImage. Width and height were limited to 64, so no bit falls outside its part of the
    // row.
    for (INT y = 0; y < height; ++y) {
        BYTE* row = image + y * ROW_BYTES;
        for (INT k = 0; k < width; ++k) {
            PutBit(row + cursor::CURSOR_IMAGE_XOR_BYTE, k, Bit(xorPart->GetPtr(0, y), k));
            PutBit(row + cursor::CURSOR_IMAGE_AND_BYTE, k, Bit(andPart->GetPtr(0, y), k));
        }
    }
    delete andPart;
    delete xorPart;
    return true;
}

void RotatePointerImage(DWORD rotation, BYTE* image) {
    if (rotation == 0 || rotation > 3) return;
    // The image is turned in place, so the pixels are read from a copy; otherwise later pixels
    // would read ones already overwritten.
    BYTE old[cursor::CURSOR_IMAGE_BYTES];
    std::memcpy(old, image, sizeof old);
    for (INT Y = 0; Y < SIDE; ++Y)
        for (INT X = 0; X < SIDE; ++X) {
            // Works backwards from each target pixel to its source. With rotation 1, target (63,
            // 0) takes old (0, 0), so the top-left corner lands top right; rotation 2 sends it
            // bottom right and rotation 3 bottom left.
            INT ox = X, oy = Y;
            switch (rotation) {
                case 1: ox = Y; oy = SIDE - 1 - X; break;
                case 2: ox = SIDE - 1 - X; oy = SIDE - 1 - Y; break;
                default: ox = SIDE - 1 - Y; oy = X; break;
            }
            for (DWORD part : {cursor::CURSOR_IMAGE_XOR_BYTE, cursor::CURSOR_IMAGE_AND_BYTE})
                PutBit(image + Y * ROW_BYTES + part, X, Bit(old + oy * ROW_BYTES + part, ox));
        }
}

void ExpandIconImage(const CursorPlane& plane) {
    if (!plane.surface || !plane.imageBuffer) return;
    // The loop writes nothing for AND 1 with XOR 0, so those pixels must already hold the key
    // colour; without this fill the previous shape would remain there.
    FillIconWithKey(plane);
    auto* pixels = static_cast<BYTE*>(plane.surface->Buffer());
    for (INT y = 0; y < SIDE; ++y) {
        const BYTE* row = plane.imageBuffer + y * ROW_BYTES;
        auto* out = reinterpret_cast<DWORD*>(pixels + y * cursor::ICON_IMAGE_ROW_BYTES);
        for (INT x = 0; x < SIDE; ++x) {
            const bool andBit = Bit(row + cursor::CURSOR_IMAGE_AND_BYTE, x);
            const bool xorBit = Bit(row + cursor::CURSOR_IMAGE_XOR_BYTE, x);
            if (!andBit) out[x] = xorBit ? 0x00FFFFFF : 0x00000000;
            else if (xorBit) out[x] = 0x0000FFFF;
        }
    }
}

PlanePlacement ComputePlanePosition(const CursorPlane& plane, DWORD rotation, INT x, INT y) {
    PlanePlacement p{};
    INT W = 0, H = 0;
    ScreenSize(&W, &H);
    if (VirtualScreen) {
        // Each pipe shows one half of the doubled desktop.
        if (VirtualScreen & 1) W /= 2;
        else H /= 2;
        // Brings the position into one half: with a limit of 800, x = 1000 becomes 200. The limits
        // are swapped on a quarter turn because x and y are still desktop coordinates here.
        INT limitX = static_cast<INT>(ModeWidth), limitY = static_cast<INT>(ModeHeight);
        if (rotation & 1) std::swap(limitX, limitY);
        if (limitX > 0) x %= limitX;
        if (limitY > 0) y %= limitY;
    }
    const INT hx = SavedPointer->hotX;
    const INT hy = SavedPointer->hotY;
    const ShrinkRecord* record = plane.shapeScaled ? ShrinkOf(plane) : nullptr;

    if (!record || W <= 0 || H <= 0) {
        // Turns the point and steps back by the 64-pixel box where the axis is reversed. With
        // rotation 1, W = 480 and (10, 20), the box starts at 396 and ends at 460, which is 480 -
        // 20. Each pair copies both values before the assignment, so the new x never feeds the new
        // y.
        switch (rotation) {
            case 1: std::tie(x, y) = std::pair{W - y - SIDE, x}; break;
            case 2: std::tie(x, y) = std::pair{W - x - SIDE, H - y - SIDE}; break;
            case 3: std::tie(x, y) = std::pair{y, H - x - SIDE}; break;
            default: break;
        }
        // A double-scanned IGA1 counts its lines twice.
        if (SmallModeFlag && plane.pipe == CURSOR_PIPE_IGA1) y = rotation < 2 ? 2 * y : 2 * y + SIDE;
        // The hot spot is applied after the line doubling because it counts plane pixels, which
        // are not doubled. Its axes turn with the image: in rotation 1 the vertical hot spot moves
        // x.
        switch (rotation) {
            case 1: p.x = x + hy; p.y = y - hx; break;
            case 2: p.x = x + hx; p.y = y + hy; break;
            case 3: p.x = x - hy; p.y = y + hx; break;
            default: p.x = x - hx; p.y = y - hy; break;
        }
        // The plane stays at the edge and the hidden columns are skipped in the image instead: x =
        // -5 becomes position 0 with image offset 5. The y axis works the same way.
        if (p.x < 0) {
            p.imageX = -p.x;
            p.x = 0;
        }
        if (p.y < 0) {
            p.imageY = -p.y;
            p.y = 0;
        }
        return p;
    }

    const INT ow = OutputWidth(*record);
    const INT oh = OutputHeight(*record);
    const INT L = static_cast<INT>(record->xCut) + static_cast<INT>(record->xShift);
    const INT T = static_cast<INT>(record->yCut) - static_cast<INT>(record->yShift);
    INT X = 0, Y = 0;
    // Scales the turned point to the output and then adds the picture's origin: x = 400 of 800
    // with 700 of output and L = 50 gives 400. SIDE is not taken off here, since the box is never
    // scaled; the next switch does that.
    switch (rotation) {
        case 1: X = (W - y) * ow / W + L; Y = x * oh / H + T; break;
        case 2: X = (W - x) * ow / W + L; Y = (H - y) * oh / H + T; break;
        case 3: X = y * ow / W + L; Y = (H - x) * oh / H + T; break;
        default: X = x * ow / W + L; Y = y * oh / H + T; break;
    }
    // These were recorded by ScalePointerImage, so the shape must have been built for this plane
    // before it is placed.
    const INT sx = static_cast<INT>(plane.scaledHotX);
    const INT sy = static_cast<INT>(plane.scaledHotY);
    switch (rotation) {
        case 1: p.x = X + sy - SIDE; p.y = Y - sx; break;
        case 2: p.x = X + sx - SIDE; p.y = Y + sy - SIDE; break;
        case 3: p.x = X - sy; p.y = Y + sx - SIDE; break;
        default: p.x = X - sx; p.y = Y - sy; break;
    }
    // The picture of a shrunk pipe starts at the cut; the plane may not show
    // left of it or above it.
    auto clip = [](INT* position, INT* offset, INT edge, bool wholeRule) {
        // With an edge at 16 and a position of 10, the plane moves to 16 and skips 6 image
        // columns. For a negative edge the limit is 0, and the offset stops at 63 so that it stays
        // inside the image.
        if (wholeRule && edge >= 0 && *position < edge) {
            *offset = edge - *position;
            *position = edge;
        } else if (edge < 0 && *position < 0) {
            *offset = std::min(-*position, SIDE - 1);
            *position = 0;
        }
    };
    // In these rotations the shape lies against the left side (for x) or the top (for y) of its
    // box. In the others the blank part of the box comes first and may lie over the cut.
    clip(&p.x, &p.imageX, L, rotation == 0 || rotation == 3);
    clip(&p.y, &p.imageY, T, rotation == 0 || rotation == 1);
    return p;
}

SCODE Tamber::SetPointerShape(GPESurf* pMask, GPESurf* pColorSurf, int xHot, int yHot, int cX, int cY) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"SetPointerShape"));
    // The pointer is taken down before its images change, and ProgramCursorRegisters is reached
    // only when every usable plane has been built. Each early return on failure sets hidden, which
    // also makes MovePointer stop before it programs the planes.
    CursorOff(this);
    DisableCursorPlanes();
    SoftwareCursorState& cursor = SoftwareCursorOf(this);
    if (!pMask || cX <= 0 || cY <= 0) {
        cursor.hidden = 1;
        ClearPlaneImages();
        // Dropping the copy also keeps a later replay of the saved shape from bringing the old
        // pointer back: it passes a null mask and ends here again.
        if (SavedPointer) {
            delete SavedPointer->mask;
            SavedPointer->mask = nullptr;
        }
        return 0;
    }
    cursor.hidden = 0;
    if (SwCursorInUse) {
        SetSwCursorShape(this, pMask, pColorSurf, xHot, yHot, cX, cY);
        return 0;
    }
    // Without the private copy, or without a plane's image, nothing could be
    // shown right: the planes stay off until the next shape.
    if (!SavedPointer || !StorePointerShape(this, pMask, xHot, yHot, cX, cY)) {
        cursor.hidden = 1;
        return 0;
    }
    if (PipeMode == TWO_DEVICE_OBJECTS) SelectPlanesForDevice(this);
    // An icon is built in two steps, first as the two-plane image in imageBuffer, then expanded to
    // 32-bit pixels in its surface. The hardware cursor below takes the two-plane image directly.
    for (DWORD icon : {ICON_PLANE_1, ICON_PLANE_2}) {
        CursorPlane* plane = UsablePlane(icon);
        if (!plane || !plane->imageBuffer) continue;
        if (!BuildPlaneImage(this, plane, plane->imageBuffer)) {
            cursor.hidden = 1;
            return 0;
        }
        ExpandIconImage(*plane);
    }
    SetCursorColors(this, 0, FOREGROUND_WHITE);
    if (CursorPlane* plane = UsablePlane(HW_CURSOR_PLANE)) {
        if (!BuildPlaneImage(this, plane, CursorImage(*plane))) {
            cursor.hidden = 1;
            return 0;
        }
    }
    ProgramCursorRegisters();
    return 0;
}

SCODE Tamber::MovePointer(int x, int y) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"MovePointer"));
    CursorOff(this);
    DisableCursorPlanes();
    // An x of -1 hides the pointer. It returns before the position is saved, so
    // RestorePointerPosition still goes to the last real place.
    if (x == -1) {
        WriteMmio(cursor::CURSOR_CONTROL, 0);
        WriteMmio(cursor::ICON1_CONTROL, 0);
        return 0;
    }
    // Saved before the hidden and software-cursor returns, so the position stays current even
    // while no plane is moved.
    if (SavedPointer) {
        SavedPointer->lastX = x;
        SavedPointer->lastY = y;
    }
    for (CursorPlane* plane : CursorPlanes)
        if (plane) plane->deviceIndex = DeviceIndex;
    if (SoftwareCursorOf(this).hidden) return 0;
    if (SwCursorInUse) {
        MoveSwCursor(this, x, y);
        return 0;
    }
    if (!SavedPointer) return 0;
    if (PipeMode == TWO_DEVICE_OBJECTS) SelectPlanesForDevice(this);
    if (VirtualScreen) SwitchCursorPipe(VirtualScreen, x, y);
    if (const CursorPlane* plane = UsablePlane(ICON_PLANE_1))
        PlacePlane(*plane, x, y, cursor::ICON1_IMAGE_OFFSET, cursor::ICON1_POSITION);
    if (const CursorPlane* plane = UsablePlane(ICON_PLANE_2))
        PlacePlane(*plane, x, y, cursor::ICON2_IMAGE_OFFSET, cursor::ICON2_POSITION);
    if (const CursorPlane* plane = UsablePlane(HW_CURSOR_PLANE))
        PlacePlane(*plane, x, y, cursor::CURSOR_IMAGE_OFFSET, cursor::CURSOR_POSITION);
    ProgramCursorRegisters();
    return 0;
}

// Replays the saved shape, for the planes to be built again. The mask is already the private copy,
// so StorePointerShape keeps it; when no mask is saved the pointer is hidden instead.
DWORD SetPointerShape(Tamber* device) {
    if (!device || !SavedPointer) return 0;
    const SavedPointerShape& saved = *SavedPointer;
    device->SetPointerShape(saved.mask, nullptr, saved.hotX, saved.hotY, saved.width, saved.height);
    return 0;
}

DWORD RestorePointerPosition(Tamber* device) {
    if (!device || !SavedPointer) return 0;
    device->MovePointer(SavedPointer->lastX, SavedPointer->lastY);
    return 0;
}
