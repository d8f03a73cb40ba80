/*
 * Runs a list of blits twice from the same starting bytes, first through the driver and then
 * through the library's emulated device, and reports the first byte where the results differ. The
 * public Compare forms end in the private one: it takes a snapshot, drives, drains the engine,
 * takes a second snapshot, puts the first back and draws the reference. Video memory is compared
 * whole, system memory only for the surfaces handed in. Both runs go through Run unless the caller
 * supplies its own drive, and memory is left as the emulation drew it.
 */
#include "driver/2d/tests/blt_harness.h"

#include "driver/2d/pattern_pool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numeric>

#include "platform/gpe/ddi_internal.h"

namespace blt_test {
namespace {

// Where a video-memory byte lies, in terms of the surface that holds it.
std::string Describe(BltBoard& board, size_t offset) {
    char text[160];
    const GPESurf* primary = board.Primary();
    const size_t base = primary->OffsetInVideoMemory();
    const size_t bytes = static_cast<size_t>(primary->Stride()) * primary->Height();
    if (offset >= base && offset < base + bytes) {
        // With a stride of 1280 and 16 bpp, byte 2570 of the primary is row 2, 10 bytes in, so
        // pixel (5, 2).
        const size_t at = offset - base;
        std::snprintf(text, sizeof text, "primary pixel (%zu, %zu)", (at % primary->Stride()) / primary->BytesPerPixel(),
                      at / primary->Stride());
    } else {
        std::snprintf(text, sizeof text, "video memory offset 0x%zX", offset);
    }
    return text;
}

// Returns an empty string when the buffers match. They must be equally long, since std::mismatch
// walks the second by the length of the first; snapshots of the same surfaces are.
std::string FirstDifference(const std::vector<BYTE>& driver, const std::vector<BYTE>& emulation,
                            const std::string& what) {
    const auto diff = std::mismatch(driver.begin(), driver.end(), emulation.begin());
    if (diff.first == driver.end()) return {};
    const size_t count = std::inner_product(driver.begin(), driver.end(), emulation.begin(), size_t{0}, std::plus<>(),
                                            [](BYTE a, BYTE b) { return size_t{a != b}; });
    char text[200];
    std::snprintf(text, sizeof text, "%zu bytes differ; the first at byte %zu of %s (driver 0x%02X, emulation 0x%02X)",
                  count, static_cast<size_t>(diff.first - driver.begin()), what.c_str(), *diff.first, *diff.second);
    return text;
}

}  // namespace

void BltHarness::Scramble(GPESurf* surface, unsigned seed) {
    // Seed 0 starts from 1, because xorshift never leaves the state 0. The same seed gives the
    // same bytes on each run.
    unsigned x = seed * 2654435761u + 1;
    // The stride may be negative, and the noise covers the row's padding too.
    const size_t rowBytes = static_cast<size_t>(std::abs(surface->Stride()));
    for (int y = 0; y < surface->Height(); ++y) {
        BYTE* row = surface->GetPtr(0, y);
        for (size_t i = 0; i < rowBytes; ++i) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            row[i] = static_cast<BYTE>(x >> 8);
        }
    }
}

// The record holds pointers to the rectangles, so they are copied to locals that live until RunBlt
// returns.
void BltHarness::Run(GPE* device, const Blit& blit) {
    RECTL dst = blit.dstRect;
    RECTL src = blit.srcRect.value_or(blit.dstRect);
    RECTL mask = blit.maskRect.value_or(RECTL{0, 0, dst.right - dst.left, dst.bottom - dst.top});
    POINTL brushOrigin = blit.brushOrigin;
    GPEBltParms parms{};
    parms.pDst = blit.dst;
    parms.pSrc = blit.src;
    parms.pMask = blit.mask;
    parms.pBrush = blit.brush;
    parms.prclDst = &dst;
    parms.prclSrc = blit.src ? &src : nullptr;
    parms.prclMask = blit.mask ? &mask : nullptr;
    parms.solidColor = blit.solidColor;
    parms.bltFlags = blit.flags;
    parms.rop4 = blit.rop4;
    parms.pLookup = blit.lookup;
    parms.pConvert = blit.convert;
    parms.pColorConverter = blit.converter;
    parms.pptlBrush = &brushOrigin;
    // A caller need not flag a stretch: a 50 x 70 source for a 100 x 100 destination sets it here.
    if (blit.src && (src.right - src.left != dst.right - dst.left || src.bottom - src.top != dst.bottom - dst.top))
        parms.bltFlags |= BLT_STRETCH;
    CLIPOBJ clip{};
    if (!blit.clip.empty()) {
        clip.iDComplexity = DC_COMPLEX;
        clip.rclBounds = dst;
        clip.cRects = static_cast<ULONG>(blit.clip.size());
        clip.prclRects = blit.clip.data();
    }
    // An empty list passes no clip object at all, rather than one with zero rectangles.
    gpe_ddi::RunBlt(device, parms, blit.clip.empty() ? nullptr : &clip);
}

