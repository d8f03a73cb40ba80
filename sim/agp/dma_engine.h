// The chip's PCI DMA channel. Writing 9 to the control register resets the
// channel, writing 3 starts the programmed transfer; bit 3 of the control
// register reads 1 once the transfer is done.
//
// Newer register set (RK60-RK80): mode 3 walks a descriptor chain from
// 0xE54 (chain enable 0xE04) copying system memory to video memory; mode 2
// copies one block (0xE40 system, 0xE48 video offset, 0xE4C 16-byte units)
// from video memory to system memory. RK20: one block from 0xE50/0xE54 with
// 0xE58 bytes, control 0xE94, mode 0xE84.
//
// Completion switch: at once, after N reads of the control register, or never
// (the transfer hangs; nothing is copied until a reset).
#pragma once

#include "platform/types.h"
#include "sim/agp/chip_family.h"
#include "sim/agp/fault_sink.h"
#include "sim/board.h"

namespace sim::agp {

enum class DmaCompletion { Immediate, AfterPolls, Never };

class DmaEngine : public Model {
public:
    DmaEngine(Board& board, bool legacy);

    void SetCompletion(DmaCompletion completion, unsigned polls = 0);
    unsigned TransfersStarted() const { return started_; }
    unsigned TransfersDone() const { return completed_; }
    unsigned DescriptorsWalked() const { return descriptors_; }
    bool Busy() const { return pending_; }
    FaultSink& Faults() { return faults_; }

private:
    void Control(DWORD value);
    DWORD ReadControl(DWORD stored);
    void Complete();
    void CopyChain(DWORD first);
    bool CopyToVideo(DWORD system, DWORD video, DWORD bytes);
    bool CopyToSystem(DWORD video, DWORD system, DWORD bytes);
    DWORD Reg(DWORD offset) const { return board_.Mmio().Peek(offset); }

    Board& board_;
    bool legacy_;
    FaultSink faults_;
    DmaCompletion completion_ = DmaCompletion::Immediate;
    unsigned polls_ = 0;
    unsigned pollsLeft_ = 0;
    bool pending_ = false;
    bool done_ = false;
    unsigned started_ = 0, completed_ = 0, descriptors_ = 0;
};

}  // namespace sim::agp
