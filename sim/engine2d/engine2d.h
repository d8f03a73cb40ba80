// The newer 2D engine of RK60, RK70 and RK80 as the board has it: a register
// file in the register window (every register latches and reads back), a
// command register whose write starts an operation, and busy bits in the
// engine status at 0x400 while operations wait to run.
//
// Register writes reach it the same way whether the CPU stores them or the
// command regulator applies the pairs of an executed command run.
//
// Timing:
//  - Immediate (default): an operation runs when its command is written.
//  - Deferred: an operation waits in a queue with a copy of the registers as
//    they were at its command; the status shows busy (0x12) for `statusReads`
//    reads, and the read after them runs the queue and shows idle. Drain()
//    runs it at once, and so does a read of R2dDstBase (the drain the
//    driver performs through it). A driver that touches video memory without waiting
//    then sees the old pixels.
//  - Discard: an operation is dropped once its command (and its host words)
//    arrived; nothing is drawn or recorded.
//
// Host data: a host-data command waits for its words, which every write from
// 0x200000 to the end of the window pushes, whatever its address; it runs (or
// is queued) with the word that completes it. A register write while words
// are still owed (underrun) and a word that no command waits for (overrun)
// are faults.
#pragma once

#include <vector>

#include "sim/agp/fault_sink.h"
#include "sim/board.h"
#include "sim/engine2d/engine_ops.h"
#include "sim/engine2d/rect_op.h"

namespace sim::engine2d {

class Engine2D : public Model, public EngineOps {
public:
    explicit Engine2D(Board& board);

    using EngineOps::SetTiming;
    void SetTiming(Timing timing, unsigned statusReads) override;
    void Drain() override;
    size_t Pending() const override;

    // The register files of the operations that ran, in order.
    std::vector<EngineRegisters> Executed() const override;
    unsigned NoOperations() const { return noOperations_; }  // commands with bit 0 clear
    agp::FaultSink& Faults() override { return faults_; }

private:
    struct Operation {
        EngineRegisters regs;
        std::vector<DWORD> host;
    };
    EngineRegisters Snapshot() const;
    void RegisterWritten();
    void CommandWritten();
    void HostWord(DWORD word);
    void Start(Operation op);
    DWORD StatusRead();
    void Run(const Operation& op);

    Board& board_;
    agp::FaultSink faults_;
    Timing timing_ = Timing::Immediate;
    unsigned statusReads_ = 4;
    unsigned countdown_ = 0;
    std::vector<Operation> queue_;
    std::vector<EngineRegisters> executed_;
    Operation waiting_;  // the host-data operation being fed
    DWORD owed_ = 0;     // its words still to come
    unsigned noOperations_ = 0;
};

}  // namespace sim::engine2d
