// What the test painting library paints, shared with the tests that look at it.
#pragma once

namespace painter_test {

constexpr int PAINTER_FAIL = 0xFA11;
constexpr unsigned char LIGHT_INDEX = 0x0F;

// Tiles of 7 x 5 pixels, alternating; the paint argument shifts the phase.
constexpr bool TileOn(int x, int y, int paintArgument) { return (x / 7 + y / 5 + paintArgument) % 2 == 0; }

}  // namespace painter_test
