// The comparison harness of the 2D tests. A sequence of blits runs twice from
// the same memory: once through the driver the way the class library calls
// it (per clip rectangle BltPrepare, the routine it left in pBlt,
// BltComplete), with the simulated engine doing what the driver programmed;
// once through the class library's own emulated blitter. Then all of video
// memory, and every system-memory surface the blits touch, must hold the
// same bytes: a stray pixel anywhere fails, not only inside the rectangle.
//
// The harness also counts the operations the simulated engine ran, so that a
// row expecting the engine cannot pass through a silent fall-back, and a row
// expecting the emulation cannot pass with the engine drawing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver/2d/tests/blt_board.h"
#include "platform/gpe/blt_parms.h"
#include "platform/gpe/gpe.h"

namespace blt_test {

// One blit as a caller describes it.
struct Blit {
    GPESurf* dst = nullptr;
    RECTL dstRect{};
    GPESurf* src = nullptr;
    std::optional<RECTL> srcRect{};  // default: dstRect's size at the same place
    GPESurf* mask = nullptr;
    std::optional<RECTL> maskRect{};  // default: dstRect's size at (0, 0)
    GPESurf* brush = nullptr;
    ULONG rop4 = 0xCCCC;
    COLOR solidColor = kNoSolidColor;
    ULONG flags = 0;
    POINTL brushOrigin{};
    ULONG* lookup = nullptr;
    ColorConverter* converter = nullptr;  // with convert: the library's colour conversion
    ULONG (ColorConverter::*convert)(ULONG) = nullptr;
    std::vector<RECTL> clip{};  // empty: not clipped
};

struct Comparison {
    bool same = false;
    std::string difference;    // where the first differing byte lies
    size_t engineOperations = 0;
};

class BltHarness {
public:
    explicit BltHarness(BltBoard& board) : board_(board) {}

    // Fills the surface's pixels with a fixed pseudo-random pattern.
    static void Scramble(GPESurf* surface, unsigned seed);

    // Runs the blits through the driver, lets the engine finish, and compares
    // with the emulation of the same blits from the same starting memory.
    Comparison Compare(const std::vector<Blit>& blits);
    // The same, with the emulation drawing `reference` in place of `blits`:
    // for blits whose right result is the emulation of another record.
    Comparison Compare(const std::vector<Blit>& blits, const std::vector<Blit>& reference);
    // The same, with the driver's run made by `drive` (a caller other than
    // the class library handing the driver its blits).
    Comparison Compare(const std::function<void()>& drive, const std::vector<Blit>& reference);

    // The driver's run only, as Compare does it; the engine operations it took.
    size_t RunThroughDriver(const std::vector<Blit>& blits);

    // One blit through a device as the class library runs it, nothing more.
    static void Run(GPE* device, const Blit& blit);

private:
    struct Memory {
        std::vector<BYTE> video;
        std::vector<std::vector<BYTE>> system;
    };
    Comparison Compare(const std::function<void()>& drive, const std::vector<Blit>& reference,
                       const std::vector<GPESurf*>& system);
    Memory Take(const std::vector<GPESurf*>& system) const;
    void Put(const Memory& memory, const std::vector<GPESurf*>& system);
    void KeepPatternPool(const Memory& driver, Memory* emulation) const;

    BltBoard& board_;
    GPE reference_;  // the class library's device: every blit emulated
};

}  // namespace blt_test
