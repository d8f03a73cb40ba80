// Allocation failures for the driver's objects: the driver makes every
// object with new (std::nothrow), and this test program replaces that form
// of new for the whole process (the driver library loaded by name
// included), so that a chosen allocation can fail as an exhausted heap's
// would.
#pragma once

namespace audio_test {

// The n-th nothrow allocation from now (1 = the next) fails; 0 cancels.
void FailNthNothrowNew(unsigned n);
// Nothrow allocations made since the count was last reset.
unsigned NothrowNewCount();
void ResetNothrowNewCount();

}  // namespace audio_test
