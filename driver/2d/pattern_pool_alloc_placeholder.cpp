// Placeholder until the pattern pool is built: AllocPatternPool succeeds
// without allocating any surface, so the pools stay empty.
#include "driver/2d/pattern_pool_alloc.h"

namespace {
bool PoolMade;
}

bool PatternPoolExists() {
    return PoolMade;
}

DWORD AllocPatternPool(Tamber* /*device*/) {
    PoolMade = true;
    return 1;
}
