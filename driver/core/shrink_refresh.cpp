// The shrink refresh: per shrunk pipe, a thread that copies the desktop into
// the pipe's shrink surface, scaled into the rectangle the settings give,
// about sixty times a second. It takes no lock of its own: it waits for idle
// engines before each pass and the 3D blitter serialises it against the
// other 3D users. Only a change of the settings clears the borders and puts
// the overlay and the pointer back, so the steady state is one 3D blit.
#include "driver/2d/blt_routines.h"
#include "driver/2d/cursor_ops.h"
#include "driver/2d/cursor_plane.h"
#include "driver/2d/cursor_planes.h"
#include "driver/core/device_objects.h"
#include "driver/core/driver_config.h"
#include "driver/core/escape_services.h"
#include "driver/core/hw_globals.h"
#include "driver/core/register_access.h"
#include "driver/core/shrink_internal.h"
#include "driver/core/surface_format.h"
#include "driver/core/tamber.h"
#include "platform/debug.h"
#include "platform/gpe/ddgpe_surf.h"
#include "platform/threads.h"

#include <cstring>

namespace {

constexpr DWORD PASS_SLEEP_MS = 16;
// Nearest sampling carries source colours over unchanged, which the key surfaces depend on;
// bilinear blends neighbouring pixels and is what the visible picture gets.
constexpr DWORD SAMPLING_NEAREST = 1;
constexpr DWORD SAMPLING_BILINEAR = 2;

// What the thread copies from: the desktop as the pipe's picture holds it.
struct ShrinkSource {
    GPESurf* surface = nullptr;
    DWORD width = 0;
    DWORD height = 0;
    DWORD pitch = 0;
};

// The choice of surface matches ComputeShrinkOffsets: with rotation done in software the desktop
// lies in RotationSurface, otherwise in the primary surface. The two must stay in step, because
// SourceOffset comes from there while size and pitch come from here. A missing device or surface
// gives a null surface, on which ShrinkRefresh ends at once.
ShrinkSource SourceOf(const Tamber* device) {
    ShrinkSource s;
    if (!device) return s;
    if (device->HardwareRotation) {
        s.surface = device->PrimarySurface();
        if (!s.surface) return s;
        if (device->Rotation == 0 || device->Rotation == 2) {
            s.width = static_cast<DWORD>(s.surface->ScreenWidth());
            s.height = static_cast<DWORD>(s.surface->Height());
            s.pitch = static_cast<DWORD>(s.surface->Stride());
        } else {
            s.width = static_cast<DWORD>(s.surface->ScreenHeight());
            s.height = static_cast<DWORD>(s.surface->Width());
            s.pitch = static_cast<DWORD>(s.surface->BytesPerPixel()) * s.height;
        }
        return s;
    }
    s.surface = device->Rotation ? device->RotationSurface : device->PrimarySurface();
    if (!s.surface) return s;
    s.width = static_cast<DWORD>(s.surface->ScreenWidth());
    s.height = static_cast<DWORD>(s.surface->Height());
    s.pitch = static_cast<DWORD>(s.surface->Stride());
    return s;
}

// The whole desktop (one half of a virtual screen) onto the whole surface.
void ResetRects(const ShrinkSource& s, const GPESurf* shrink, Blt3DRect* src, Blt3DRect* dst) {
    LONG width = static_cast<LONG>(s.width);
    LONG height = static_cast<LONG>(s.height);
    // Bit 0 halves the width, any other nonzero value the height: a 2048x768 desktop with bit 0
    // set gives a source of 1024x768. The rectangle still starts at 0,0, so which half is copied
    // depends on SourceOffset.
    if (VirtualScreen) {
        if (VirtualScreen & 1) width /= 2;
        else height /= 2;
    }
    *src = {0, 0, width, height};
    *dst = {0, 0, shrink->Width(), shrink->Height()};
}

void UpdateActiveOverlays() {
    OverlayChainInfo info{};
    GetActiveOverlayChain(&info);
    for (DWORD i = 0; i < info.count && i < 2; ++i)
        if (info.chains[i]) UpdateOverlayChain(info.chains[i]);
}

void ReapplyPointer(Tamber* device) {
    if (!device) return;
    SetPointerShape(device);
    RestorePointerPosition(device);
}

bool HardwareCursorEnabled() {
    const CursorPlane* plane = UsablePlane(HW_CURSOR_PLANE);
    return plane && plane->enabled;
}

// The older 3D core's filtered copy blurs the edges of an overlay's
// destination key into colours the overlay no longer keys on; these chips
// keep the key exact with two work surfaces.
bool KeepsOverlayKeys() {
    return ChipId == CHIP_RK10 || ChipId == CHIP_RK20;
}

// The target supplies its own offset, pitch and format, so one ShrinkCopy serves both key surfaces
// and the shrink surface. Without a 3D blitter nothing is copied or reported, and the thread tries
// again on its next pass.
void Blt3DInto(const ShrinkRecord* record, const GPESurf* target, const ShrinkCopy& copy, DWORD sampling) {
    Blitter3D* blitter = Blitter3DInstance;
    if (!blitter || !blitter->blt3D) return;
    blitter->blt3D(FirstDevice, record->SourceOffset, target->OffsetInVideoMemory(), copy.sourcePitch,
                   static_cast<DWORD>(target->Stride()), copy.sourceFormat, SurfaceFormatValue(target), copy.sourceWidth,
                   copy.sourceHeight, copy.src, copy.dst, sampling, 0, 0, 0);
}

}  // namespace

