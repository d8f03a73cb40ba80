// Placeholder until the decoders are built: releasing a process's decoder
// takes its node out of the decoder list, but destroys no decoder (there
// are no codec buffers, target surfaces or engine instances to give back).
#include "driver/dxva/decoder_list.h"

void dxvaReleaseProcess(DWORD afpCode) {
    dxvaRemoveProcessDecoder(afpCode);
}
