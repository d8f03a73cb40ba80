/*
 * Simulates a regulator that fetches command words from a ring in memory and feeds them to a
 * parser, whose register and fence writes come back through this class. Register writes set the
 * start, end, jump and pause addresses; a moved pause calls PauseMoved, which may start Run, and
 * Run executes units until it has passed the pause. The mode decides whether that happens at once,
 * on reads of the fetch address, or not at all. Step, RunToPause and the query methods take the
 * board lock, while Run and its helpers leave that to their callers.
 */
#include "sim/agp/command_regulator.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "driver/agp/regs/regulator_regs.h"
#include "sim/engine3d/parameter_port.h"

namespace sim::agp {

namespace {

// A regulator that fetched a whole ring twice without reaching its pause
// is running through memory the driver never handed over.
constexpr unsigned long long kRingBytes = 0x800000;

}  // namespace

CommandRegulator::CommandRegulator(Board& board, CommandHardware hardware, Translate translate)
    : board_(board),
      hardware_(hardware),
      translate_(std::move(translate)),
      parser_(*this, hardware.decodeWindow),
      legacyParser_(*this),
      fence_(*this, hardware.fence50),
      jump_(regulator::NO_JUMP) {
    if (hardware_.legacyRing)
        InstallLegacy(board.Mmio());
    else
        InstallNewer(board.Mmio());
}

void CommandRegulator::InstallNewer(RegisterWindow& mmio) {
    mmio.AddRegister({.name = "regulator set", .offset = regulator::SET,
                      .write = [this](DWORD, DWORD now) { select_ = now; }});
    mmio.AddRegister({.name = "regulator space", .offset = regulator::SPACE, .write = [this](DWORD, DWORD now) {
                          if (select_ == regulator::PARAM_RING) RingCommand(now);
                          if (select_ == regulator::PARAM_FENCE) fence_.Word(now);
                      }});
    // 0x43C is also the 3D engine's space register: the parameter port owns
    // the offset and gives its reads to the regulator.
    engine3d::ParameterPort::On(board_).ReadSpaceAs([this] {
        // In step mode a driver polling the fetch address is what moves the regulator on, by up to
        // unitsPerRead_ units a read.
        if (mode_ == EngineMode::Step) Run(unitsPerRead_);
        return fetch_;
    });
    mmio.AddRegister({.name = "regulator status", .offset = regulator::STATUS, .writable = 0,
                      .read = [this](DWORD) { return active_ ? regulator::STATUS_FETCHING : 0u; }});
    if (hardware_.persistentJump)
        mmio.AddRegister({.name = "regulator jump", .offset = regulator::JUMP_READBACK, .writable = 0,
                          .read = [this](DWORD) { return jump_; }});
}

void CommandRegulator::InstallLegacy(RegisterWindow& mmio) {
    // The older core's set and space registers are the 3D engine's parameter
    // port: the regulator reads its own space's words from it.
    engine3d::ParameterPort& port = engine3d::ParameterPort::On(board_);
    port.OnSpace([this](DWORD space) { select_ = space; });
    port.OnData([this](DWORD, DWORD word) {
        if (select_ == regulator::PARAM_RING) LegacyRingCommand(word);
    });
    mmio.AddRegister({.name = "regulator fetch", .offset = regulator::LEGACY_FETCH, .writable = 0,
                      .read = [this](DWORD) {
                          if (mode_ == EngineMode::Step) Run(unitsPerRead_);
                          return fetch_;
                      }});
    mmio.AddRegister({.name = "regulator status", .offset = regulator::LEGACY_STATUS, .writable = 0,
                      .read = [this](DWORD) { return active_ ? regulator::STATUS_FETCHING : 0u; }});
    mmio.AddRegister({.name = "regulator kick", .offset = regulator::LEGACY_KICK, .write = [this](DWORD, DWORD now) {
                          // The kick carries the whole pause address, rounded down to 8 bytes, and
                          // can start fetching; LEGACY_PAUSE_LO only stores its address.
                          pause_ = now & ~7u;
                          PauseMoved();
                      }});
    mmio.DeclareStorage("event fence", regulator::LEGACY_FENCE);
}

void CommandRegulator::RingCommand(DWORD word) {
    const DWORD argument = regulator::ArgumentOf(word);
    // Codes that break rebuild start_ and end_ from their halves below; the others return because
    // they handle their own state.
    switch (regulator::CodeOf(word)) {
    case regulator::START_LO:
        startLow_ = argument & ~0xFu;  // bit 0 is a flag
        break;
    case regulator::START_HI:
        startHigh_ = argument & 0xFF;
        break;
    case regulator::END_LO:
        endLow_ = argument;
        break;
    case regulator::END_HI:
        endHigh_ = argument & 0xFF;
        break;
    case regulator::PAUSE_LO:
        // The low half only waits here; PAUSE_HI commits both, so a half-written address never
        // acts as the pause. A low half of 0x123450 with a high byte of 0x02 gives 0x02123450.
        pauseLow_ = argument;
        return;
    case regulator::PAUSE_HI:
        pause_ = (argument & 0xFF) << 24 | pauseLow_;
        drain_ = (argument & regulator::PAUSE_DRAIN) != 0;
        if (pause_ % 16) Fault("regulator: pause address off a 16-byte unit");
        PauseMoved();
        return;
    case regulator::JUMP_LO:
        jumpLow_ = argument;
        return;
    case regulator::JUMP_HI:
        jump_ = (argument & 0xFF) << 24 | jumpLow_;
        return;
    case regulator::GO:
        // Fetching begins at the start address with a reset parser, so a packet left unfinished by
        // an earlier run is not continued.
        fetch_ = start_;
        active_ = true;
        parser_.Reset();
        PauseMoved();
        return;
    default:
        return;  // queue programming and the reset words
    }
    start_ = startHigh_ << 24 | startLow_;
    end_ = endHigh_ << 24 | endLow_;
}

void CommandRegulator::LegacyRingCommand(DWORD word) {
    const DWORD argument = regulator::ArgumentOf(word);
    switch (regulator::CodeOf(word)) {
    case regulator::LEGACY_START_LO:
        // With the drain bit this code carries a final pause instead of a start address: the
        // regulator stops once it has executed that unit.
        if (argument & regulator::LEGACY_DRAIN) {
            pause_ = pauseHigh_ << 24 | (argument & ~7u);
            drain_ = true;
            PauseMoved();
            return;
        }
        startLow_ = argument & ~7u;
        break;
    case regulator::LEGACY_END_LO:
        endLow_ = argument & ~7u;
        break;
    case regulator::LEGACY_HIGH:
        // One argument holds both top bytes: 0x0302 gives start 0x02 and end 0x03.
        startHigh_ = argument & 0xFF;
        endHigh_ = (argument >> 8) & 0xFF;
        start_ = startHigh_ << 24 | startLow_;
        end_ = endHigh_ << 24 | endLow_;
        if (argument & regulator::LEGACY_ENABLE) {
            fetch_ = start_;
            active_ = true;
            legacyParser_.Reset();
            PauseMoved();
        }
        return;
    case regulator::LEGACY_PAUSE_LO:
        pause_ = pauseHigh_ << 24 | (argument & ~7u);
        return;
    case regulator::LEGACY_PAUSE_HI:
        pauseHigh_ = argument & 0xFF;
        return;
    default:
        return;
    }
    start_ = startHigh_ << 24 | startLow_;
    end_ = endHigh_ << 24 | endLow_;
}

void CommandRegulator::PauseMoved() {
    ++kicks_;
    sincePause_ = 0;
    if (mode_ == EngineMode::Discard && active_) {
        // Discard mode jumps straight past the pause, as if the commands had been executed.
        fetch_ = pause_ + Unit();
        if (drain_) active_ = drain_ = false;
        return;
    }
    // A command being executed can itself move the pause; the running loop then sees the new
    // value, so no nested Run is started.
    if (mode_ == EngineMode::Immediate && !executing_) Run(std::numeric_limits<unsigned>::max());
}

bool CommandRegulator::AtPause() const {
    std::lock_guard guard(board_.Lock());
    return fetch_ == pause_ + Unit();
}

unsigned CommandRegulator::Run(unsigned limit) {
    if (executing_) return 0;
    executing_ = true;
    // 1 is not page aligned, so it matches no page and the first ReadWord must translate afresh; a
    // mapping is reused only within one Run.
    cachedPage_ = 1;
    unsigned done = 0;
    // The unit at the pause is executed too: with 16-byte units and a pause of 0x1000, fetching
    // stops at 0x1010.
    while (active_ && fetch_ != pause_ + Unit() && done < limit) {
        if (!ExecuteUnit()) break;
        ++done;
        // With 16-byte units the limit is 1048576 units since the pause last moved.
        if (++sincePause_ > 2 * kRingBytes / Unit()) {
            Fault("regulator: ran through the ring twice without reaching its pause");
            Abandon();
        }
    }
    // A drain turns the regulator off only after the pause has been passed, not if the limit ended
    // the loop earlier.
    if (drain_ && fetch_ == pause_ + Unit()) {
        active_ = false;
        drain_ = false;
    }
    executing_ = false;
    return done;
}

bool CommandRegulator::ReadWord(DWORD address, DWORD* word) {
    const DWORD page = address & ~0xFFFu;
    if (page != cachedPage_) {
        DWORD physical;
        cachedHost_ = translate_(page, &physical) ? board_.Memory().At(physical, 0x1000) : nullptr;
        cachedPage_ = page;
    }
    if (!cachedHost_) return false;
    std::memcpy(word, cachedHost_ + (address & 0xFFF), sizeof *word);
    return true;
}

bool CommandRegulator::ExecuteUnit() {
    const DWORD unit = fetch_;
    // Trouble met while a word is handled is reported through Fault, which sets this flag; it is
    // checked after each word so the rest of a bad unit is not executed.
    faulted_ = false;
    for (DWORD at = unit; at < unit + Unit(); at += 4) {
        DWORD word;
        if (!ReadWord(at, &word)) {
            char text[120];
            std::snprintf(text, sizeof text, "regulator: fetch at engine address 0x%08X is not mapped", at);
            Fault(text);
        } else if (hardware_.legacyRing) {
            legacyParser_.Word(at, word);
        } else {
            parser_.Word(at, word);
        }
        if (faulted_) {
            Abandon();
            return false;
        }
    }
    DWORD next = unit + Unit();
    if (hardware_.legacyRing) {
        // The older core's end is the address of its last unit, so it wraps after executing that
        // unit; on newer chips end_ is the address just past the ring.
        if (unit == end_) {
            next = start_;
            ++jumps_;
        }
    } else if (jump_ != regulator::NO_JUMP && next == jump_ + (hardware_.fetch64 ? 64 : 16)) {
        // The jump is taken once its own fetch block is complete: for a jump at 0x2000 that is at
        // 0x2010, or at 0x2040 with 64-byte fetches. Testing this before the end check lets a jump
        // in the last unit of the ring wrap normally.
        next = start_;
        ++jumps_;
        // Without a persistent jump, the jump must be armed again for each lap.
        if (!hardware_.persistentJump) jump_ = regulator::NO_JUMP;
    } else if (next == end_) {
        Fault("regulator: fetched to the end of the ring without a jump");
        Abandon();
        return false;
    }
    fetch_ = next;
    return true;
}

void CommandRegulator::Abandon() {
    // Placing fetch_ past the pause satisfies the loop condition in Run, so work up to this pause
    // is skipped. active_ is left as it was, and a later pause lets fetching go on from there.
    fetch_ = pause_ + Unit();
    parser_.Reset();
    legacyParser_.Reset();
    drain_ = false;
}

// Words a no-op stream sends to the regulator's own port stay inside the
// chip: they never reach the register window.
void CommandRegulator::WriteRegister(DWORD offset, DWORD value) {
    const DWORD space = hardware_.legacyRing ? regulator::LEGACY_SPACE : regulator::SPACE;
    if (offset == space && select_ == regulator::PARAM_NOOP) return;
    board_.Mmio().Write(offset, 4, value);
}

void CommandRegulator::WriteDecodeRegister(DWORD offset, DWORD value) {
    if (RegisterWindow* decode = board_.DecodeMmio())
        decode->Write(offset, 4, value);
    else
        Fault("regulator: decode-engine register write on a chip without the decode window");
}

void CommandRegulator::WriteFence(DWORD physical, DWORD sequence) {
    if (!board_.Memory().IsAllocated(physical, 4)) {
        char text[120];
        std::snprintf(text, sizeof text, "regulator: fence write to 0x%08X outside allocated memory", physical);
        return Fault(text);
    }
    board_.Memory().Write(physical, &sequence, sizeof sequence);
    ++fences_;
}

void CommandRegulator::Fault(const std::string& text) {
    faulted_ = true;
    faults_.Fault(text);
}

void CommandRegulator::SetMode(EngineMode mode, unsigned unitsPerFetchRead) {
    std::lock_guard guard(board_.Lock());
    mode_ = mode;
    // Zero becomes one, so a read in step mode can still make progress.
    unitsPerRead_ = unitsPerFetchRead ? unitsPerFetchRead : 1;
}

unsigned CommandRegulator::Step(unsigned units) {
    std::lock_guard guard(board_.Lock());
    return Run(units);
}

unsigned CommandRegulator::RunToPause() {
    std::lock_guard guard(board_.Lock());
    return Run(std::numeric_limits<unsigned>::max());
}

void CommandRegulator::PresetLeftoverWork(DWORD fetchAddress) {
    std::lock_guard guard(board_.Lock());
    active_ = true;
    fetch_ = fetchAddress;
    // Sets the pause one unit back, which is the state reached after a finished run: fetching is
    // on, but nothing is left to execute until the pause moves.
    pause_ = fetchAddress - Unit();
}

bool CommandRegulator::Fetching() const {
    std::lock_guard guard(board_.Lock());
    return active_;
}

DWORD CommandRegulator::FetchAddress() const {
    std::lock_guard guard(board_.Lock());
    return fetch_;
}

DWORD CommandRegulator::PauseAddress() const {
    std::lock_guard guard(board_.Lock());
    return pause_;
}

DWORD CommandRegulator::JumpAddress() const {
    std::lock_guard guard(board_.Lock());
    return jump_;
}

DWORD CommandRegulator::StartAddress() const {
    std::lock_guard guard(board_.Lock());
    return start_;
}

DWORD CommandRegulator::EndAddress() const {
    std::lock_guard guard(board_.Lock());
    return end_;
}

unsigned CommandRegulator::Kicks() const {
    std::lock_guard guard(board_.Lock());
    return kicks_;
}

unsigned CommandRegulator::Jumps() const {
    std::lock_guard guard(board_.Lock());
    return jumps_;
}

unsigned CommandRegulator::FenceWrites() const {
    std::lock_guard guard(board_.Lock());
    return fences_;
}

RunCounts CommandRegulator::Counts() const {
    std::lock_guard guard(board_.Lock());
    return hardware_.legacyRing ? legacyParser_.Counts() : parser_.Counts();
}

}  // namespace sim::agp
