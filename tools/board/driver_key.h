// The display driver's registry key under HKEY_LOCAL_MACHINE: the board
// maker's settings for the driver, and what the driver stores there.
#pragma once

inline constexpr char16_t DriverKey[] = u"Drivers\\Display\\Tamber";
