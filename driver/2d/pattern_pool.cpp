// The pattern pools: 60 video-memory surfaces of 64 x 1 pixels at each of 8,
// 16 and 32 bits, into which a blit's brush or solid colour is realised for
// the engine to read, and the aids that turn a pattern for a rotated screen.
#include "driver/2d/pattern_pool.h"

#include <cstring>

#include "driver/2d/pattern_pool_alloc.h"
#include "driver/agp/engine_io.h"
#include "driver/core/debug_zones.h"
#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/core/register_access.h"
#include "driver/core/tamber.h"
#include "driver/display/mode_table.h"
#include "platform/debug.h"
#include "platform/gpe/gpe_surf.h"

// PatternWord in the host-data blits reads this entry's surface without a null test, so it must be
// set before a blit that uses the pattern.
PatPoolEntry* RealizedPattern;

namespace {

struct PatternPool {
    EGPEFormat format;
    PatPoolEntry entries[PATTERN_POOL_ENTRIES];
    // Index, 0 to 59, where the next search of this pool starts. It stays on an entry that was
    // handed out and moves only past busy ones.
    DWORD cursor;
};

PatternPool Pools[] = {{gpe8Bpp, {}, 0}, {gpe16Bpp, {}, 0}, {gpe32Bpp, {}, 0}};
bool PoolMade;

// One row of a turned pattern, assembled before it is stored.
BYTE ScratchRow[8 * 4];

PatternPool* PoolOf(EGPEFormat format) {
    for (PatternPool& pool : Pools)
        if (pool.format == format) return &pool;
    return nullptr;
}

}  // namespace

DWORD CurrentModeBpp() {
    // A mode number beyond the table gives 0 instead of reading past its end.
    return DisplayModeNum < MODE_TIMING_ROWS ? ModeTimingTable[DisplayModeNum].bpp : 0;
}

bool PatternPoolExists() { return PoolMade; }

DWORD AllocPatternPool(Tamber* device) {
    // Set before the first allocation, so it is also true for a pool that was only partly filled.
    PoolMade = true;
    for (PatternPool& pool : Pools) {
        for (PatPoolEntry& entry : pool.entries) {
            GPESurf* surface = nullptr;
            if (device->AllocSurface(&surface, PATTERN_PIXELS, 1, pool.format, GPE_REQUIRE_VIDEO_MEMORY) != S_OK ||
                !surface) {
                // A failed call may still have stored a surface; deleting null does nothing.
                // Entries filled earlier stay usable, and the rest keep a null surface, which
                // NewPatFromPool passes over.
                delete surface;
                return 0;
            }
            entry.surface = surface;
            entry.inUse = 0;
        }
    }
    return 1;
}

void FreePatternPool() {
    for (PatternPool& pool : Pools) {
        for (PatPoolEntry& entry : pool.entries) {
            delete entry.surface;
            // Clearing the pointer as well as the flag keeps NewPatFromPool from handing out a
            // deleted surface and makes a second call harmless.
            entry = {};
        }
        pool.cursor = 0;
    }
    PoolMade = false;
}

PatPoolEntry* PatternPoolEntries(DWORD format) {
    PatternPool* pool = PoolOf(static_cast<EGPEFormat>(format));
    return pool ? pool->entries : nullptr;
}

PatPoolEntry* NewPatFromPool(DWORD format) {
    PatternPool* pool = PoolOf(static_cast<EGPEFormat>(format));
    if (!pool) {
        RETAILMSG(1, (u"Tamber::NewPatFromPool --> Not support pattern format! \r\n"));
        return nullptr;
    }
    for (DWORD probe = 0; probe < PATTERN_POOL_ENTRIES; ++probe) {
        PatPoolEntry& entry = pool->entries[pool->cursor];
        // An entry whose surface was never allocated counts as busy.
        if (!entry.inUse && entry.surface) {
            entry.inUse = 1;
            return &entry;
        }
        // With every entry busy, 60 steps bring the cursor back to where it started.
        pool->cursor = (pool->cursor + 1) % PATTERN_POOL_ENTRIES;
    }
    RETAILMSG(1, (u"Tamber::NewPatFromPool --> Not enough pattern pool! \r\n"));
    return nullptr;
}

void ReleasePattern(PatPoolEntry* entry) {
    // Only the flag changes: the engine may still be reading the pixels, which is why vPatRealize
    // waits before it writes. Null is accepted, so a failed realisation can be passed in.
    if (entry) entry->inUse = 0;
}

