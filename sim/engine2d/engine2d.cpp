/*
 * Turns register writes into 2D operations on video memory. A command write copies the registers
 * into an operation; a host-data command first collects its words in waiting_ until owed_ reaches
 * 0. Start() then drops, runs or queues the operation according to timing_. Queued operations run
 * in order through Drain(), which is reached from an engine status read, a read of R2dDstBase, a
 * direct call or a change of timing.
 */
#include "sim/engine2d/engine2d.h"

#include <cstdio>
#include <string>

#include "driver/2d/regs/engine2d_regs.h"
#include "sim/direct_access/direct_windows.h"
#include "sim/engine2d/host_op.h"

namespace sim::engine2d {
namespace {

using namespace r2d;

struct Row {
    const char* name;
    DWORD offset;
};

// The registers besides the command, each a plain latch.
constexpr Row kLatches[] = {
    {"R2dMode", R2dMode},
    {"R2dPitch", R2dPitch},
    {"R2dDimension", R2dDimension},
    {"R2dDstPos", R2dDstPos},
    {"R2dSrcPos", R2dSrcPos},
    {"R2dSrcBase", R2dSrcBase},
    {"R2dPatternAddr", R2dPatternAddr},
    {"R2dLineStyle", R2dLineStyle},
    {"R2dLineError", R2dLineError},
    {"R2dClipTopLeft", R2dClipTopLeft},
    {"R2dClipBottomRight", R2dClipBottomRight},
    {"R2dKeyControl", R2dKeyControl},
    {"R2dFgColor", R2dFgColor},
    {"R2dBgColor", R2dBgColor},
    {"R2dPatFgColor", R2dPatFgColor},
};

constexpr DWORD kBusy = status::BUSY | status::QUEUE_BUSY;

}  // namespace

Engine2D::Engine2D(Board& board) : board_(board) {
    RegisterWindow& mmio = board.Mmio();
    mmio.AddRegister({.name = "R2dCommand", .offset = R2dCommand, .write = [this](DWORD, DWORD) {
                          // This has to come first: it cancels an unfinished host command by
                          // clearing owed_, and would otherwise cancel the one CommandWritten()
                          // has just begun.
                          RegisterWritten();
                          CommandWritten();
                      }});
    const auto written = [this](DWORD, DWORD) { RegisterWritten(); };
    for (const Row& row : kLatches) mmio.AddRegister({.name = row.name, .offset = row.offset, .write = written});
    // Writes are taken in order: a read shows the last one only once the
    // operations queued before it have run.
    mmio.AddRegister({.name = "R2dDstBase",
                      .offset = R2dDstBase,
                      .read = [this](DWORD stored) {
                          Drain();
                          return stored;
                      },
                      .write = written});
    for (DWORD i = 0; i < COLOR_PATTERN_WORDS; ++i)
        mmio.AddRegister({.name = "R2dColorPattern[" + std::to_string(i) + "]",
                          .offset = R2dColorPattern + 4 * i,
                          .write = written});
    mmio.AddRegion(
        "2D host data", HOST_DATA_WINDOW, mmio.Size() - HOST_DATA_WINDOW, [](DWORD, unsigned) { return 0u; },
        [this](DWORD, unsigned, DWORD value) { HostWord(value); });
    board.Engine().AddSource([this] { return StatusRead(); });
}

void Engine2D::SetTiming(Timing timing, unsigned statusReads) {
    std::lock_guard guard(board_.Lock());
    timing_ = timing;
    statusReads_ = statusReads;
    // Operations already queued are run even when the new timing is Discard. A host command still
    // being fed is not in the queue; it follows whatever timing is set when its last word arrives.
    if (timing != Timing::Deferred) Drain();
}

void Engine2D::Drain() {
    std::lock_guard guard(board_.Lock());
    std::vector<Operation> queued;
    // The queue is emptied before anything runs, so the engine already counts as idle while these
    // operations execute.
    queued.swap(queue_);
    for (const Operation& op : queued) Run(op);
}

size_t Engine2D::Pending() const {
    std::lock_guard guard(board_.Lock());
    return queue_.size();
}

std::vector<EngineRegisters> Engine2D::Executed() const {
    std::lock_guard guard(board_.Lock());
    return executed_;
}

// An operation carries this copy, so registers rewritten after its command do not alter it while
// it waits.
EngineRegisters Engine2D::Snapshot() const {
    EngineRegisters regs;
    for (DWORD i = 0; i < EngineRegisters::kWords; ++i) regs.value[i] = board_.Mmio().Peek(4 * i);
    for (DWORD i = 0; i < COLOR_PATTERN_WORDS; ++i) regs.colorPattern[i] = board_.Mmio().Peek(R2dColorPattern + 4 * i);
    return regs;
}

void Engine2D::RegisterWritten() {
    if (!owed_) return;
    char text[120];
    std::snprintf(text, sizeof text, "engine2d: register written while command 0x%08X still waits for %u host words",
                  waiting_.regs.At(R2dCommand), owed_);
    // The abandoned command never runs. Its partial words stay in waiting_ until the next host
    // command replaces them, and further host words are reported as overruns.
    owed_ = 0;
    faults_.Fault(text);
}

void Engine2D::CommandWritten() {
    // The command is decoded from the snapshot, so the register window must have stored it before
    // this handler is called.
    const EngineRegisters regs = Snapshot();
    switch (KindOf(regs.At(R2dCommand))) {
    case CommandKind::None:
        ++noOperations_;
        return;
    case CommandKind::Unsupported: {
        char text[80];
        std::snprintf(text, sizeof text, "engine2d: unsupported command 0x%08X", regs.At(R2dCommand));
        faults_.Fault(text);
        return;
    }
    case CommandKind::Host:
        waiting_ = {regs, {}};
        // When no words are owed the command ends here: only HostWord() starts a host operation.
        owed_ = HostWordsOwed(regs, faults_);
        if (owed_) waiting_.host.reserve(owed_);
        return;
    case CommandKind::Rectangle:
    case CommandKind::Line:
        break;
    }
    Start({regs, {}});
}

void Engine2D::HostWord(DWORD word) {
    if (!owed_) {
        char text[80];
        std::snprintf(text, sizeof text, "engine2d: host word 0x%08X with no command waiting for it", word);
        faults_.Fault(text);
        return;
    }
    waiting_.host.push_back(word);
    // The last word starts the operation: with 3 words owed, the first two are only stored and the
    // third brings owed_ to 0.
    if (--owed_ == 0) Start(std::move(waiting_));
}

void Engine2D::Start(Operation op) {
    if (timing_ == Timing::Discard) return;
    if (timing_ == Timing::Immediate) {
        Run(op);
        return;
    }
    // The countdown is loaded only for the first operation in an empty queue, so adding more does
    // not prolong the busy period. With the default 4, four status reads show busy and the fifth
    // drains the queue and returns 0.
    if (queue_.empty()) countdown_ = statusReads_;
    queue_.push_back(std::move(op));
}

DWORD Engine2D::StatusRead() {
    if (queue_.empty()) return 0;
    if (countdown_ > 0) {
        --countdown_;
        return kBusy;
    }
    Drain();
    return 0;
}

void Engine2D::Run(const Operation& op) {
    const direct_access::HardwareView view(board_);
    const VideoMemory memory{board_.VideoMemory(), board_.Memory().VideoSize()};
    switch (KindOf(op.regs.At(R2dCommand))) {
    case CommandKind::Line:
        ExecuteLine(op.regs, memory, faults_);
        break;
    case CommandKind::Host:
        ExecuteHost(op.regs, op.host, memory, faults_);
        break;
    // Only rectangles get here, since CommandWritten() returns before Start() for empty and
    // unsupported commands.
    default:
        ExecuteRectangle(op.regs, memory, faults_);
        break;
    }
    // Recording happens at execution, so the list follows run order and leaves out discarded and
    // still queued operations.
    executed_.push_back(op.regs);
}

}  // namespace sim::engine2d