// Put relies on the order: system[i] belongs to the i-th surface of the list, so both calls need
// the same list.
BltHarness::Memory BltHarness::Take(const std::vector<GPESurf*>& system) const {
    Memory m;
    const BYTE* video = board_.Board().VideoMemory();
    m.video.assign(video, video + board_.Board().Memory().VideoSize());
    for (const GPESurf* s : system) {
        const auto* bytes = static_cast<const BYTE*>(s->Buffer());
        m.system.emplace_back(bytes, bytes + static_cast<size_t>(s->Stride()) * s->Height());
    }
    return m;
}

void BltHarness::Put(const Memory& memory, const std::vector<GPESurf*>& system) {
    std::memcpy(board_.Board().VideoMemory(), memory.video.data(), memory.video.size());
    for (size_t i = 0; i < system.size(); ++i) std::memcpy(system[i]->Buffer(), memory.system[i].data(), memory.system[i].size());
}

size_t BltHarness::RunThroughDriver(const std::vector<Blit>& blits) {
    sim::engine2d::EngineOps* engine = board_.Engine();
    const size_t before = engine ? engine->Executed().size() : 0;
    for (const Blit& blit : blits) Run(&board_.Device(), blit);
    if (!engine) return 0;
    // Operations may still be queued when the last blit returns, so draining must come before the
    // count.
    engine->Drain();
    return engine->Executed().size() - before;
}

void BltHarness::KeepPatternPool(const Memory& driver, Memory* emulation) const {
    // The pool is the driver's own scratch memory, which the emulation never
    // has; every other byte of video memory must match.
    for (DWORD format : {gpe8Bpp, gpe16Bpp, gpe32Bpp}) {
        const PatPoolEntry* entries = PatternPoolEntries(format);
        // A null table ends the loop at once, so a format without entries is passed over.
        for (DWORD i = 0; entries && i < PATTERN_POOL_ENTRIES; ++i) {
            const GPESurf* s = entries[i].surface;
            if (!s) continue;
            const size_t at = s->OffsetInVideoMemory();
            const size_t bytes = static_cast<size_t>(PATTERN_PIXELS * s->BytesPerPixel());
            if (at + bytes > driver.video.size()) continue;
            std::memcpy(emulation->video.data() + at, driver.video.data() + at, bytes);
        }
    }
}

Comparison BltHarness::Compare(const std::vector<Blit>& blits) { return Compare(blits, blits); }

namespace {

// The system-memory surfaces the blits draw into.
std::vector<GPESurf*> SystemDestinations(const std::vector<Blit>& blits) {
    // Lists a surface once however many blits draw on it. Video destinations are left out because
    // the whole of video memory is taken anyway.
    std::vector<GPESurf*> system;
    for (const Blit& blit : blits)
        if (!blit.dst->InVideoMemory() && std::find(system.begin(), system.end(), blit.dst) == system.end())
            system.push_back(blit.dst);
    return system;
}

}  // namespace

Comparison BltHarness::Compare(const std::vector<Blit>& blits, const std::vector<Blit>& reference) {
    return Compare([&] { RunThroughDriver(blits); }, reference, SystemDestinations(blits));
}

// The drive function says nothing of its targets, so the system surfaces come from `reference`.
Comparison BltHarness::Compare(const std::function<void()>& drive, const std::vector<Blit>& reference) {
    return Compare(drive, reference, SystemDestinations(reference));
}

Comparison BltHarness::Compare(const std::function<void()>& drive, const std::vector<Blit>& reference,
                               const std::vector<GPESurf*>& system) {
    const Memory start = Take(system);

    Comparison result;
    sim::engine2d::EngineOps* engine = board_.Engine();
    const size_t before = engine ? engine->Executed().size() : 0;
    drive();
    if (engine) {
        // The engine must finish before the second snapshot, or pixels still queued would be
        // missing from the driver's result.
        engine->Drain();
        result.engineOperations = engine->Executed().size() - before;
    }
    const Memory driver = Take(system);

    // Both runs must start from the same bytes: a ROP that reads the destination would otherwise
    // work on the driver's output.
    Put(start, system);
    for (const Blit& blit : reference) Run(&reference_, blit);
    Memory emulation = Take(system);
    KeepPatternPool(driver, &emulation);

    const auto diff = std::mismatch(driver.video.begin(), driver.video.end(), emulation.video.begin());
    if (diff.first != driver.video.end()) {
        result.difference = FirstDifference(driver.video, emulation.video, "video memory") + ": " +
                            Describe(board_, static_cast<size_t>(diff.first - driver.video.begin()));
        return result;
    }
    for (size_t i = 0; i < system.size(); ++i) {
        result.difference = FirstDifference(driver.system[i], emulation.system[i], "a system-memory surface");
        if (!result.difference.empty()) return result;
    }
    result.same = true;
    return result;
}

}  // namespace blt_test
