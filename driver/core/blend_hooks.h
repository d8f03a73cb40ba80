// The accelerated alpha blend and gradient fill put into the class library's
// DDI table when SilverlightHWAccelerated is set.
#pragma once

// Saves the library's alpha-blend and gradient-fill entries and puts the
// driver's own in their slots.
void InstallBlendHooks();
