// What every Blt3D build computes before it writes a word: the triangle that
// covers the destination rectangle twice over, turned by the rotation, and
// the texture coordinates at its corners.
#pragma once

#include "driver/3dutils/blitter3d.h"
#include "platform/types.h"

struct QuadVertex3D {
    float x, y, u, v;
};

struct Quad3D {
    QuadVertex3D vertex[3];
};

struct TexCoords3D {
    float u0, v0, u1, v1;
};

// Smallest n with 2^n >= size (0 for sizes 0 and 1).
DWORD Log2Ceil(DWORD size);

// Newer core: the texture is the source width rounded up to 16 texels wide.
// With `mirror` the v coordinates run from the source's bottom row up, so
// the destination's top edge meets the centre of the rectangle's last row.
TexCoords3D NewerTexCoords(DWORD srcWidth, DWORD srcHeight, Blt3DRect src, bool mirror);
// Older core: a power-of-two texture; the far coordinate is moved out for
// enlargements of 2x and 4x or more (destination over source right/bottom edge).
TexCoords3D OlderTexCoords(DWORD srcWidth, DWORD srcHeight, Blt3DRect src, Blt3DRect dst);

// The three vertices for a rotation of 0-3 quarter turns clockwise.
Quad3D TurnedQuad(Blt3DRect dst, DWORD rotation, TexCoords3D tex);
