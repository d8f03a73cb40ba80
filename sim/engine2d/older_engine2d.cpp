/*
 * Turns register writes, host-window words and status reads on the board into drawing operations.
 * A command write takes a snapshot of the registers; rectangles and lines go on to Start at once,
 * while a host-data command waits until its last owed word has come. Start then runs, drops or
 * queues the operation by the current timing. Queued operations run in order through Drain, which
 * a destination-base read, a change of timing or the status read after the countdown also calls.
 */
#include "sim/engine2d/older_engine2d.h"

#include <cstdio>

#include "driver/2d/regs/older_engine2d_regs.h"
#include "sim/direct_access/direct_windows.h"
#include "sim/engine2d/older_rect_op.h"

namespace sim::engine2d {
namespace {

using namespace o2d;

struct Row {
    const char* name;
    DWORD offset;
};

// The registers besides the command, each a plain latch.
constexpr Row kLatches[] = {
    {"O2dMode", O2dMode},
    {"O2dSrcPos", O2dSrcPos},
    {"O2dDstPos", O2dDstPos},
    {"O2dDimension", O2dDimension},
    {"O2dPatternAddr", O2dPatternAddr},
    {"O2dFgColor", O2dFgColor},
    {"O2dBgColor", O2dBgColor},
    {"O2dClipTopLeft", O2dClipTopLeft},
    {"O2dClipBottomRight", O2dClipBottomRight},
    {"O2dLineError", O2dLineError},
    {"O2dKeyControl", O2dKeyControl},
    {"O2dSrcBase", O2dSrcBase},
    {"O2dPitch", O2dPitch},
    {"O2dLineStyle", O2dLineStyle},
    {"O2dRotationBase", O2dRotationBase},
    {"O2dSrcRotationSize", O2dSrcRotationSize},
    {"O2dRotationPitch", O2dRotationPitch},
    {"O2dDstRotationSize", O2dDstRotationSize},
};

static_assert(LAST_REGISTER < EngineRegisters::kWords * 4, "an operation's snapshot holds every register");

}  // namespace

OlderEngine2D::OlderEngine2D(Board& board, DWORD busyBit) : board_(board), busy_(busyBit | status::BUSY) {
    RegisterWindow& mmio = board.Mmio();
    mmio.AddRegister({.name = "O2dCommand", .offset = O2dCommand, .write = [this](DWORD, DWORD) {
                          // This must come first: it reports and drops a host command still short
                          // of words before CommandWritten sets a new count.
                          RegisterWritten();
                          CommandWritten();
                      }});
    const auto written = [this](DWORD, DWORD) { RegisterWritten(); };
    for (const Row& row : kLatches) mmio.AddRegister({.name = row.name, .offset = row.offset, .write = written});
    // Writes are taken in order: a read shows the last one only once the
    // operations queued before it have run.
    mmio.AddRegister({.name = "O2dDstBase",
                      .offset = O2dDstBase,
                      .read = [this](DWORD stored) {
                          Drain();
                          return stored;
                      },
                      .write = written});
    mmio.AddRegion(
        "older 2D host data", r2d::HOST_DATA_WINDOW, mmio.Size() - r2d::HOST_DATA_WINDOW,
        [](DWORD, unsigned) { return 0u; }, [this](DWORD, unsigned, DWORD value) { HostWord(value); });
    board.Engine().AddSource([this] { return StatusRead(); });
}

void OlderEngine2D::SetTiming(Timing timing, unsigned statusReads) {
    std::lock_guard guard(board_.Lock());
    timing_ = timing;
    statusReads_ = statusReads;
    // Operations already queued still run when the new timing is Discard. Drain locks again, so
    // the board's lock has to be re-entrant.
    if (timing != Timing::Deferred) Drain();
}

void OlderEngine2D::Drain() {
    std::lock_guard guard(board_.Lock());
    std::vector<Operation> queued;
    // Emptying the queue before running means that nothing called from Run can find the same
    // operations and run them twice.
    queued.swap(queue_);
    for (const Operation& op : queued) Run(op);
}

size_t OlderEngine2D::Pending() const {
    std::lock_guard guard(board_.Lock());
    return queue_.size();
}

std::vector<EngineRegisters> OlderEngine2D::Executed() const {
    std::lock_guard guard(board_.Lock());
    return executed_;
}

EngineRegisters OlderEngine2D::Snapshot() const {
    EngineRegisters regs;
    for (DWORD i = 0; i < EngineRegisters::kWords; ++i) regs.value[i] = board_.Mmio().Peek(4 * i);
    return regs;
}

// Clearing the count abandons the waiting command, so words that still arrive for it are reported
// by HostWord as having no command.
void OlderEngine2D::RegisterWritten() {
    if (!owed_) return;
    char text[120];
    std::snprintf(text, sizeof text,
                  "older engine2d: register written while command 0x%08X still waits for %u host words",
                  waiting_.regs.At(O2dCommand), owed_);
    owed_ = 0;
    faults_.Fault(text);
}

void OlderEngine2D::CommandWritten() {
    const EngineRegisters regs = Snapshot();
    switch (OlderKindOf(regs.At(O2dCommand))) {
    case CommandKind::None:
        return;
    case CommandKind::Rectangle:
    case CommandKind::Line:
        break;
    case CommandKind::Host:
        waiting_ = {regs, {}};
        // Zero comes back for the bad depth code; the command is then dropped with its fault
        // already recorded.
        owed_ = OlderHostWordsOwed(regs, faults_);
        if (owed_) waiting_.host.reserve(owed_);
        return;
    case CommandKind::Unsupported: {
        char text[80];
        std::snprintf(text, sizeof text, "older engine2d: unsupported command 0x%08X", regs.At(O2dCommand));
        faults_.Fault(text);
        return;
    }
    }
    Start({regs, {}});
}

void OlderEngine2D::HostWord(DWORD word) {
    if (!owed_) {
        char text[80];
        std::snprintf(text, sizeof text, "older engine2d: host word 0x%08X with no command waiting for it", word);
        faults_.Fault(text);
        return;
    }
    waiting_.host.push_back(word);
    // Moving waiting_ out is fine because a zero count keeps it unused until the next host command
    // assigns it anew.
    if (--owed_ == 0) Start(std::move(waiting_));
}

void OlderEngine2D::Start(Operation op) {
    // Reached after the command check and the last host word, so Discard still reports unsupported
    // commands and word-count faults.
    if (timing_ == Timing::Discard) return;
    if (timing_ == Timing::Immediate) {
        Run(op);
        return;
    }
    // The countdown starts with the first queued operation, and later ones do not extend it. With
    // 4 status reads, four reads return busy and the fifth drains the queue and returns 0.
    if (queue_.empty()) countdown_ = statusReads_;
    queue_.push_back(std::move(op));
}

DWORD OlderEngine2D::StatusRead() {
    if (queue_.empty()) return 0;
    if (countdown_ > 0) {
        --countdown_;
        return busy_;
    }
    Drain();
    return 0;
}

void OlderEngine2D::Run(const Operation& op) {
    const direct_access::HardwareView view(board_);
    const VideoMemory memory{board_.VideoMemory(), board_.Memory().VideoSize()};
    switch (OlderKindOf(op.regs.At(O2dCommand))) {
    case CommandKind::Host:
        ExecuteOlderHost(op.regs, op.host, memory, faults_);
        break;
    case CommandKind::Line:
        ExecuteOlderLine(op.regs, memory, faults_);
        break;
    // CommandWritten lets through just three kinds, so this is the rectangle.
    default:
        ExecuteOlderRectangle(op.regs, memory, faults_);
        break;
    }
    executed_.push_back(op.regs);
}

}  // namespace sim::engine2d
