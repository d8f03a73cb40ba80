// Waiting on the engine's fetch address. The register can report a stale
// value once after the engine moved, so every wait runs its loop a second
// time before it trusts the result.
#pragma once

#include "driver/agp/cm.h"
#include "driver/agp/engine_io.h"

template <class Keep>
void SpinOnFetch(const CmdRing& ring, Keep keepWaiting) {
    for (int pass = 0; pass < 2; ++pass)
        while (keepWaiting(ReadEngineRegister(ring.fetchRegister))) {
        }
}
