// What the 2D engine models of every generation offer a test alike: the
// timing of their operations, draining the queue, and what ran.
//
// Timing:
//  - Immediate (default): an operation runs when its command is written.
//  - Deferred: an operation waits in a queue with a copy of the registers as
//    they were at its command; the status shows busy for `statusReads` reads,
//    and the read after them runs the queue and shows idle. Drain() runs it
//    at once. A driver that touches video memory without waiting then sees
//    the old pixels.
//  - Discard: an operation is accepted and dropped; nothing is drawn or
//    recorded and the status stays idle. A benchmark uses it to time what the
//    driver costs apart from the engine's pixel work.
#pragma once

#include <cstddef>
#include <vector>

#include "sim/agp/fault_sink.h"
#include "sim/engine2d/rect_op.h"

namespace sim::engine2d {

enum class Timing { Immediate, Deferred, Discard };

class EngineOps {
public:
    virtual void SetTiming(Timing timing, unsigned statusReads) = 0;
    void SetTiming(Timing timing) { SetTiming(timing, 4); }
    virtual void Drain() = 0;
    virtual size_t Pending() const = 0;
    // The register files of the operations that ran, in order.
    virtual std::vector<EngineRegisters> Executed() const = 0;
    virtual agp::FaultSink& Faults() = 0;

protected:
    ~EngineOps() = default;
};

}  // namespace sim::engine2d
