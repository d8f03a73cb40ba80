// The PCI High Definition Audio controllers the driver takes: class 0x04
// (multimedia), subclass 0x03 (HD Audio) and one of the listed vendor/device
// pairs.
#pragma once

#include "platform/types.h"


inline constexpr BYTE kAudioClass = 0x04;
inline constexpr BYTE kHdAudioSubclass = 0x03;

bool IsAcceptedController(WORD vendor, WORD device);

