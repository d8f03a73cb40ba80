// The pattern pool: small video-memory surfaces into which a blit's 8x8
// brush is realised for the engine to read.
#pragma once

#include "platform/gpe/blt_parms.h"
#include "platform/types.h"

class GPESurf;
class Tamber;

constexpr DWORD PATTERN_POOL_ENTRIES = 60;
constexpr int PATTERN_PIXELS = 64;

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

// A free entry of the pool of `format` (gpe8Bpp, gpe16Bpp or gpe32Bpp),
// probed round-robin from the pool's cursor; null when the format has no pool
// or every entry is busy. An entry is handed out only with its surface.
PatPoolEntry* NewPatFromPool(DWORD format);
// The PATTERN_POOL_ENTRIES entries of the pool of `format`; null when the
// format has none.
PatPoolEntry* PatternPoolEntries(DWORD format);
// Deletes every pool surface; the pools may be filled again.
void FreePatternPool();

// Under hardware rotation (angle 1 = 90, 2 = 180, 3 = 270 degrees): the
// blit's brush turned into the entry's surface as the rotated frame holds it.
void RotatePattern(DWORD angle, const GPEBltParms* parms, PatPoolEntry* entry);
// The engine's pattern offsets (0-7) for brush origin (x, y) and the
// unrotated destination rectangle `r`; 0 and 0 for other angles.
void RotatePatternOrigin(DWORD angle, const RECTL& r, LONG x, LONG y, DWORD* xOffset, DWORD* yOffset);
// Turns an 8 x 8 pattern of words (row by row) in place for a width x height
// (unrotated) destination, shifted so that the engine, started with the
// offsets of the turned rectangle's corner, draws the brush where the
// unrotated screen has it.
void RotatePatternDwords(LONG width, LONG height, DWORD angle, DWORD pattern[64]);