PatPoolEntry* vPatRealize(Tamber* /*device*/, GPEBltParms* parms) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"vPatRealize"));
    PatPoolEntry* entry = NewPatFromPool(static_cast<DWORD>(parms->pDst->Format()));
    if (!entry) return nullptr;
    // The cursor hands a released entry out again, and an engine operation
    // queued before may still be reading it: nothing is written into it
    // until the engine and the command ring are done.
    WaitEngineIdle(EngineBusyMask | 3);
    const int bytes = parms->pDst->BytesPerPixel();
    auto* out = static_cast<BYTE*>(entry->surface->Buffer());
    if (parms->solidColor != kNoSolidColor) {
        const DWORD c = parms->solidColor;
        // Repeats the colour to fill 32 bits: 0x12 becomes 0x12121212 at 8 bits, 0x1234 becomes
        // 0x12341234 at 16. The colour must have no bits above the pixel depth, or they would
        // spill into neighbouring pixels.
        const DWORD word = bytes == 1 ? c | c << 8 | c << 16 | c << 24 : bytes == 2 ? c << 16 | c : c;
        // 16 * bytes words are 64 pixels at each depth, for example 32 words or 128 bytes at 16
        // bits.
        for (int i = 0; i < 16 * bytes; ++i) std::memcpy(out + 4 * i, &word, 4);
    } else {
        const int row = 8 * bytes;
        for (int r = 0; r < 8; ++r) std::memcpy(out + r * row, parms->pBrush->GetPtr(0, r), static_cast<size_t>(row));
    }
    return entry;
}

// Reads the brush, not the entry, so the unturned pixels are simply overwritten and a repeated
// call gives the same result. It does not wait for the engine, so no queued operation may be using
// the entry.
void RotatePattern(DWORD angle, const GPEBltParms* parms, PatPoolEntry* entry) {
    const GPESurf* brush = parms->pBrush;
    if (!brush || !entry) return;
    const auto bytes = static_cast<size_t>(parms->pDst->BytesPerPixel());
    auto* out = static_cast<BYTE*>(entry->surface->Buffer());
    auto pixel = [&](int row, int column) { return brush->GetPtr(0, row) + column * bytes; };
    for (int d = 0; d < 8; ++d) {
        for (int k = 0; k < 8; ++k) {
            BYTE* to = ScratchRow + k * bytes;
            switch (angle) {
            // Quarter turn: brush row 1, column 5 lands in row 5, column 6.
            case 1: to = ScratchRow + (7 - k) * bytes; std::memcpy(to, pixel(k, d), bytes); break;
            case 2: std::memcpy(to, pixel(7 - d, 7 - k), bytes); break;
            case 3: std::memcpy(to, pixel(k, 7 - d), bytes); break;
            default: std::memcpy(to, pixel(d, k), bytes); break;
            }
        }
        std::memcpy(out + d * 8 * bytes, ScratchRow, 8 * bytes);
    }
}

void RotatePatternOrigin(DWORD angle, const RECTL& r, LONG x, LONG y, DWORD* xOffset, DWORD* yOffset) {
    // The unsigned mask also wraps negative distances into 0-7: -3 gives 5.
    auto low = [](LONG v) { return static_cast<DWORD>(v) & 7; };
    switch (angle) {
    // The rectangle's bottom-left pixel becomes the turned top-left one. With left 10, bottom 20
    // and origin (0, 0) it uses brush row 3, column 2, which RotatePattern stored at x 4, y 2.
    case 1: *xOffset = 7 - low(r.bottom - 1 - y); *yOffset = low(r.left - x); break;
    case 2: *xOffset = 7 - low(r.right - 1 - x); *yOffset = 7 - low(r.bottom - 1 - y); break;
    case 3: *xOffset = low(r.top - y); *yOffset = 7 - low(r.right - 1 - x); break;
    default: *xOffset = 0; *yOffset = 0; break;
    }
}

void RotatePatternDwords(LONG width, LONG height, DWORD angle, DWORD pattern[64]) {
    // A separate copy, since turning in place would overwrite words still to be read.
    DWORD turned[8][8];
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            switch (angle) {
            case 1: turned[x][7 - y] = pattern[y * 8 + x]; break;
            case 2: turned[y][x] = pattern[(7 - y) * 8 + 7 - x]; break;
            case 3: turned[7 - x][y] = pattern[y * 8 + x]; break;
            default: turned[y][x] = pattern[y * 8 + x]; break;
            }
        }
    }
    auto low = [](LONG v) { return static_cast<int>(static_cast<DWORD>(v) & 7); };
    // The shift is the destination size modulo 8, so multiples of 8 need none. For angle 1 and
    // height 10 dx is 2: column 2 takes turned column 0, and column 0 wraps round to column 6.
    const int dx = angle == 1 || angle == 2 ? low(angle == 1 ? height : width) : 0;
    const int dy = angle == 2 ? low(height) : angle == 3 ? low(width) : 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) pattern[y * 8 + x] = turned[(y - dy + 8) & 7][(x - dx + 8) & 7];
}
