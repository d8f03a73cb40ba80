/*
 * Prints a simulated board's debug lines, PCI functions and chip state as text to a stream the
 * caller gives. The debug echo keeps its place between calls, while the two printers hold nothing
 * and read the board afresh each time. The chip state is partly rebuilt from the log of register
 * writes, so it shows what was written up to the call.
 */
#include "tools/board/board_report.h"

#include "platform/debug.h"
#include "sim/startup/engine_queues.h"

void DebugEcho::Flush() {
    const auto lines = platform::DebugLog();
    for (; printed_ < lines.size(); ++printed_) std::fprintf(out_, "  | %s\n", lines[printed_].c_str());
    std::fflush(out_);
}

void PrintBoard(std::FILE* out, sim::Board& board) {
    std::fprintf(out, "board: %s, %u MB video memory at 0x%08X, %u MB system memory\n", board.Chip().name,
                 board.Config().videoMemory >> 20, board.FrameBufferPhysical(), board.Config().systemMemory >> 20);
    std::fprintf(out, "PCI functions:\n");
    for (const sim::PciAddress& at : board.Pci().Functions()) {
        const sim::PciFunction* f = board.Pci().Find(at);
        // The class code fills the upper 24 bits and the revision the low byte: 0x03000001 prints
        // as class 030000, rev 01.
        const DWORD classWord = f->Peek(sim::kPciClass);
        std::fprintf(out, "  %02X:%02X.%X  %04X:%04X  class %06X  rev %02X", at.bus, at.device, at.function,
                     f->VendorId(), f->DeviceId(), classWord >> 8, classWord & 0xFF);
        // Base class 03 with subclass 00 is a VGA display controller; other functions get no BAR
        // columns.
        if (classWord >> 16 == 0x0300)
            std::fprintf(out, "  BAR0 %08X  BAR1 %08X  BAR2 %08X", f->Peek(0x10), f->Peek(0x14), f->Peek(0x18));
        if (f->Peek(0xA0)) std::fprintf(out, "  strap %08X", f->Peek(0xA0));
        std::fprintf(out, "\n");
    }
}

void PrintChipState(std::FILE* out, sim::Board& board) {
    const sim::EngineQueues queues = sim::DecodeEngineQueues(board.Mmio().Log());
    std::fprintf(out, "chip state:\n");
    bool anyQueue = false;
    for (unsigned q = 0; q < queues.queue.size(); ++q) {
        const sim::EngineQueue& queue = queues.queue[q];
        // The index is kept when a queue is skipped, so the printed number is its place in the
        // array.
        if (!queue.programmed) continue;
        anyQueue = true;
        std::fprintf(out, "  engine queue %u (%s): 0x%08X-0x%08X", q, queues.legacy ? "0x43C/0x440" : "0x41C/0x420",
                     queue.start, queue.end);
        if (queues.legacy) std::fprintf(out, ", enable word 0x%08X\n", queue.enable);
        else std::fprintf(out, ", size 0x%06X, control 0x%06X\n", queue.size, queue.control);
    }
    if (!anyQueue) std::fprintf(out, "  no engine queue\n");
    std::fprintf(out, "  misc output %02X, SR10 %02X, SR2C %02X, SR17 %02X, CR6A %02X, CR68 %02X\n", board.Misc(),
                 board.SR(0x10), board.SR(0x2C), board.SR(0x17), board.CR(0x6A), board.CR(0x68));
    std::fprintf(out, "  register window writes: %zu\n", board.Mmio().Log().Size());
}
