// The newer-core ring (RK50-RK80). The regulator fetches 16-byte units up to
// a pause address; kicks move the pause, a wrap arms a jump back to the start.
#include <cstdint>
#include <initializer_list>

#include "driver/agp/command_chips.h"
#include "driver/agp/engine_io.h"
#include "driver/agp/fetch_spin.h"
#include "driver/agp/gart.h"
#include "driver/agp/regs/regulator_regs.h"
#include "driver/agp/regs/run_format.h"
#include "driver/agp/ring.h"
#include "driver/agp/ring_words.h"
#include "driver/core/hw_globals.h"
#include "driver/core/register_access.h"
#include "driver/core/regs/vga_ports.h"
#include "platform/memory.h"

namespace {

constexpr DWORD SPACE_MARGIN = 0x600;  // kept free behind every reserve
constexpr DWORD WRAP_MARGIN = 0x400;
constexpr DWORD WRAP_HEAD = 128;       // the start's fill after a wrap
constexpr DWORD GUARD_WORDS_LARGE = 3068;
constexpr DWORD GUARD_WORDS_SMALL = 764;
constexpr DWORD KICK_SYNC_GUARDED = 0x19;

// Kicks hand over whole fetch units of the engine.
DWORD Alignment() { return CommandChip().fetchUnit; }

DWORD E(const CmdRing& r, const BYTE* p) { return RingEngineAddress(r, p); }

void WriteRegulator(DWORD param, std::initializer_list<DWORD> words) {
    WriteEngineRegister(regulator::SET, param);
    for (DWORD word : words) WriteEngineRegister(regulator::SPACE, word);
}

void PutRegulatorHeader(BYTE*& p, DWORD param) {
    PutWord(p, runs::REGULATOR_STREAM);
    PutWord(p, runs::REGULATOR_STREAM_SET);
    PutWord(p, param);
    PutWord(p, runs::PAD);
}

// Padding to 16 bytes, the no-op stream H, then no-op pairs (at least
// `minPairs`) until `alignment`.
void PutNoopBlock(const CmdRing& r, BYTE*& p, DWORD alignment, unsigned minPairs) {
    FillTo(p, r.start, 16, runs::PAD);
    PutRegulatorHeader(p, regulator::PARAM_NOOP);
    for (unsigned i = 0; i < minPairs; ++i) PutPair(p, {runs::NOOP_PAIR_FIRST, runs::NOOP_PAIR_SECOND});
    while (RingOffset(r.start, p) % alignment) PutPair(p, {runs::NOOP_PAIR_FIRST, runs::NOOP_PAIR_SECOND});
}

void ResetJump() { WriteRegulator(regulator::PARAM_RING, {regulator::NO_JUMP_LO, regulator::NO_JUMP_HI}); }

void Reset() {
    if (CommandChip().fence == FenceForm::Regulator50)
        WriteRegulator(regulator::PARAM_FENCE, {regulator::RESET_FENCE_RK50[0], regulator::RESET_FENCE_RK50[1]});
    else
        WriteRegulator(regulator::PARAM_FENCE, {regulator::RESET_FENCE_PCIE[0], regulator::RESET_FENCE_PCIE[1]});
    WriteRegulator(regulator::PARAM_RING, {regulator::RESET_RING[0], regulator::RESET_RING[1]});
    WriteReg(vga::SR(regulator::RESET_SEQUENCER_INDEX), regulator::RESET_SEQUENCER_VALUE);
}

// Work left over from an earlier load: let the engine finish what it holds.
// The fetch address comes from that load, so it is used only when it lies in
// this ring with room for the block.
void Drain(CmdRing& r) {
    if (!CommandChip().drainsLeftOverWork) return;
    if (!(ReadEngineRegister(r.statusRegister) & regulator::STATUS_FETCHING)) return;
    const DWORD fetch = ReadEngineRegister(r.fetchRegister);
    const DWORD alignment = CommandChip().drainBlock;
    if (fetch < r.engineBase || fetch - r.engineBase > r.size - (alignment + 32) || fetch % 4) return;
    BYTE* p = r.start + (fetch - r.engineBase);
    PutNoopBlock(r, p, alignment, 0);
    const DWORD last = E(r, p - 16);
    WriteRegulator(regulator::PARAM_RING,
                   {regulator::Word(regulator::PAUSE_LO, regulator::Lo(last)),
                    regulator::Word(regulator::PAUSE_HI, regulator::Hi(last)) | regulator::PAUSE_DRAIN});
    WaitEngineIdle(regulator::DRAIN_IDLE_MASK);
}

void Start(CmdRing& r) {
    BYTE* p = r.start;
    PutNoopBlock(r, p, Alignment(), 0);
    const DWORD last = E(r, p - 16);
    const DWORD first = E(r, r.start);
    const DWORD end = E(r, r.end);
    const DWORD flag = CommandChip().startFlag ? regulator::START_FLAG : 0;
    WriteRegulator(regulator::PARAM_RING,
                   {regulator::Word(regulator::START_LO, regulator::Lo(first)) | flag,
                    regulator::Word(regulator::START_HI, regulator::Hi(first)),
                    regulator::Word(regulator::END_LO, regulator::Lo(end)),
                    regulator::Word(regulator::END_HI, regulator::Hi(end)),
                    regulator::Word(regulator::PAUSE_LO, regulator::Lo(last)),
                    regulator::Word(regulator::PAUSE_HI, regulator::Hi(last)), regulator::NO_JUMP_LO,
                    regulator::NO_JUMP_HI, regulator::GO_WORD});
    r.writePointer = r.kickedPointer = p;
}

// RK60/RK70 guard: no-op words behind the pause, in the room the last closed
// run reserved. Returns where the next run starts: on the guard after FE04 and
// above (the next run overwrites it), behind it after FE00 and FE01. The extra
// RK60 words lie beyond that point like the guard itself.
BYTE* PutGuard(const CmdRing& r, BYTE* p) {
    const DWORD type = r.closedType;
    const bool large = runs::TypeNumber(type) >= 4;
    const DWORD words = large ? GUARD_WORDS_LARGE
                        : (type == runs::REGISTERS || type == runs::HOST_DATA) ? GUARD_WORDS_SMALL
                                                                             : 0;
    BYTE* q = p;
    if (words) {
        PutRegulatorHeader(q, regulator::PARAM_NOOP);
        for (DWORD i = 0; i < words; ++i) PutWord(q, runs::NOOP_PAIR_FIRST);
    }
    BYTE* const behind = q;
    for (DWORD i = 0; i < CommandChip().extraGuardWords; ++i) PutWord(q, runs::NOOP_PAIR_FIRST);
    return large ? p : behind;
}

void Kick(CmdManager* m) {
    CmdRing& r = m->ring;
    if (r.writePointer == r.kickedPointer) return;
    BYTE* p = r.writePointer;
    const DWORD alignment = Alignment();
    if (RingOffset(r.start, p) % alignment) PutNoopBlock(r, p, alignment, 1);
    DWORD last;
    if (CommandChip().guardBlocks) {
        last = E(r, p - 16);
        r.expectedEnd = last + 16;
        if (r.mode == 1) p = PutGuard(r, p);
        CacheSync(KICK_SYNC_GUARDED);
    } else {
        CacheSync(CACHE_SYNC_DISCARD);
        last = E(r, p - 16);
        CacheSync(CACHE_SYNC_DISCARD);
    }
    WriteRegulator(regulator::PARAM_RING, {regulator::Word(regulator::PAUSE_LO, regulator::Lo(last)),
                                           regulator::Word(regulator::PAUSE_HI, regulator::Hi(last))});
    r.writePointer = r.kickedPointer = p;
}

// Closes the ring's current lap: a block whose last unit jumps to the start,
// and a fill at the start the engine pauses in.
void Wrap(CmdManager* m) {
    CmdRing& r = m->ring;
    BYTE* p = r.writePointer;
    FillTo(p, r.start, 16, runs::PAD);
    PutRegulatorHeader(p, regulator::PARAM_NOOP);
    FillTo(p, r.start, Alignment(), runs::WRAP_FILL);
    const DWORD jump = E(r, p - CommandChip().wrapJumpBack);
    BYTE* q = r.start;
    while (q < r.start + WRAP_HEAD) PutWord(q, runs::WRAP_FILL);
    const DWORD pause = E(r, r.start + WRAP_HEAD - 16);
    WriteRegulator(regulator::PARAM_RING, {regulator::Word(regulator::JUMP_LO, regulator::Lo(jump)),
                                           regulator::Word(regulator::JUMP_HI, regulator::Hi(jump)),
                                           regulator::Word(regulator::PAUSE_LO, regulator::Lo(pause)),
                                           regulator::Word(regulator::PAUSE_HI, regulator::Hi(pause))});
    r.writePointer = r.kickedPointer = r.start + WRAP_HEAD;
}

void WaitForSpace(CmdManager* m, DWORD need) {
    CmdRing& r = m->ring;
    r.freeBytes = 0;
    const uint64_t end = E(r, r.end);
    const uint64_t reach = uint64_t{E(r, r.writePointer)} + need + SPACE_MARGIN;
    if (reach < end) {
        const DWORD w = E(r, r.writePointer);
        SpinOnFetch(r, [&](DWORD fetch) { return fetch > w && fetch <= reach; });
        // A jump that stays armed until told otherwise is disarmed before
        // the block that holds it is overwritten.
        if (CommandChip().jumpStaysArmed) {
            const DWORD jump = ReadEngineRegister(regulator::JUMP_READBACK);
            if (jump > w && jump <= reach) ResetJump();
        }
    } else {
        Kick(m);
        const DWORD w = E(r, r.writePointer);
        SpinOnFetch(r, [&](DWORD fetch) { return fetch > w; });
        const uint64_t lowest = uint64_t{E(r, r.start)} + need + WRAP_MARGIN;
        if (lowest < end) {
            if (w <= lowest) {
                SpinOnFetch(r, [&](DWORD fetch) { return fetch < w && fetch != r.expectedEnd; });
                Wrap(m);
                const DWORD head = E(r, r.writePointer);
                SpinOnFetch(r, [&](DWORD fetch) { return fetch != head; });
                if (CommandChip().jumpStaysArmed) ResetJump();
            } else {
                SpinOnFetch(r, [&](DWORD fetch) { return fetch <= lowest && fetch != r.expectedEnd; });
                Wrap(m);
            }
        }
    }
    r.freeBytes = need;
}

}  // namespace

