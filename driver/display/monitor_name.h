// The monitor-name registry values the control utility shows: one REG_SZ per
// output with an EDID sink, "<base>" for instance 0 and "<base><n>" with
// n = instance + 1 for the others.
#pragma once

#include "driver/display/monitor_info.h"
#include "platform/types.h"

// Bytes of every monitor-name value: the wide name, its terminator, zero padding.
constexpr DWORD MONITOR_NAME_VALUE_BYTES = 28;

// Writes the value under Drivers\Display\Tamber when the key opens; an empty
// name is stored as "UnKnown".
void SaveMonitorNameValue(const WCHAR* baseName, DWORD instance, const MonitorInfo& info);
