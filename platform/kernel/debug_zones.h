// Inside the kernel stand-in: keeping zone registrations valid across unloads.
#pragma once

namespace platform::kernel {

// Forgets registrations whose record no longer lies in the module it was
// registered from (that module was unloaded).
void ForgetZonesOfUnloadedModules();

}  // namespace platform::kernel