// Works in place, so the caller must pass fresh rectangles. For a 1920x1080 desktop and output,
// xCut 80 and xShift 120 turn the destination's 0..1920 into 80..1840 and then 200..1960. The
// ratio is 1920/1760, so the 40 columns beyond the right edge take 43 off the source, whose right
// edge becomes 1877, while the destination's right edge becomes 1919.
void ClipShrinkRects(Blt3DRect* src, Blt3DRect* dst, const ShrinkRecord* record) {
    const auto xCut = static_cast<LONG>(record->xCut);
    const auto yCut = static_cast<LONG>(record->yCut);
    const auto xShift = static_cast<LONG>(record->xShift);
    const auto yShift = static_cast<LONG>(record->yShift);
    const auto width = static_cast<LONG>(ShrinkOutputWidth(*record));
    const auto height = static_cast<LONG>(ShrinkOutputHeight(*record));
    dst->left += xCut;
    dst->right -= xCut;
    dst->top += yCut;
    dst->bottom -= yCut;
    dst->left += xShift;
    dst->right += xShift;
    // yShift is subtracted where xShift is added, because ComputeShrinkScale derives it with the
    // opposite sign.
    dst->top -= yShift;
    dst->bottom -= yShift;
    const LONG dstWidth = dst->right - dst->left;
    const LONG dstHeight = dst->bottom - dst->top;
    // An empty destination would make the ratios below divide by zero or turn negative, so it is
    // left as it is, unclipped.
    if (dstWidth <= 0 || dstHeight <= 0) return;
    const double rx = static_cast<double>(src->right - src->left) / dstWidth;
    const double ry = static_cast<double>(src->bottom - src->top) / dstHeight;
    if (dst->left < 0) {
        src->left += static_cast<LONG>(-dst->left * rx);
        dst->left = 0;
    }
    if (dst->top < 0) {
        src->top += static_cast<LONG>(-dst->top * ry);
        dst->top = 0;
    }
    if (dst->right > width) {
        src->right -= static_cast<LONG>((dst->right - width) * rx);
        dst->right = width - 1;
    }
    if (dst->bottom > height) {
        src->bottom -= static_cast<LONG>((dst->bottom - height) * ry);
        dst->bottom = height - 1;
    }
}