void cmInitRing(CmdManager* m) {
    if (m->PCI_AGPMode == 1) return;
    CmdRing& r = m->ring;
    if (CommandChip().gart == GartKind::Agp) {
        if (!agpInitGart(m)) return;
        r.engineBase = m->ringEngineBase;
    } else {
        if (!pcieInitGart(m)) return;
        r.engineBase = 0;
    }
    m->disabled = 0;
    r.size = m->ringSize;
    r.start = m->ringAddress;
    r.end = r.start + r.size;
    r.writePointer = r.kickedPointer = r.start;
    r.fetchRegister = regulator::FETCH;
    r.statusRegister = regulator::STATUS;
    r.ready = 1;
    r.expectedEnd = 0xFFFFFFFF;
    r.mode = CommandChip().guardBlocks ? 1 : 0;
    Reset();
    r.waitForSpace = WaitForSpace;
    r.kick = Kick;
    r.wrap = Wrap;
    Drain(r);
    Start(r);
}

void ringReserve(CmdManager* m, DWORD need) {
    CmdRing& r = m->ring;
    FillTo(r.writePointer, r.start, 16, 0);
    r.requested = need;
    r.waitForSpace(m, need);
}

void ringKickSlot(CmdManager* m) {
    CmdRing& r = m->ring;
    if (CommandChip().cacheFlushRun) {
        BYTE* p = r.writePointer;
        FillTo(p, r.start, 16, runs::PAD);
        PutWord(p, runs::REGISTERS);
        PutWord(p, 1);
        PutWord(p, 0);
        PutWord(p, runs::PAD);
        PutWord(p, regulator::CACHE_FLUSH_REGISTER);
        PutWord(p, regulator::CACHE_FLUSH_VALUE);
        r.writePointer = p;
    }
    r.kick(m);
}
