// Placeholder until the gamma table is built: there is no table yet, so
// nothing is loaded and the DAC's gamma palette keeps what it holds.
#include "driver/display/gamma.h"

void LoadGammaLUT() {}
