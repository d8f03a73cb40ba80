// The pattern pool: small video-memory surfaces into which a blit's 8x8
// brush is realised for the engine to read.
#pragma once

#include "platform/gpe/blt_parms.h"
#include "platform/types.h"

class GPESurf;
class Tamber;

struct PatPoolEntry {
    GPESurf* surface;  // 64 x 1 pixels: the 8 rows of the pattern one after another
    DWORD inUse;
};

// The entry realised for the current blit; null between blits.
extern PatPoolEntry* RealizedPattern;

// Bits per pixel of the current mode row.
DWORD CurrentModeBpp();
// The blit's brush or solid colour in a pool entry of the destination's format; null when none is free.
PatPoolEntry* vPatRealize(Tamber* device, GPEBltParms* parms);
void ReleasePattern(PatPoolEntry* entry);