// Expects the destination as ClipShrinkRects left it. The left, top and bottom bands go through
// the blit table and overlap in the corners, which only writes zeroes twice.
void ClearShrinkBorders(GPESurf* surface, LONG left, LONG top, LONG right, LONG bottom, const ShrinkRecord* record) {
    if (!surface) return;
    const auto W = static_cast<LONG>(ShrinkOutputWidth(*record));
    const auto H = static_cast<LONG>(ShrinkOutputHeight(*record));
    const auto pitch = static_cast<DWORD>(surface->Stride());
    const auto bytes = static_cast<LONG>(surface->BytesPerPixel());
    const DWORD base = surface->OffsetInVideoMemory();
    auto clear = [&](LONG x, LONG y, LONG w, LONG h) {
        // Empty bands must stop here, because the dimension word holds each size less one and a 0
        // would wrap around. A band 200 wide and 1080 high packs as 1079 << 16 | 199.
        if (w <= 0 || h <= 0 || !BltRoutineTable.ClearVideoMemoryRect) return;
        const DWORD offset = base + static_cast<DWORD>(y) * pitch + static_cast<DWORD>(x * bytes);
        const DWORD dimension = static_cast<DWORD>(h - 1) << 16 | static_cast<DWORD>(w - 1);
        BltRoutineTable.ClearVideoMemoryRect(offset, dimension, pitch, surface);
    };
    clear(0, 0, left, H);
    clear(0, 0, W, top);
    clear(0, bottom, W, H - bottom);
    // The band right of the picture is written by the CPU.
    if (right < 0 || right >= W || right >= surface->Width()) return;
    auto* bits = static_cast<BYTE*>(surface->Buffer());
    if (!bits) return;
    for (LONG y = 0; y < H && y < surface->Height(); ++y)
        std::memset(bits + static_cast<size_t>(y) * pitch + static_cast<size_t>(right * bytes), 0,
                    static_cast<size_t>((W - right) * bytes));
}

// Keys are packed from the front: when only the second chain has one for this pipe, it lands in
// keys[0] and the result is 1. The top byte is masked off, leaving 24 bits.
DWORD CollectShrinkKeys(const ShrinkRecord* record, const OverlayChainInfo& chains, DWORD keys[2]) {
    DWORD count = 0;
    for (DWORD i = 0; i < chains.count && i < 2 && count < 2; ++i) {
        DWORD key = 0;
        if (chains.chains[i] && OverlayChainDestinationKey(chains.chains[i], record->Pipe, &key))
            keys[count++] = key & 0xFFFFFF;
    }
    return count;
}

// Surfaces that exist are reused, so later passes allocate nothing. If only one can be made it
// stays in the record, where DisableShrink deletes it.
bool MakeKeySurfaces(ShrinkRecord* record) {
    if (!record->KeySurfaceA) record->KeySurfaceA = AllocShrinkBuffer(record);
    if (!record->KeySurfaceB) record->KeySurfaceB = AllocShrinkBuffer(record);
    return record->KeySurfaceA && record->KeySurfaceB;
}

// The picture is composed in the work surfaces, and the shrink surface, which the pipe shows,
// receives only the finished result.
void CopyShrinkKeyed(const ShrinkRecord* record, const ShrinkCopy& copy, const DWORD* keys, DWORD count) {
    const GPESurf* a = record->KeySurfaceA;
    const GPESurf* b = record->KeySurfaceB;
    const GPESurf* shrink = record->ShrinkSurface;
    Blt3DInto(record, a, copy, SAMPLING_NEAREST);
    Blt3DInto(record, b, copy, SAMPLING_BILINEAR);
    // One pitch stands for both A and B, which relies on AllocShrinkBuffer having made them with
    // the same size and format.
    const auto pitch = static_cast<DWORD>(a->Stride());
    if (BltRoutineTable.CopyVideoMemory)
        for (DWORD i = 0; i < count; ++i)
            BltRoutineTable.CopyVideoMemory(a->OffsetInVideoMemory(), b->OffsetInVideoMemory(),
                                            ShrinkOutputWidth(*record), ShrinkOutputHeight(*record), keys[i], pitch);
    if (!BltRoutineTable.CopyVideoMemoryRect) return;
    const auto left = static_cast<DWORD>(copy.dst.left), top = static_cast<DWORD>(copy.dst.top);
    const auto right = static_cast<DWORD>(copy.dst.right), bottom = static_cast<DWORD>(copy.dst.bottom);
    BltRoutineTable.CopyVideoMemoryRect(b->OffsetInVideoMemory(), shrink->OffsetInVideoMemory(), left, top, right,
                                        bottom, left, top, right, bottom, pitch, static_cast<DWORD>(shrink->Stride()));
}

