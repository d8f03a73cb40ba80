// The engines' command queues: 512 KB each, taken from the top of video memory
// the first time, and their start and end words written into the chip.
#pragma once

#include "platform/types.h"

class Tamber;

constexpr DWORD ENGINE_QUEUE_BYTES = 0x80000;

// At construction: reserves the chip's queues below UsableVideoMemory, sets
// VideoRegOffset and programs the queue registers. Every later run (power-on)
// programs the same queues again without reserving anything.
void InitEngineQueue(Tamber* device);
