// The display device class. One object per monitor the graphics subsystem
// announces; object i drives pipe i mod 2. Device object 0 brings the hardware
// up in its constructor; every further object copies what it found.
#pragma once

#include "driver/2d/blt_routines.h"
#include "platform/gpe/ddgpe.h"
#include "platform/types.h"

class SurfaceHeap;

constexpr DWORD DIRECT_WINDOW_SLOTS = 16;

// Drive-strength and clock-skew values of the digital ports and the external
// transmitters; only the low byte of each word is used.
struct SkewSettings {
    DWORD value[12];
};
static_assert(sizeof(SkewSettings) == 48);

class Tamber : public DDGPE {
public:
    // Takes its pipe from NextDeviceIndex; pipe 0 runs the hardware start-up.
    Tamber();
    // The object on pipe 0 gives back the frame-buffer reservation; the
    // register windows and the start-up records stay for the driver's life.
    ~Tamber() override;

    // Slot 49: the primary flip's start address is written by the overlay
    // code, so showing a surface after a vertical-blank wait does nothing here.
    void ShowSurface(DDGPESurf* pSurf, BOOL bWaitForVBlank) override;

    // Surfaces from the shared video heap or system memory (surface_alloc.cpp).
    using DDGPE::AllocSurface;
    SCODE AllocSurface(GPESurf** ppSurf, int width, int height, EGPEFormat format, int surfaceFlags) override;
    SCODE AllocSurface(DDGPESurf** ppSurf, int width, int height, EGPEFormat format, EDDGPEPixelFormat pixelFormat,
                       int surfaceFlags) override;

    // The pointer (driver/2d/pointer_shape.cpp): its shape and position on
    // the planes that carry it, or on the software cursor.
    SCODE SetPointerShape(GPESurf* pMask, GPESurf* pColorSurf, int xHot, int yHot, int cX, int cY) override;
    SCODE MovePointer(int x, int y) override;

    // The one mode offered, row DisplayModeNum, and its mode set (mode_set.cpp).
    SCODE GetModeInfo(GPEMode* pMode, int modeNo) override;
    int NumModes() override;
    SCODE SetMode(int modeId, HPALETTE* pPalette) override;

    // Device operations (device_ops.cpp, power.cpp).
    SCODE SetPalette(const PALETTEENTRY* pSrc, USHORT firstEntry, USHORT numEntries) override;
    int InVBlank() override;
    void PowerHandler(BOOL bOff) override;
    void GetPhysicalVideoMemory(ULONG* pPhysicalMemoryBase, ULONG* pVideoMemorySize) override;
    void GetVirtualVideoMemory(ULONG_PTR* pVirtualMemoryBase, ULONG* pVideoMemorySize) override;
    int IsBusy() override;
    void WaitForNotBusy() override;

    // Every escape the class library does not answer itself (escape_dispatch.cpp).
    int DeviceEscape(ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) override;

    // The blit front end (driver/2d/blt.cpp, blt_select.cpp): the routine it
    // chooses is stored in BltRoutine and run by WrappedBlt.
    SCODE BltPrepare(GPEBltParms* pBltParms) override;
    SCODE BltComplete(GPEBltParms* pBltParms) override;
    SCODE WrappedBlt(GPEBltParms* pBltParms);
    SCODE EmulatedBltWrapper(GPEBltParms* pBltParms);
    void BltFunctionSelecter(GPEBltParms* pBltParms);
    int BltSizeGate(GPEBltParms* pBltParms);
    void StoreBltRoutine(GPEBltFunction routine);
    void ExcludeSwCursor(GPEBltParms* pBltParms);
    // The trampoline of one blit entry of BltRoutineTable, and of the 24-to-32
    // conversion that is installed without the table.
    template <BltEntry BltRoutineSet::*Entry>
    SCODE TableBlt(GPEBltParms* pBltParms);
    SCODE Cvt24To32Blt(GPEBltParms* pBltParms);

    // The line front end (driver/2d/line.cpp): Line leaves in pLine either
    // the trampoline of the solid-line entry of BltRoutineTable or the
    // class library's emulated line wrapped for the cursor and rotation.
    SCODE Line(GPELineParms* pLineParms, EGPEPhase phase) override;
    SCODE WrappedEmulatedLine(GPELineParms* pLineParms);
    SCODE TableLine(GPELineParms* pLineParms);

    // False when the start-up could not bring the hardware up (no display
    // function, no address space, a window that would not map): such an
    // object must not be handed to the class library.
    bool HardwareReady() const { return m_hardwareReady; }

    // Fields in the order of the device record.
    DWORD m_frameBufferPhysical = 0;  // FrameBufferPhys plus the frame-buffer offset
    PUCHAR m_frameBufferVirtual = nullptr;
    DWORD m_usableVideoMemory = 0;
    SurfaceHeap* m_videoHeap = nullptr;  // the shared heap, set at the first mode set
    DWORD VideoPortSelector = 0;         // four-character code of the chosen video port
    PUCHAR m_registerWindow = nullptr;
    DWORD m_frameBufferOffset = 0;       // always 0
    SkewSettings m_defaultSkew{};
    SkewSettings m_appliedSkew{};
    DWORD m_bytesPerPixel = 0;
    DWORD m_widthBeforeRotation = 0;
    DWORD m_heightBeforeRotation = 0;
    DWORD SavedCursorPosition[2] = {};
    DWORD PrimaryOffset = 0;
    DWORD HardwareRotation = 0;
    DWORD Rotation = 0;                  // RotationDegree code 0-3
    GPESurf* RotationSurface = nullptr;
    DWORD m_directWindowSurface[DIRECT_WINDOW_SLOTS] = {};
    DWORD m_directWindowRefs[DIRECT_WINDOW_SLOTS] = {};
    DWORD m_directWindowSpare[DIRECT_WINDOW_SLOTS] = {};
    DWORD m_directWindowCount = 0;
    DWORD DeviceIndex = 0;               // 0 IGA1, 1 IGA2
    GPEBltFunction BltRoutine = nullptr;
    DWORD EngineMode = 0;

private:
    bool StartHardware();
    bool MapRegisterWindows();
    bool MapFrameBuffer();
    void ChooseStartMode();
    void ReserveTopOfVideoMemory();

    // The current row as GetModeInfo reports it: virtual screen and rotation applied.
    GPEMode DescribeMode() const;
    bool AllocModeSurfaces();
    void ReleaseModeSurfaces();

    bool m_hardwareReady = false;
    GPEMode m_currentMode{};
};
