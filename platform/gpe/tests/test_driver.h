// What the test display driver (libgpe_test_driver.so) offers beyond the DDI.
#pragma once

#include "platform/types.h"

// Modes: 64 x 48 at 32, 8 and 16 bits per pixel.
constexpr ULONG kTestModeRgb32 = 0;
constexpr ULONG kTestModeIndexed8 = 1;
constexpr ULONG kTestModeRgb565 = 2;
constexpr int kTestWidth = 64;
constexpr int kTestHeight = 48;

// Private escapes: the hardware palette (256 PALETTEENTRY out) and the power
// state (DWORD out, 1 off). QUERYESCSUPPORT answers 1 for these two only.
constexpr ULONG kEscReadPalette = 0x00010001;
constexpr ULONG kEscPowerState = 0x00010002;
