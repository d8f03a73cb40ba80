// Gamma: the table loaded into the DAC's gamma palette.
#pragma once

// Loads the gamma table into the DAC's first palette.
void LoadGammaLUT();
