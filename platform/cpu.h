// The processor's feature query and floating-point control, behind a seam so
// that a test can present a processor of another feature level.
#pragma once

#include <optional>

#include "platform/types.h"

namespace platform {

// EDX of CPUID function 1 (bit 23 MMX, 25 SSE, 26 SSE2): the host's, unless a
// test set a fake value.
DWORD CpuidEdx();
void SetFakeCpuidEdx(DWORD edx);
void ClearFakeCpuidEdx();

// Loads MXCSR of the calling thread (when the host has SSE) and records the
// value; 0x9F80 (exceptions masked, flush-to-zero) is harmless to load.
void LoadMxcsr(DWORD value);
// The last value LoadMxcsr was given in this process, if any.
std::optional<DWORD> LastLoadedMxcsr();

// Clears the fake CPUID value and the recorded MXCSR load.
void ResetCpuSeam();

}  // namespace platform
