// Output clock skew: the drive-strength and skew values of the digital ports
// and the external transmitters, read from the hardware, patched from the
// registry per mode and chip, and written back.
#pragma once

#include "driver/core/tamber.h"

// Words 9-11 hold the TE10 skew and the two LT10 skews; 0xFFFFFFFF marks a
// device that is absent.
constexpr DWORD SKEW_ABSENT = 0xFFFFFFFF;
constexpr DWORD SKEW_TE10 = 9;
constexpr DWORD SKEW_LT10_1 = 10;
constexpr DWORD SKEW_LT10_2 = 11;

void ReadSkewSettings(SkewSettings* record);
// 1 when the registry holds a complete record for the current mode and chip.
DWORD ReadSkewPatchRegistry(SkewSettings* record);
void ApplySkewSettings(const SkewSettings* record);
