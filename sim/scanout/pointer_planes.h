// The pointer planes the display engine lays over a pipe's picture: the
// hardware cursor (a 64 x 64 two-plane image with two colours) and the two
// icon planes (64 x 64 pixels x-8-8-8 with a transparent key colour). Each
// enabled plane goes into the picture of the pipe its control word names, at
// its position, from its image offset on, clipped at the picture's edges.
//
// The hardware cursor's pixels, by AND and XOR bit: 1/0 transparent, 0/0 the
// background colour register, 0/1 the foreground colour register, 1/1 the
// screen pixel inverted. Colour registers hold 10 bits per component.
#pragma once

#include "platform/types.h"
#include "sim/board.h"

namespace sim::scanout {

struct PipePicture;

// Lays the planes shown on picture.pipe over its pixels.
void CompositePointerPlanes(Board& board, PipePicture& picture);

// The planes' registers, which the picture reads as stored.
void DeclarePointerPlaneRegisters(Board& board);

}  // namespace sim::scanout
