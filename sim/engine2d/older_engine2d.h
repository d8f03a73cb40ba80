// The older 2D engine of RK10, RK20 and RK50 as the board has it: its own
// register map in the register window (every register latches and reads
// back), a command register whose write starts an operation, and the chip's
// busy bit with bit 1 in the engine status at 0x400 while operations wait to
// run. RK20 also turns what it draws (command bit 0x8); its rotation base and
// pitch (0x044, 0x04C) are only kept.
//
// A read of the destination base (0x034) first runs the operations queued
// before it, so a value written there reads back only once the engine has
// taken every earlier write.
//
// Register writes reach it the same way whether the CPU stores them or the
// command regulator applies the pairs of an executed command run. The timing
// is that of the newer engine (engine_ops.h).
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

class OlderEngine2D : public Model, public EngineOps {
public:
    // `busyBit`: the chip's share of the status while operations are queued.
    OlderEngine2D(Board& board, DWORD busyBit);

    using EngineOps::SetTiming;
    void SetTiming(Timing timing, unsigned statusReads) override;
    void Drain() override;
    size_t Pending() const override;
    std::vector<EngineRegisters> Executed() const override;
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
    DWORD busy_;
    agp::FaultSink faults_;
    Timing timing_ = Timing::Immediate;
    unsigned statusReads_ = 4;
    unsigned countdown_ = 0;
    std::vector<Operation> queue_;
    std::vector<EngineRegisters> executed_;
    Operation waiting_;  // the host-data operation being fed
    DWORD owed_ = 0;     // its words still to come
};

}  // namespace sim::engine2d
