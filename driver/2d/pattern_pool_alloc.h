// Filling the pattern pools: 60 video-memory surfaces of 64 x 1 pixels at
// each of 8, 16 and 32 bits, made once by device object 0's first engine
// set-up.
#pragma once

#include "platform/types.h"

class Tamber;

// True once AllocPatternPool has filled the pools.
bool PatternPoolExists();
// 1 when every surface was allocated from the device's video memory, 0 at
// the first that was not.
DWORD AllocPatternPool(Tamber* device);
