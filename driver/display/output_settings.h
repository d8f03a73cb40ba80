// Output adjustments and their persistence: the stored TV settings applied
// again after every output switch, and single values written into the
// driver's registry key.
#pragma once

#include "platform/types.h"

// Re-applies the stored TV settings of every active TV.
void ApplyTVSettings();
// Writes one REG_DWORD into Drivers\Display\Tamber. The key is opened on the
// first call that can open it and kept for the driver's life; while it does
// not open nothing is written.
void SaveDriverDword(LPCWSTR name, const DWORD* value);
