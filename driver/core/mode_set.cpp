// Tamber's mode set and mode queries. The driver offers the class library one
// mode: row DisplayModeNum of the mode table, chosen at start-up or by the
// display-mode escape.
#include <algorithm>
#include <array>
#include <new>

#include "driver/core/debug_zones.h"
#include "driver/core/device_objects.h"
#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/core/mode_set.h"
#include "driver/core/tamber.h"
#include "driver/display/display_engine.h"
#include "driver/display/display_lock.h"
#include "driver/display/gamma.h"
#include "driver/display/mode_table.h"
#include "driver/display/output_manager.h"
#include "driver/display/output_settings.h"
#include "driver/display/pipe_geometry.h"
#include "platform/gpe/surface_heap.h"

SurfaceHeap* VideoHeap;
DWORD PowerState;

namespace {

constexpr int LAST_MODE_NUMBER = MODE_TIMING_ROWS - 1;

const ModeTimingRow* CurrentRow() {
    return DisplayModeNum < MODE_TIMING_ROWS ? &ModeTimingTable[DisplayModeNum] : nullptr;
}

// The desktop's size before rotation: a virtual screen doubles the width
// (odd VirtualScreen values) or the height (even ones).
SIZE DesktopSize(const ModeTimingRow& row) {
    SIZE size{static_cast<LONG>(row.width), static_cast<LONG>(row.height)};
    if (VirtualScreen & 1)
        size.cx *= 2;
    else if (VirtualScreen)
        size.cy *= 2;
    return size;
}

HPALETTE CreateModePalette(const ModeTimingRow& row) {
    if (row.bpp == 8)
        return EngCreatePalette(PAL_INDEXED, 256, reinterpret_cast<const ULONG*>(DriverDefaultPalette()), 0, 0, 0);
    ColorMasks[0] = row.redMask;
    ColorMasks[1] = row.greenMask;
    ColorMasks[2] = row.blueMask;
    ColorMasks[3] = row.alphaMask;
    return EngCreatePalette(PAL_BITFIELDS, row.alphaMask ? 4 : 3, ColorMasks, 0, 0, 0);
}

}  // namespace

const PALETTEENTRY* DriverDefaultPalette() {
    static const std::array<PALETTEENTRY, 256> palette = [] {
        static constexpr PALETTEENTRY FIRST[10] = {
            {0, 0, 0, 0},       {0x80, 0, 0, 0},    {0, 0x80, 0, 0},       {0x80, 0x80, 0, 0},
            {0, 0, 0x80, 0},    {0x80, 0, 0x80, 0}, {0, 0x80, 0x80, 0},    {0xC0, 0xC0, 0xC0, 0},
            {0xC0, 0xDC, 0xC0, 0}, {0xA6, 0xCA, 0xF0, 0}};
        static constexpr PALETTEENTRY LAST[10] = {
            {0xFF, 0xFB, 0xF0, 0}, {0xA0, 0xA0, 0xA4, 0}, {0x80, 0x80, 0x80, 0}, {0xFF, 0, 0, 0},
            {0, 0xFF, 0, 0},       {0xFF, 0xFF, 0, 0},    {0, 0, 0xFF, 0},       {0xFF, 0, 0xFF, 0},
            {0, 0xFF, 0xFF, 0},    {0xFF, 0xFF, 0xFF, 0}};
        std::array<PALETTEENTRY, 256> entries{};
        std::copy_n(GPEDefaultPalette(), entries.size(), entries.begin());
        std::copy(std::begin(FIRST), std::end(FIRST), entries.begin());
        std::copy(std::begin(LAST), std::end(LAST), entries.end() - std::size(LAST));
        return entries;
    }();
    return palette.data();
}

GPEMode Tamber::DescribeMode() const {
    const ModeTimingRow& row = *CurrentRow();
    const SIZE desktop = DesktopSize(row);
    GPEMode mode{static_cast<int>(row.modeId), desktop.cx, desktop.cy, static_cast<int>(row.bpp),
                 static_cast<int>(row.refresh), static_cast<EGPEFormat>(row.format)};
    if (Rotation & 1) std::swap(mode.width, mode.height);
    return mode;
}

SCODE Tamber::GetModeInfo(GPEMode* pMode, int modeNo) {
    DEBUGMSG(ZONE_INIT, (u"Tamber::GetModeInfo\r\n"));
    if (!pMode || modeNo < 0 || modeNo > LAST_MODE_NUMBER || !CurrentRow()) return E_INVALIDARG;
    // Every number names the one mode offered.
    *pMode = DescribeMode();
    return S_OK;
}

