// Inside the kernel stand-in: how long a platform duration lasts in real time.
#pragma once

#include <chrono>

#include "platform/types.h"

namespace platform::kernel {

// The real time that platform milliseconds take at the current speed-up.
std::chrono::nanoseconds RealDuration(DWORD platformMilliseconds);

}  // namespace platform::kernel
