// Placeholder until the accelerated alpha blend and gradient fill are built:
// the class library's own entries stay in the DDI table. It does not save or
// replace them yet.
#include "driver/core/blend_hooks.h"

void InstallBlendHooks() {}
