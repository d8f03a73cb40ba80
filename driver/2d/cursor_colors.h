// The hardware cursor plane's two colours.
#pragma once

#include "platform/types.h"

class Tamber;

// MMIO 0x2DC := background, 0x2E0 := foreground.
void SetCursorColors(Tamber* device, DWORD background, DWORD foreground);
