// Solid lines of the newer engine (RK60, RK70, RK80): copy-pen lines on
// video memory go to the engine's line command with the class library's
// Bresenham terms; every other line is the class library's emulated line,
// drawn only once the engine has taken the lines before it.
#include <cstdlib>
#include <type_traits>

#include "driver/2d/blt_routines.h"
#include "driver/2d/newer_engine.h"
#include "driver/2d/rotation_aids.h"
#include "driver/agp/cm.h"
#include "driver/agp/engine_io.h"
#include "driver/core/device_objects.h"
#include "driver/core/driver_config.h"
#include "driver/core/tamber.h"
#include "platform/gpe/gpe_surf.h"

namespace newer2d {
namespace {

using namespace r2d;

constexpr DWORD LINE_RESERVE = 200;
constexpr DWORD TWO_DEVICE_OBJECTS = 4;  // PipeMode
constexpr BYTE COPY_PEN_ROP3 = 0xF0;     // R2_COPYPEN: the pen colour
constexpr LONG TERM_LIMIT = 8192;        // the terms must fit the engine's 14- and 15-bit fields
// A write the engine takes only after every write before it, and how it reads back.
constexpr DWORD DRAIN_MARK = 0xAAAA5555;
constexpr DWORD DRAIN_SEEN = DRAIN_MARK & base::DST.Mask();

constexpr DWORD OCTANT_DIRECTIONS = command::LINE_Y_MAJOR | command::X_DECREASING | command::Y_DECREASING;
// By octant (0 x-major +x+y, then counter-clockwise on the screen).
constexpr DWORD OCTANT_BITS[8] = {
    0,
    command::LINE_Y_MAJOR,
    command::LINE_Y_MAJOR | command::X_DECREASING,
    command::X_DECREASING,
    command::X_DECREASING | command::Y_DECREASING,
    command::LINE_Y_MAJOR | command::X_DECREASING | command::Y_DECREASING,
    command::LINE_Y_MAJOR | command::Y_DECREASING,
    command::Y_DECREASING,
};

// Set after a line given to the engine, one per build: the next emulated
// line must not draw under it.
template <class Build>
DWORD LinePendingFlag = 0;

bool HasEngineDepth(const GPESurf* s) { return s->Bpp() == 8 || s->Bpp() == 16 || s->Bpp() == 32; }

bool OnTurnedSurface(const GPESurf* s) {
    return HardwareRotationOn() && s->InVideoMemory() && s->OffsetInVideoMemory() != FirstDevice->PrimaryOffset;
}

bool EngineDraws(const GPELineParms* p) {
    const GPESurf* dst = p->pDst;
    const DWORD fore = p->mix & 0xFF, back = (p->mix >> 8) & 0xFF;
    if (!dst->InVideoMemory() || !HasEngineDepth(dst) || fore != back || PipeMode == TWO_DEVICE_OBJECTS ||
        fore != R2_COPYPEN || p->iDir < 0 || p->iDir > 7)
        return false;
    // The pixel count has 12 bits: a longer line would be cut short.
    if (p->cPels < 0 || static_cast<DWORD>(p->cPels) > dimension::LINE_PIXELS.Mask()) return false;
    // The engine's turned coordinates fit the primary alone; another surface
    // the hardware keeps turned is drawn through a window.
    return !OnTurnedSurface(dst);
}

struct Terms {
    long long k1, k2, e;
};

// Halved together until each fits, which keeps the slope and the error's
// place between the steps.
Terms ScaledTerms(const GPELineParms* p) {
    Terms t{p->dN, static_cast<long long>(p->dN) - p->dM, static_cast<long long>(p->dN) + p->llGamma};
    while (t.k1 >= TERM_LIMIT || std::llabs(t.e) >= TERM_LIMIT || -t.k2 >= TERM_LIMIT) {
        t.k1 >>= 1;
        t.k2 >>= 1;
        t.e >>= 1;
    }
    return t;
}

RECTL ClipOf(const GPELineParms* p) {
    if (p->prclClip) return *p->prclClip;
    return RECTL{0, 0, p->pDst->Width(), p->pDst->Height()};
}

DWORD Edge(LONG high, LONG low) { return Position(low, high); }

template <class Build>
void WriteLine(Build& build, const GPELineParms* p) {
    const GPESurf* dst = p->pDst;
    const Terms t = ScaledTerms(p);
    const RECTL clip = ClipOf(p);
    const DWORD cmd = command::ROP3.Put(COPY_PEN_ROP3) | command::LINE | OCTANT_BITS[p->iDir];
    build.Write(R2dDstBase, dst->OffsetInVideoMemory() >> 3);
    build.Write(R2dMode, OperationMode(dst));
    build.Write(R2dFgColor, p->solidColor);
    build.Write(R2dLineStyle, line::SOLID_STYLE);
    build.Write(R2dDimension, dimension::LINE_PIXELS.Put(static_cast<DWORD>(p->cPels)));
    build.Write(R2dSrcPos, line::K1.Put(static_cast<DWORD>(t.k1)) | line::K2.Put(static_cast<DWORD>(t.k2)));
    build.Write(R2dLineError, line::ERROR.Put(static_cast<DWORD>(t.e)));
    build.Write(R2dDstPos, Position(p->xStart, p->yStart));
    build.Write(R2dClipTopLeft, Edge(clip.top, clip.left));
    build.Write(R2dClipBottomRight, Edge(clip.bottom - 1, clip.right - 1));
    build.Write(R2dPitch, (static_cast<DWORD>(dst->Stride()) & 0xFFF8) << 13);
    if (!HardwareRotationOn()) {
        build.Write(R2dCommand, cmd);
        return;
    }
    // The primary the hardware keeps turned: start, clip and octant turned
    // into the frame the display scans, and its row length.
    const DWORD rotation = RotationCode();
    const LONG W = FirstDevice->ScreenWidth(), H = FirstDevice->ScreenHeight();
    const LONG x = p->xStart, y = p->yStart;
    DWORD pos = 0, topLeft = 0, bottomRight = 0;
    switch (rotation) {
    case 1:
        pos = Edge(x, H - 1 - y);
        topLeft = Edge(clip.left, H - clip.bottom);
        bottomRight = Edge(clip.right - 1, H - 1 - clip.top);
        break;
    case 2:
        pos = Edge(H - 1 - y, W - 1 - x);
        topLeft = Edge(H - clip.bottom, W - clip.right);
        bottomRight = Edge(H - 1 - clip.top, W - 1 - clip.left);
        break;
    default:
        pos = Edge(W - 1 - x, y);
        topLeft = Edge(W - clip.right, clip.top);
        bottomRight = Edge(W - 1 - clip.left, clip.bottom - 1);
        break;
    }
    build.Write(R2dDstPos, pos);
    build.Write(R2dClipTopLeft, topLeft);
    build.Write(R2dClipBottomRight, bottomRight);
    build.Write(R2dPitch, (EnginePitch(dst) & 0xFFF8) << 13);
    build.Write(R2dCommand, (cmd & ~OCTANT_DIRECTIONS) | OCTANT_BITS[(p->iDir + 2 * rotation) & 7]);
}

// Always through the register window, in both builds: the engine answers
// the marker only after it has taken every earlier write.
void Drain() {
    const DWORD saved = ReadEngineRegister(R2dDstBase);
    WriteEngineRegister(R2dDstBase, DRAIN_MARK);
    while ((ReadEngineRegister(R2dDstBase) & base::DST.Mask()) != DRAIN_SEEN) {
    }
    WriteEngineRegister(R2dDstBase, saved);
}

template <class Build>
SCODE EmulatedSolidLine(GPELineParms* p) {
    GPESurf* dst = p->pDst;
    Tamber* device = FirstDevice;
    const bool windowed = OnTurnedSurface(dst);
    // Without its window the CPU would draw unrotated into turned memory.
    if (windowed && !AllocDirectHW(device, dst, static_cast<DWORD>(dst->Width()), static_cast<DWORD>(dst->Height())))
        return E_FAIL;
    if (LinePendingFlag<Build>) {
        LinePendingFlag<Build> = 0;
        Drain();
    }
    const SCODE result = device->EmulatedLine(p);
    if (windowed) FreeDirectHW(device, dst, 0);
    return result;
}

}  // namespace

// The direct build waits before it decides; neither build waits after its
// command.
template <class Build>
SCODE AcceleratedSolidLine(GPELineParms* p) {
    if constexpr (std::is_same_v<Build, DirectBuild>) WaitIdle();
    if (!EngineDraws(p)) return EmulatedSolidLine<Build>(p);
    Build build;
    if (!build.Open(LINE_RESERVE)) return EmulatedSolidLine<Build>(p);
    WriteLine(build, p);
    build.Close();
    LinePendingFlag<Build> = 1;
    return 0;
}

}  // namespace newer2d

namespace {

void StoreLineRoutine() {
    BltRoutineTable.AcceleratedSolidLine = CmdManagerInstance->disabled
                                               ? newer2d::AcceleratedSolidLine<newer2d::DirectBuild>
                                               : newer2d::AcceleratedSolidLine<newer2d::CommandRunBuild>;
}

}  // namespace

// One routine serves the three chips.
void SetLineRoutineRK60() { StoreLineRoutine(); }
void SetLineRoutineRK80() { StoreLineRoutine(); }
