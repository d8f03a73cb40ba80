// Placeholder until the output clock skew is built: nothing is read from the
// ports or the transmitters (the record keeps what it holds), the registry
// never holds a patch record, and nothing is written back.
#include "driver/core/clock_skew.h"

void ReadSkewSettings(SkewSettings* /*record*/) {}

DWORD ReadSkewPatchRegistry(SkewSettings* /*record*/) {
    return 0;
}

void ApplySkewSettings(const SkewSettings* /*record*/) {}
