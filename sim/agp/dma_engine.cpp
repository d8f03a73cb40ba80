/*
 * Runs one programmed transfer at a time between system memory and video memory. The constructor
 * hooks the control register: a start write marks the transfer pending, and Complete carries it
 * out either inside that write or inside a later read of the same register, depending on the
 * completion setting. The parameter words are fetched only when Complete runs. A bad transfer is
 * recorded as a fault but still ends as done, so a driver polling the done bit gets out of its
 * loop.
 */
#include "sim/agp/dma_engine.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "driver/agp/regs/dma_regs.h"

namespace sim::agp {

namespace {

// A chain longer than this is taken to be looping.
constexpr unsigned kMaxDescriptors = 1u << 20;

}  // namespace

DmaEngine::DmaEngine(Board& board, bool legacy) : board_(board), legacy_(legacy) {
    const DWORD control = legacy ? dma::LEGACY_CONTROL : dma::CONTROL;
    board.Mmio().AddRegister({.name = "DMA control", .offset = control,
                              .read = [this](DWORD stored) { return ReadControl(stored); },
                              .write = [this](DWORD, DWORD now) { Control(now); }});
    // The transfer's words, read as stored when it starts.
    const auto words = legacy ? std::vector<DWORD>{dma::LEGACY_MODE, dma::LEGACY_SYSTEM, dma::LEGACY_VIDEO, dma::LEGACY_BYTES}
                              : std::vector<DWORD>{dma::CHAIN_ENABLE, dma::MODE, dma::BLOCK_SYSTEM, dma::BLOCK_ZERO,
                                                   dma::BLOCK_VIDEO, dma::BLOCK_UNITS, dma::CHAIN_FIRST, dma::CHAIN_SETUP};
    // These words have no hooks; Complete picks them up through Reg.
    for (const DWORD offset : words) board.Mmio().DeclareStorage("DMA", offset);
}

// Polls counts the reads that still show the transfer as busy: with 2, the first two reads only
// count down and the third copies and returns done. A transfer already pending keeps its old count
// but follows the new completion kind.
void DmaEngine::SetCompletion(DmaCompletion completion, unsigned polls) {
    std::lock_guard guard(board_.Lock());
    completion_ = completion;
    polls_ = polls;
}

void DmaEngine::Control(DWORD value) {
    // Reset drops a pending transfer without copying anything and clears the done bit.
    if (value == dma::CONTROL_RESET) {
        pending_ = done_ = false;
        return;
    }
    if (value != dma::CONTROL_START) return;
    ++started_;
    // Cleared before the new transfer runs, so a poll cannot mistake the previous transfer's done
    // bit for this one's.
    done_ = false;
    pending_ = true;
    pollsLeft_ = polls_;
    if (completion_ == DmaCompletion::Immediate) Complete();
}

DWORD DmaEngine::ReadControl(DWORD stored) {
    if (pending_ && completion_ == DmaCompletion::AfterPolls) {
        if (pollsLeft_ == 0)
            Complete();
        else
            --pollsLeft_;
    }
    // The done bit comes from done_ alone; whatever the driver stored in that bit is masked out.
    return (stored & ~dma::CONTROL_DONE) | (done_ ? dma::CONTROL_DONE : 0);
}

void DmaEngine::Complete() {
    pending_ = false;
    if (legacy_) {
        if (Reg(dma::LEGACY_MODE) != dma::MODE_BLOCK_TO_SYSTEM)
            faults_.Fault("DMA: RK20 transfer started in a mode other than one block");
        else
            CopyToSystem(Reg(dma::LEGACY_VIDEO), Reg(dma::LEGACY_SYSTEM), Reg(dma::LEGACY_BYTES));
    } else if (Reg(dma::MODE) == dma::MODE_CHAIN_TO_VIDEO && Reg(dma::CHAIN_ENABLE) == 1) {
        // This fault does not stop the transfer: the chain is still walked.
        if (Reg(dma::CHAIN_SETUP) != dma::CHAIN_SETUP_VALUE) faults_.Fault("DMA: chain started without its set-up word");
        CopyChain(Reg(dma::CHAIN_FIRST));
    } else if (Reg(dma::MODE) == dma::MODE_BLOCK_TO_SYSTEM) {
        if (Reg(dma::BLOCK_ZERO) != 0) faults_.Fault("DMA: block transfer with a non-zero high address word");
        CopyToSystem(Reg(dma::BLOCK_VIDEO), Reg(dma::BLOCK_SYSTEM) & ~15u, Reg(dma::BLOCK_UNITS) * dma::UNIT);
    } else {
        faults_.Fault("DMA: transfer started without a valid mode");
    }
    done_ = true;
    ++completed_;
}

// Copies descriptor by descriptor, so a fault part way leaves the earlier blocks copied.
void DmaEngine::CopyChain(DWORD first) {
    DWORD at = first;
    for (unsigned n = 0; n < kMaxDescriptors; ++n) {
        dma::Descriptor d;
        if (!board_.Memory().IsAllocated(at, sizeof d) || !board_.Memory().Read(at, &d, sizeof d)) {
            char text[96];
            std::snprintf(text, sizeof text, "DMA: descriptor at 0x%08X outside allocated memory", at);
            return faults_.Fault(text);
        }
        ++descriptors_;
        if (d.zero0 || d.zero1 || d.zero2 || d.terminator != dma::DESCRIPTOR_END) {
            char text[96];
            std::snprintf(text, sizeof text, "DMA: malformed descriptor at 0x%08X", at);
            return faults_.Fault(text);
        }
        if (d.system % dma::UNIT) return faults_.Fault("DMA: descriptor source off a 16-byte boundary");
        if (!CopyToVideo(d.system, d.video, d.units * dma::UNIT)) return;
        // Tested after the copy because the last descriptor carries data too. The flag shares the
        // word with the next address, whose low two bits are masked off below.
        if (d.next & dma::NEXT_LAST) return;
        at = d.next & ~3u;
    }
    faults_.Fault("DMA: descriptor chain does not end");
}

bool DmaEngine::CopyToVideo(DWORD system, DWORD video, DWORD bytes) {
    PhysicalArena& memory = board_.Memory();
    // The sum is taken in 64 bits: offset 0xFFFFFFF0 plus 0x20 bytes gives 0x100000010 and is
    // refused, where 32 bits would wrap to 0x10 and pass.
    if (!memory.IsAllocated(system, bytes) || uint64_t{video} + bytes > memory.VideoSize()) {
        char text[128];
        std::snprintf(text, sizeof text, "DMA: copy of %u bytes from 0x%08X to video offset 0x%08X out of range",
                      bytes, system, video);
        faults_.Fault(text);
        return false;
    }
    std::memcpy(memory.At(memory.VideoBase() + video, bytes), memory.At(system, bytes), bytes);
    return true;
}

bool DmaEngine::CopyToSystem(DWORD video, DWORD system, DWORD bytes) {
    PhysicalArena& memory = board_.Memory();
    if (!memory.IsAllocated(system, bytes) || uint64_t{video} + bytes > memory.VideoSize()) {
        char text[128];
        std::snprintf(text, sizeof text, "DMA: copy of %u bytes from video offset 0x%08X to 0x%08X out of range",
                      bytes, video, system);
        faults_.Fault(text);
        return false;
    }
    std::memcpy(memory.At(system, bytes), memory.At(memory.VideoBase() + video, bytes), bytes);
    return true;
}

}  // namespace sim::agp
