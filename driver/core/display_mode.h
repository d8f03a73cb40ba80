// The display-mode escape: switches every output to another row of the mode
// table while the desktop keeps its surfaces, shows a temporary primary
// painted by an outside painting library or by the built-in checkerboard, and
// puts everything back on leave.
#pragma once

#include "platform/types.h"

class GPESurf;
class Tamber;

// The escape's input record.
struct DisplayModeRequest {
    DWORD phase;          // non-zero enter, 0 leave
    DWORD width;          // of the picture before the virtual screen and rotation
    DWORD height;
    DWORD bpp;            // 8, 16 or 32
    DWORD paintArgument;  // handed to the painting library as it is
    DWORD modeIndex;      // the ModeTimingTable row to switch to
};
static_assert(sizeof(DisplayModeRequest) == 24);

constexpr DWORD DAC_ENTRIES = 256;

// What an enter phase changed, kept until the leave puts it back; zero
// while no switch is in force.
struct DisplayModeSaveBlock {
    DWORD paletteSaved;  // 1 when the enter saved the DAC (8 bits per pixel)
    UCHAR sr33;
    DWORD palette[DAC_ENTRIES];  // 0x00RRGGBB, as the DAC gave them back
    DWORD mode;                  // DisplayModeNum before the switch
    DWORD outputs;               // DisplayDevice from the registry
    DWORD primaryOffsets[2];     // PrimaryOffset of device objects 0 and 1
    DWORD pipeOffsets[2];        // DesktopStartOffsets
    DWORD rotationSource;        // RotationSourceOffset
    GPESurf* primaries[2];
    GPESurf* cursorMask;         // the saved pointer shape's mask copy
    DWORD planesOn;              // bit per pointer plane that was on before the switch
    GPESurf* temporaryPrimary;
    GPESurf* temporaryRotationSurface;
    GPESurf* rotationSurface;    // device object 0's RotationSurface before the switch
};

// The DAC palette selections of LoadDacPalette.
constexpr DWORD DAC_FIRST_PALETTE = 1;
constexpr DWORD DAC_SECOND_PALETTE = 2;

// The 256 entries of the first palette, read back from the DAC.
void SaveDacPalette(DWORD* entries);
// Writes 256 entries into the first palette (mode DAC_FIRST_PALETTE, the
// bytes as they are) or the second (any other mode, each 6-bit channel
// widened as the second palette's default load widens it).
void LoadDacPalette(const DWORD* entries, DWORD mode);

// The standard VGA 256-colour palette, 6 bits per channel, as the first
// palette gets it while an 8-bit switch is in force.
extern const DWORD StandardVgaPalette[DAC_ENTRIES];

// 100-pixel squares, light first on even square rows; 8, 16 and 32 bits per
// pixel (other depths paint nothing).
void PaintCheckerboard(void* bits, LONG stride, DWORD width, DWORD height, DWORD bpp);

// The class library's primary-surface field of the device.
void SetPrimarySurface(Tamber* device, GPESurf* surface);

// The painting library's export: non-zero on success.
using PaintPseudoFunction = int (*)(void* bits, int stride, int width, int height, int bpp, int paintArgument);