int Tamber::NumModes() {
    DEBUGMSG(ZONE_INIT, (u"Tamber::NumModes\r\n"));
    return 1;
}

SCODE Tamber::SetMode(int /*modeId*/, HPALETTE* pPalette) {
    DEBUGMSG(ZONE_INIT, (u"Tamber::SetMode\r\n"));
    const ModeTimingRow* row = CurrentRow();
    if (!row) return E_INVALIDARG;
    DisplayEngineLock engineLock;

    // A repeated mode set gives back the surfaces of the previous one first.
    ReleaseModeSurfaces();
    m_currentMode = DescribeMode();
    m_pMode = &m_currentMode;
    const SIZE desktop = DesktopSize(*row);
    m_widthBeforeRotation = static_cast<DWORD>(desktop.cx);
    m_heightBeforeRotation = static_cast<DWORD>(desktop.cy);
    m_nScreenWidth = m_currentMode.width;
    m_nScreenHeight = m_currentMode.height;
    m_bytesPerPixel = row->bpp / 8;
    SmallModeFlag = m_widthBeforeRotation < SMALL_MODE_WIDTH ? 1 : 0;

    // One heap for the driver's life: a second one over the same memory
    // would hand out blocks that live surfaces of the first still hold.
    if (DeviceIndex == 0 && !VideoHeap) VideoHeap = new (std::nothrow) SurfaceHeap(UsableVideoMemory, 0);
    m_videoHeap = VideoHeap;
    if (!m_videoHeap) {
        RETAILMSG(1, (u"new SurfaceHeap failed\n"));
        return E_OUTOFMEMORY;
    }
    if (!AllocModeSurfaces()) {
        ReleaseModeSurfaces();
        return E_OUTOFMEMORY;
    }

    if (DeviceIndex == 0) DesktopStartOffsets[0] = PrimaryOffset;
    DesktopStartOffsets[1] = PrimaryOffset;
    Setup2DEngineMode(this);
    const DWORD displayDevice = ReadDriverDword(u"DisplayDevice");
    ReadGammaRegistry();
    LoadGammaLUT();
    // With two monitors only the second object's mode set switches the outputs.
    if (!(MonitorCount == 2 && DeviceIndex == 0)) {
        SetupOutputDevices();
        SetActiveOutputDevices(displayDevice);
        ApplyTVSettings();
        PowerState = POWER_STATE_ON;
    }
    if (pPalette) *pPalette = CreateModePalette(*row);
    return S_OK;
}

bool Tamber::AllocModeSurfaces() {
    const EGPEFormat format = m_currentMode.format;
    if (AllocSurface(&m_pPrimarySurface, m_nScreenWidth, m_nScreenHeight, format, GPE_REQUIRE_VIDEO_MEMORY) < 0) {
        RETAILMSG(1, (u"Couldn't allocate primary surface\n"));
        return false;
    }
    if (HardwareRotation && Rotation && ChipId == CHIP_RK20 &&
        AllocSurface(&RotationSurface, m_nScreenWidth, m_nScreenHeight, format, GPE_REQUIRE_VIDEO_MEMORY) < 0) {
        RETAILMSG(1, (u"Couldn't allocate hardware rotation surface\n"));
        return false;
    }
    PrimaryOffset = m_pPrimarySurface->OffsetInVideoMemory();
    // Software rotation draws into the rotated primary; the frame buffer the
    // pipe shows keeps the unrotated size.
    if (Rotation && !HardwareRotation &&
        AllocSurface(&RotationSurface, static_cast<int>(m_widthBeforeRotation),
                     static_cast<int>(m_heightBeforeRotation), format, GPE_REQUIRE_VIDEO_MEMORY) < 0) {
        RETAILMSG(1, (u"Couldn't allocate software rotation surface\n"));
        return false;
    }
    return true;
}

void Tamber::ReleaseModeSurfaces() {
    delete RotationSurface;
    RotationSurface = nullptr;
    if (m_pVisibleSurface == m_pPrimarySurface) m_pVisibleSurface = nullptr;
    if (m_pFlipTarget == m_pPrimarySurface) m_pFlipTarget = nullptr;
    delete m_pPrimarySurface;
    m_pPrimarySurface = nullptr;
}