// A flag of 1 means the pointer was already applied for that pipe. Both start at 0, so the first
// call with a known pipe applies it too. A move from the first pipe to the second turns {1, 0}
// into {0, 1}, which lets a move back trigger again.
void RefreshPointerOnPipeChange(DWORD flags[2]) {
    const CursorPlane* plane = UsablePlane(HW_CURSOR_PLANE);
    if (!plane) return;
    const int index = plane->pipe == CURSOR_PIPE_IGA1 ? 0 : plane->pipe == CURSOR_PIPE_IGA2 ? 1 : -1;
    if (index < 0 || flags[index]) return;
    flags[index] = 1;
    flags[1 - index] = 0;
    ReapplyPointer(CursorPlaneOwner());
}

// The source's size, pitch and format are read once, so a change of rotation or desktop surface
// needs the thread stopped and started again; SourceOffset is read from the record on each copy.
// The 0 returned on every path differs from STILL_ACTIVE, which EndShrinkThread polls for.
DWORD ShrinkRefresh(LPVOID parameter) {
    auto* record = static_cast<ShrinkRecord*>(parameter);
    const ShrinkSource source = SourceOf(FirstDevice);
    GPESurf* shrink = record->ShrinkSurface;
    if (!source.surface || !shrink) return 0;
    ShrinkCopy copy{.sourcePitch = source.pitch,
                    .sourceFormat = SurfaceFormatValue(source.surface),
                    .sourceWidth = source.width,
                    .sourceHeight = source.height,
                    .src = {},
                    .dst = {}};
    ResetRects(source, shrink, &copy.src, &copy.dst);
    DWORD pointerPipeFlags[2] = {0, 0};
    while (record->Running) {
        // Going back to the loop condition lets a stop take effect even while the engines stay
        // busy.
        if (EngineBusyBits()) {
            Sleep(0);
            continue;
        }
        if (record->Changed) {
            // ClipShrinkRects alters its arguments, so without this reset the cuts of successive
            // changes would add up.
            ResetRects(source, shrink, &copy.src, &copy.dst);
            ClipShrinkRects(&copy.src, &copy.dst, record);
            ClearShrinkBorders(shrink, copy.dst.left, copy.dst.top, copy.dst.right, copy.dst.bottom, record);
            UpdateActiveOverlays();
            if (!SwCursorInUse) ReapplyPointer(CursorPlaneOwner());
            record->Changed = 0;
        }
        if (PipeMode == 4 && HardwareCursorEnabled()) RefreshPointerOnPipeChange(pointerPipeFlags);
        bool keyed = false;
        if (KeepsOverlayKeys()) {
            OverlayChainInfo chains{};
            GetActiveOverlayChain(&chains);
            DWORD keys[2] = {};
            const DWORD count = CollectShrinkKeys(record, chains, keys);
            if (count && !MakeKeySurfaces(record)) {
                // The record stays set up until the stop frees what was made.
                RETAILMSG(1, (u"Couldn't allocate shrink surface\n"));
                return 0;
            }
            // With no overlay active the work surfaces give their video memory back;
            // MakeKeySurfaces makes them anew once a key turns up.
            if (!chains.count) {
                DeleteSurfaceRef(&record->KeySurfaceA);
                DeleteSurfaceRef(&record->KeySurfaceB);
            }
            // Chains can be active without a key for this pipe. Work surfaces made earlier then
            // stay in use with a count of 0, and the filtered picture in B goes out without any
            // overlaid pixels.
            keyed = record->KeySurfaceA && record->KeySurfaceB;
            if (keyed) CopyShrinkKeyed(record, copy, keys, count);
        }
        if (!keyed) Blt3DInto(record, shrink, copy, SAMPLING_BILINEAR);
        Sleep(PASS_SLEEP_MS);
    }
    return 0;
}
