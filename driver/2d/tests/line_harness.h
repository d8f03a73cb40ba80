// The comparison harness of the line tests, as the blit harness does it: a
// sequence of lines runs twice from the same memory, once through the DDI
// line entry onto the driver (Line, then the routine it left in pLine, per
// clip rectangle) with the simulated engine drawing what it was given, once
// through the same entry onto the class library's own device, whose lines
// are all emulated. All of video memory must then hold the same bytes, and
// the engine's operations are counted so that no silent fall-back passes.
#pragma once

#include <string>
#include <vector>

#include "driver/2d/tests/blt_board.h"
#include "driver/2d/tests/blt_harness.h"
#include "platform/gpe/gpe.h"
#include "platform/gpe/line_parms.h"

namespace blt_test {

// One line as GDI hands it to the DDI: from `from` up to, not including, `to`.
struct Segment {
    GPESurf* dst = nullptr;
    POINTL from{}, to{};
    COLOR color = 0;
    USHORT mix = R2_COPYPEN | (R2_COPYPEN << 8);
    std::vector<RECTL> clip{};  // empty: the whole surface
};

class LineHarness {
public:
    explicit LineHarness(BltBoard& board) : board_(board) {}

    // One line through the DDI line entry onto `device`; its result.
    static BOOL Draw(GPE* device, const Segment& segment);

    Comparison Compare(const std::vector<Segment>& segments);
    // The driver's run only; the engine operations it took.
    size_t RunThroughDriver(const std::vector<Segment>& segments);

private:
    BltBoard& board_;
    GPE reference_;
};

}  // namespace blt_test
