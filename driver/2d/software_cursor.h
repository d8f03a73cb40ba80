// The software cursor: drawn into the frame buffer by the CPU when no plane
// carries the pointer. Each device object keeps its own: the pixels saved
// under the cursor and its AND and XOR masks expanded to one byte a pixel.
// The blit and line front ends switch it off around drawing that touches it.
#pragma once

#include "platform/types.h"

class GPESurf;
class Tamber;

constexpr DWORD SW_CURSOR_MAX_SIZE = 64;                 // pixels on a side
constexpr DWORD SW_CURSOR_SAVE_BYTES = 16384;            // 64 x 64 at 32 bpp
constexpr DWORD SW_CURSOR_MASK_BYTES = 4096;             // 64 x 64, a byte a pixel

struct SoftwareCursorState {
    DWORD shown;      // the cursor is drawn
    DWORD hidden;     // the current shape is empty: nothing is drawn until a new one comes
    RECTL rect;       // where the cursor is drawn, in screen coordinates: left, top, left + cX, top + cY
    DWORD excluded;   // drawing has taken the cursor off; CursorOn and CursorOff wait for BltComplete
    DWORD width;      // cX
    DWORD height;     // cY
    DWORD hotX;
    DWORD hotY;
    BYTE saveUnder[SW_CURSOR_SAVE_BYTES];  // rows of the drawn rectangle's width x bytes per pixel
    BYTE xorMask[SW_CURSOR_MASK_BYTES];    // 0x00 or 0xFF a pixel, rows of cX
    BYTE andMask[SW_CURSOR_MASK_BYTES];
};

SoftwareCursorState& SoftwareCursorOf(Tamber* device);

// Draws the cursor (saving what it covers) and takes it off again (putting
// back exactly the saved bytes). Each does nothing while drawing has it
// excluded, while the shape is empty, or when it is already in that state.
void CursorOn(Tamber* device);
void CursorOff(Tamber* device);

// A new shape: a mask of cX x 2cY 1-bit rows (AND rows, then XOR rows). A
// shape larger than 64 x 64 is clipped to its top-left 64 x 64 pixels.
void SetSwCursorShape(Tamber* device, GPESurf* mask, GPESurf* colour, int hotX, int hotY, int cX, int cY);
// The cursor at a new pointer position; (-1, -1) changes nothing.
void MoveSwCursor(Tamber* device, int x, int y);
// The screen rectangle where it lies in the frame buffer of a rotated screen.
void RotateSwCursorRect(RECTL* rect, DWORD rotation, const GPESurf* primary, const GPESurf* rotationSurface);
