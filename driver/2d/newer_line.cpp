// Solid lines of the newer engine (RK60, RK70, RK80): copy-pen lines on
// video memory go to the engine's line command with the class library's
// Bresenham terms; every other line is the class library's emulated line,
// drawn only once the engine has taken the lines before it.
#include <type_traits>

#include "driver/2d/blt_routines.h"
#include "driver/2d/line_front.h"
#include "driver/2d/line_terms.h"
#include "driver/2d/newer_engine.h"
#include "driver/2d/rotation_aids.h"
#include "driver/agp/cm.h"
#include "driver/core/device_objects.h"
#include "driver/core/hw_globals.h"
#include "driver/core/driver_config.h"
#include "driver/core/tamber.h"
#include "platform/gpe/gpe_surf.h"

namespace newer2d {
namespace {

using namespace r2d;

constexpr DWORD LINE_RESERVE = 200;
constexpr DWORD TWO_DEVICE_OBJECTS = 4;  // PipeMode
constexpr BYTE COPY_PEN_ROP3 = 0xF0;     // R2_COPYPEN: the pen colour
constexpr DWORD OCTANT_DIRECTIONS = command::LINE_Y_MAJOR | command::X_DECREASING | command::Y_DECREASING;
constexpr const DWORD* OCTANT_BITS =
    OctantDirectionBits<command::LINE_Y_MAJOR, command::X_DECREASING, command::Y_DECREASING>;

// Set after a line given to the engine, one per build: the next emulated
// line must not draw under it.
template <class Build>
DWORD LinePendingFlag = 0;

bool OnTurnedSurface(const GPESurf* s) {
    return HardwareRotationOn() && s->InVideoMemory() && s->OffsetInVideoMemory() != FirstDevice->PrimaryOffset;
}

bool EngineDraws(const GPELineParms* p) {
    const GPESurf* dst = p->pDst;
    const DWORD fore = p->mix & 0xFF, back = (p->mix >> 8) & 0xFF;
    if (!dst->InVideoMemory() || !HasLineEngineDepth(dst) || fore != back || PipeMode == TWO_DEVICE_OBJECTS ||
        fore != R2_COPYPEN || p->iDir < 0 || p->iDir > 7)
        return false;
    // The pixel count has 12 bits: a longer line would be cut short.
    if (p->cPels < 0 || static_cast<DWORD>(p->cPels) > dimension::LINE_PIXELS.Mask()) return false;
    // The engine's turned coordinates fit the primary alone; another surface
    // the hardware keeps turned is drawn through a window.
    return !OnTurnedSurface(dst);
}

template <class Build>
void WriteLine(Build& build, const GPELineParms* p) {
    const GPESurf* dst = p->pDst;
    const LineTerms t = ScaledLineTerms(p);
    const RECTL clip = LineClipOf(p);
    const DWORD cmd = command::ROP3.Put(COPY_PEN_ROP3) | command::LINE | OCTANT_BITS[p->iDir];
    build.Write(R2dDstBase, dst->OffsetInVideoMemory() >> 3);
    build.Write(R2dMode, OperationMode(dst));
    build.Write(R2dFgColor, p->solidColor);
    build.Write(R2dLineStyle, line::SOLID_STYLE);
    build.Write(R2dDimension, dimension::LINE_PIXELS.Put(static_cast<DWORD>(p->cPels)));
    build.Write(R2dSrcPos, line::K1.Put(static_cast<DWORD>(t.k1)) | line::K2.Put(static_cast<DWORD>(t.k2)));
    build.Write(R2dLineError, line::ERROR.Put(static_cast<DWORD>(t.e)));
    build.Write(R2dDstPos, Position(p->xStart, p->yStart));
    build.Write(R2dClipTopLeft, Position(clip.left, clip.top));
    build.Write(R2dClipBottomRight, Position(clip.right - 1, clip.bottom - 1));
    build.Write(R2dPitch, (static_cast<DWORD>(dst->Stride()) & 0xFFF8) << 13);
    if (!HardwareRotationOn()) {
        build.Write(R2dCommand, cmd);
        return;
    }
    // The primary the hardware keeps turned: start, clip and octant turned
    // into the frame the display scans, and its row length.
    const TurnedLine turned = TurnLine(p, clip, RotationCode(), FirstDevice->ScreenWidth(), FirstDevice->ScreenHeight());
    build.Write(R2dDstPos, turned.position);
    build.Write(R2dClipTopLeft, turned.clipTopLeft);
    build.Write(R2dClipBottomRight, turned.clipBottomRight);
    build.Write(R2dPitch, (EnginePitch(dst) & 0xFFF8) << 13);
    build.Write(R2dCommand, (cmd & ~OCTANT_DIRECTIONS) | OCTANT_BITS[turned.octant]);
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
        DrainLineEngine(R2dDstBase, base::DST.Mask());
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
