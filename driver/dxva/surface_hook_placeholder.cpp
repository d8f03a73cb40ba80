// Placeholder until the decoders are built: no decoder has decode surfaces
// yet, so the hook finds none and writes nothing.
#include "driver/dxva/decoder_list.h"

void dxvaSurfaceHook(DWORD /*mode*/, DecodeSurfaceInfo* /*info*/, OverlayChain* /*chain*/) {}
