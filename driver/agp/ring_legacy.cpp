// The older-core ring (RK20). The regulator fetches 8-byte pairs up to a
// pause set through register 0x294; its end register, moved by a block in the
// ring, sends it back to the start.
#include <cstdint>
#include <initializer_list>

#include "driver/agp/engine_io.h"
#include "driver/agp/fetch_spin.h"
#include "driver/agp/gart.h"
#include "driver/agp/regs/regulator_regs.h"
#include "driver/agp/regs/run_format.h"
#include "driver/agp/ring.h"
#include "driver/agp/ring_words.h"
#include "driver/core/register_access.h"

namespace {

constexpr DWORD BLOCK_BYTES = 512;      // drain, start and wrap blocks
constexpr DWORD BLOCK_LAST_PAIR = 0x1F8;
constexpr DWORD BLOCK_FILL_PAIRS = 62;
constexpr DWORD KICK_UNIT = 256;
constexpr DWORD SPACE_MARGIN = 0xA00;
constexpr DWORD WRAP_MARGIN = 0x400;

DWORD E(const CmdRing& r, const BYTE* p) { return RingEngineAddress(r, p); }

void WriteRegulator(std::initializer_list<DWORD> words) {
    WriteEngineRegister(regulator::LEGACY_SET, regulator::PARAM_RING);
    for (DWORD word : words) WriteEngineRegister(regulator::LEGACY_SPACE, word);
}

void PutStreamHead(BYTE*& p) {
    PutWord(p, runs::LEGACY_REGULATOR_STREAM);
    PutWord(p, regulator::PARAM_RING);
}

DWORD HighBytes(DWORD start, DWORD end) {
    return regulator::Word(regulator::LEGACY_HIGH, regulator::Hi(start) | regulator::Hi(end) << 8);
}

void KickTo(DWORD pairAddress) {
    WriteEngineRegister(regulator::LEGACY_KICK, (pairAddress & ~7u) | regulator::LEGACY_KICK_GO);
}

void Reset() {
    WriteEngineRegister(regulator::LEGACY_SET, regulator::PARAM_RING);
    for (DWORD word : regulator::LEGACY_RESET) WriteEngineRegister(regulator::LEGACY_SPACE, word);
}

// As on the newer cores, a stale fetch address outside this ring is not
// written to.
void Drain(CmdRing& r) {
    if (!(ReadEngineRegister(r.statusRegister) & regulator::STATUS_FETCHING)) return;
    const DWORD fetch = ReadEngineRegister(r.fetchRegister);
    if (fetch < r.engineBase || fetch - r.engineBase > r.size - BLOCK_BYTES || fetch % 8) return;
    BYTE* p = r.start + (fetch - r.engineBase);
    PutStreamHead(p);
    for (DWORD i = 0; i < BLOCK_FILL_PAIRS + 1; ++i) PutPair(p, runs::LEGACY_DRAIN_FILL);
    const DWORD last = E(r, p - 8);
    WriteRegulator({regulator::Word(regulator::LEGACY_PAUSE_HI, regulator::Hi(last)),
                    regulator::Word(regulator::LEGACY_START_LO, regulator::Lo(last)) | regulator::LEGACY_DRAIN});
    WaitEngineIdle(EngineBusyMask | 3);
}

void Start(CmdRing& r) {
    BYTE* p = r.start;
    PutStreamHead(p);
    for (DWORD i = 0; i < BLOCK_FILL_PAIRS; ++i) PutPair(p, runs::LEGACY_START_FILL);
    const DWORD pause = E(r, r.start + BLOCK_LAST_PAIR);
    PutWord(p, regulator::Word(regulator::LEGACY_PAUSE_HI, regulator::Hi(pause)));
    PutWord(p, regulator::Word(regulator::LEGACY_PAUSE_LO, regulator::Lo(pause)));
    const DWORD first = E(r, r.start);
    const DWORD end = E(r, r.end);
    const DWORD high = HighBytes(first, end);
    WriteRegulator({high, regulator::Word(regulator::LEGACY_START_LO, regulator::Lo(first)),
                    regulator::Word(regulator::LEGACY_END_LO, regulator::Lo(end)),
                    regulator::Word(regulator::LEGACY_PAUSE_HI, regulator::Hi(pause)),
                    regulator::Word(regulator::LEGACY_PAUSE_LO, regulator::Lo(pause)),
                    high | regulator::LEGACY_ENABLE});
    r.writePointer = r.kickedPointer = r.start + BLOCK_BYTES;
}

// Pads to the next 256-byte boundary with a regulator stream of no-op pairs
// (a whole 256 bytes from a boundary) and moves the pause to its last pair.
void Kick(CmdManager* m) {
    CmdRing& r = m->ring;
    if (r.writePointer == r.kickedPointer) return;
    BYTE* p = r.writePointer;
    const DWORD pairs = KICK_UNIT / 8 - (RingOffset(r.start, p) % KICK_UNIT) / 8;
    PutStreamHead(p);
    for (DWORD i = 1; i < pairs; ++i) PutPair(p, runs::LEGACY_KICK_FILL);
    KickTo(E(r, p - 8));
    r.writePointer = r.kickedPointer = p;
}

// A block at the write pointer makes its own last pair the ring's end; the
// block at the start restores the real end and is where the engine pauses.
void Wrap(CmdManager* m) {
    CmdRing& r = m->ring;
    const DWORD first = E(r, r.start);
    const DWORD end = E(r, r.end);
    BYTE* p = r.writePointer;
    const DWORD lapEnd = E(r, p + BLOCK_LAST_PAIR);
    PutStreamHead(p);
    PutWord(p, HighBytes(first, lapEnd));
    PutWord(p, regulator::Word(regulator::LEGACY_END_LO, regulator::Lo(lapEnd)));
    for (DWORD i = 0; i < BLOCK_FILL_PAIRS; ++i) PutPair(p, runs::LEGACY_WRAP_FILL);
    BYTE* q = r.start;
    PutStreamHead(q);
    PutWord(q, HighBytes(first, end));
    PutWord(q, regulator::Word(regulator::LEGACY_END_LO, regulator::Lo(end)));
    for (DWORD i = 0; i < BLOCK_FILL_PAIRS; ++i) PutPair(q, runs::LEGACY_WRAP_FILL);
    KickTo(E(r, r.start + BLOCK_LAST_PAIR));
    r.writePointer = r.kickedPointer = r.start + BLOCK_BYTES;
}

// The engine's position is compared with the write pointer after the kick:
// the kick's padding moves the engine's stop past the pointer taken before it.
void WaitForSpace(CmdManager* m, DWORD need) {
    CmdRing& r = m->ring;
    r.freeBytes = 0;
    const uint64_t end = E(r, r.end);
    const uint64_t reach = uint64_t{E(r, r.writePointer)} + need + SPACE_MARGIN;
    if (reach > end) {
        Kick(m);
        const DWORD w = E(r, r.writePointer);
        SpinOnFetch(r, [&](DWORD fetch) { return fetch > w; });
        const uint64_t lowest = uint64_t{E(r, r.start)} + need + WRAP_MARGIN;
        if (lowest >= end) {
            Wrap(m);
            WaitEngineIdle(EngineBusyMask);
        } else {
            SpinOnFetch(r, [&](DWORD fetch) { return fetch <= lowest && fetch < w; });
            Wrap(m);
        }
    } else {
        const DWORD w = E(r, r.writePointer);
        SpinOnFetch(r, [&](DWORD fetch) { return fetch > w && fetch <= reach; });
    }
    r.freeBytes = need;
}

}  // namespace

void cmInitLegacyRing(CmdManager* m) {
    if (m->PCI_AGPMode == 1) return;
    if (!agpInitGart(m)) return;
    m->disabled = 0;
    CmdRing& r = m->ring;
    r.engineBase = m->ringEngineBase;
    r.size = m->ringSize;
    r.start = m->ringAddress;
    r.end = r.start + r.size;
    r.writePointer = r.kickedPointer = r.start;
    r.fetchRegister = regulator::LEGACY_FETCH;
    r.statusRegister = regulator::LEGACY_STATUS;
    r.ready = 1;
    r.mode = 0;
    Reset();
    r.waitForSpace = WaitForSpace;
    r.kick = Kick;
    r.wrap = Wrap;
    Drain(r);
    Start(r);
}

void legacyRingReserve(CmdManager* m, DWORD need) {
    CmdRing& r = m->ring;
    FillTo(r.writePointer, r.start, 8, runs::LEGACY_PAD);
    r.requested = need;
    r.waitForSpace(m, need);
}

void legacyRingKick(CmdManager* m) { m->ring.kick(m); }
