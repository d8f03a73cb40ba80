// The RK80 decode engine's start.
#pragma once

// Loads the decode engine's firmware into the 512 KB reserved at
// DecodeFirmwareOffset and starts the engine; once, by the first device
// object's construction on RK80, after the command-buffer manager exists.
void dxvaInitEngineRK80();
