// The display device class. One object per monitor the graphics subsystem
// announces; object i drives pipe i mod 2. Device object 0 brings the hardware
// up in its constructor; every further object copies what it found.
#pragma once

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

    bool m_hardwareReady = false;
};
