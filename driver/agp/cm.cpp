#include "driver/agp/cm.h"

#include <algorithm>
#include <cstdint>

#include "driver/agp/command_chips.h"
#include "driver/agp/gart.h"
#include "driver/agp/hwm_event.h"
#include "driver/agp/regs/run_format.h"
#include "driver/agp/ring.h"
#include "driver/agp/ring_words.h"
#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "platform/debug.h"
#include "platform/registry.h"

namespace {

// A data run without the lock that has to wait reserves at least this much,
// so that the waits of a long host-data transfer are few.
constexpr DWORD DATA_RUN_RESERVE = 0x100000;
constexpr DWORD GUARD_REQUEST_SLACK = 512;
constexpr DWORD GUARD_SLACK_LARGE = 12288;  // behind FE04 and above on RK60/RK70
constexpr DWORD GUARD_SLACK_SMALL = 4096;   // behind FE00 and FE01

// The source lines the checked build reports for a release that overruns
// what the ring made free (with and without flush).
constexpr int OVERRUN_WITH_FLUSH_LINE = 363;
constexpr int OVERRUN_WITHOUT_FLUSH_LINE = 388;

// Key missing: off. Value missing: off on RK10 and RK50, on elsewhere.
DWORD ReadAgpMode() {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, DriverRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 1;
    DWORD value = 0, type = 0, size = sizeof value;
    const bool found = RegQueryValueExW(key, u"PCI_AGPMode", nullptr, &type, reinterpret_cast<LPBYTE>(&value),
                                        &size) == ERROR_SUCCESS &&
                       type == REG_DWORD && size == sizeof value;
    RegCloseKey(key);
    if (found) return value;
    return CommandChip().agpModeWhenMissing;
}

void InstallRingRoutines(CmdManager* m) {
    switch (CommandChip().ring) {
    case RingFamily::Newer:
        m->init = cmInitRing;
        m->reserve = ringReserve;
        m->kick = ringKickSlot;
        m->shutdown = ringShutdown;
        break;
    case RingFamily::Legacy:
        m->init = cmInitLegacyRing;
        m->reserve = legacyRingReserve;
        m->kick = legacyRingKick;
        m->shutdown = ringShutdown;
        break;
    default:
        m->PCI_AGPMode = 1;
        break;
    }
}

bool HasManagerHeader(DWORD runType) {
    return (runType == runs::REGISTERS && CommandChip().registersHeader) || runType == runs::PORT_DATA ||
           runType == runs::VIDEO_REGISTERS;
}

// What a request reserves: the caller's bound, the header the manager writes,
// and on RK60/RK70 the room of the guard block the kick leaves behind the run.
uint64_t RunNeed(const CmdRing& ring, DWORD runType, DWORD bytes) {
    uint64_t need = bytes;
    if (CommandChip().guardBlocks) need += GUARD_REQUEST_SLACK;
    if (HasManagerHeader(runType)) need += runs::HEADER_BYTES;
    if (ring.mode == 1) {
        if (runs::TypeNumber(runType) >= 4)
            need += GUARD_SLACK_LARGE;
        else if (runType == runs::REGISTERS || runType == runs::HOST_DATA)
            need += GUARD_SLACK_SMALL;
    }
    return need;
}

bool HoldsLock(const CmdManager* m) { return m->lockOwner.load() == GetCurrentThreadId(); }

// The lock is held once per protocol sequence: a thread that already holds it
// (inside a two-phase sequence) does not enter again. True when entered here.
bool EnterLock(CmdManager* m) {
    if (HoldsLock(m)) return false;
    EnterCriticalSection(m->lock);
    m->lockOwner = GetCurrentThreadId();
    return true;
}

void LeaveLock(CmdManager* m) {
    m->sequenceDropped = 0;
    m->lockOwner = 0;
    LeaveCriticalSection(m->lock);
}

// Hands the closed runs to the engine.
void HandOver(CmdManager* m) {
    if (m->ring.pendingRuns) m->kick(m);
    m->ring.pendingRuns = 0;
}

// Forgets the runs of the current sequence that the engine has not been given:
// a set-up run must never reach the engine without its data, so the write
// pointer goes back to the sequence's first run. Runs already kicked (a data
// run that had to wait for space) cannot be taken back.
void DropSequence(CmdManager* m) {
    CmdRing& r = m->ring;
    if (r.pendingRuns && r.kickedPointer == m->sequenceKicked) r.writePointer = m->sequenceStart;
    r.pendingRuns = 0;
    r.freeBytes = 0;
}

void Refuse(CmdManager* m, bool entered) {
    if (entered)
        LeaveLock(m);
    else if (HoldsLock(m)) {
        DropSequence(m);
        m->sequenceDropped = 1;
    }
}

// Bytes a run of `bytes` payload bytes occupies once closed: header and padding.
DWORD ClosedSize(const CmdRing* ring, DWORD bytes) {
    const DWORD runType = ring->runType;
    const DWORD words = bytes / 4;
    const DWORD pairs = bytes / 8;
    switch (runType) {
    case runs::PORT_STREAM:
    case runs::PORT_COUNTED:
        return bytes + 4 * ((4 - words % 4) % 4);
    case runs::PORT_DATA:
        return runs::HEADER_BYTES + bytes + 4 * ((4 - words % 4) % 4);
    case runs::VIDEO_REGISTERS:
        return runs::HEADER_BYTES + bytes + (pairs % 2 ? 8 : 0);
    case runs::REGISTERS:
        if (CommandChip().registersHeader) return runs::HEADER_BYTES + bytes + (pairs % 2 ? 8 : 0);
        return bytes;
    default:
        return bytes;
    }
}

}  // namespace

CmdManager* cmCreateManager() {
    auto* m = new CmdManager{};
    m->PCI_AGPMode = ReadAgpMode();
    m->disabled = 1;
    InstallRingRoutines(m);
    if (m->init) m->init(m);
    if (!m->disabled) {
        m->lock = new CRITICAL_SECTION;
        InitializeCriticalSection(m->lock);
        hwmInitEvents();
    }
    return m;
}

void cmDestroyManager(CmdManager* m) {
    if (!m) return;
    if (m->shutdown) m->shutdown(m);
    if (!m->disabled) {
        hwmShutdownEvents();
        DeleteCriticalSection(m->lock);
        delete m->lock;
        if (CommandChip().gart == GartKind::Agp)
            agpReleaseGart(m);
        else
            pcieReleaseGart(m);
    }
    delete m;
}

DWORD* cmRequestBuffer(CmdManager* m, DWORD type, DWORD bytes, DWORD lock) {
    if (!m || m->disabled) {
        DEBUGCHK(!"command run requested while the command buffer is off");
        return nullptr;
    }
    bool entered = false;
    if (lock) {
        entered = EnterLock(m);
    } else if (!HoldsLock(m)) {
        DEBUGCHK(!"command run without the lock outside a two-phase sequence");
        return nullptr;
    }
    if (m->sequenceDropped) {  // the sequence's set-up run is gone; its data must not run alone
        Refuse(m, entered);
        return nullptr;
    }
    if (m->runOpen) {
        DEBUGCHK(!"command run requested while another is open");
        if (entered) LeaveLock(m);
        return nullptr;
    }
    CmdRing& r = m->ring;
    const DWORD runType = type & runs::TYPE_MASK;
    const uint64_t need = RunNeed(r, runType, bytes);
    if (need > ringMaxNeed(r)) {
        DEBUGCHK(!"command run larger than the ring can hold");
        Refuse(m, entered);
        return nullptr;
    }
    r.runType = runType;
    r.port = type & runs::PORT_MASK;

    if (lock) {
        HandOver(m);
        m->reserve(m, static_cast<DWORD>(need));
    } else if (r.freeBytes < need) {
        m->kick(m);
        const DWORD amount = std::max<DWORD>(static_cast<DWORD>(need), DATA_RUN_RESERVE);
        m->reserve(m, amount <= ringMaxNeed(r) ? amount : static_cast<DWORD>(need));
    }
    if (r.pendingRuns == 0) {
        m->sequenceStart = r.writePointer;
        m->sequenceKicked = r.kickedPointer;
    }
    BYTE* payload = r.writePointer;
    if (HasManagerHeader(runType)) payload += runs::HEADER_BYTES;
    r.payload = reinterpret_cast<DWORD*>(payload);
    m->runOpen = 1;
    return r.payload;
}

void cmReleaseBuffer(CmdManager* m, DWORD bytes, DWORD flush) {
    if (!m || m->disabled) {
        DEBUGCHK(!"command run released while the command buffer is off");
        return;
    }
    const bool holder = HoldsLock(m);
    if (!holder || !m->runOpen) {
        // Ending a two-phase sequence whose last request was refused, or
        // handing over a set-up run, is a flush with nothing open.
        const bool endsSequence = holder && flush && bytes == 0;
        if (!endsSequence) DEBUGCHK(!"command run released without a request");
        if (holder && flush) {
            HandOver(m);
            LeaveLock(m);
        }
        return;
    }
    CmdRing& r = m->ring;
    m->runOpen = 0;
    bytes &= ~3u;
    if (bytes == 0) {
        if (flush)
            HandOver(m);
        else
            DropSequence(m);
        LeaveLock(m);
        return;
    }
    const DWORD total = static_cast<DWORD>(reinterpret_cast<BYTE*>(r.payload) - r.writePointer) + bytes;
    if (r.freeBytes < total) {
        platform::DebugCheckFailed(__FILE__, flush ? OVERRUN_WITH_FLUSH_LINE : OVERRUN_WITHOUT_FLUSH_LINE);
        DropSequence(m);
        if (flush)
            LeaveLock(m);
        else
            m->sequenceDropped = 1;  // the caller's flush release leaves the lock
        return;
    }
    const DWORD closed = ClosedSize(&r, bytes);
    cmClosePacket(&r, bytes);
    r.closedType = r.runType;
    if (flush) {
        m->kick(m);
        r.pendingRuns = 0;
        LeaveLock(m);
    } else {
        ++r.pendingRuns;
        r.freeBytes -= std::min(closed, r.freeBytes);
    }
}

void cmClosePacket(CmdRing* ring, DWORD bytes) {
    BYTE* header = ring->writePointer;
    BYTE* tail = reinterpret_cast<BYTE*>(ring->payload) + bytes;
    const DWORD words = bytes / 4;
    const DWORD pairs = bytes / 8;
    auto padWords = [&](DWORD word) {
        for (DWORD i = 0; i < (4 - words % 4) % 4; ++i) PutWord(tail, word);
    };
    auto padPair = [&] {
        if (pairs % 2) {
            PutWord(tail, 0);
            PutWord(tail, 0);
        }
    };
    auto putHeader = [&](DWORD w0, DWORD w1, DWORD w2, DWORD w3) {
        PutWord(header, w0);
        PutWord(header, w1);
        PutWord(header, w2);
        PutWord(header, w3);
    };
    switch (ring->runType) {
    case runs::PORT_STREAM:
    case runs::PORT_COUNTED:
        padWords(runs::PAD);
        break;
    case runs::PORT_DATA:
        putHeader(runs::PORT_DATA | ring->port, words, runs::PORT_DATA_WORD2, 0);
        padWords(0);
        break;
    case runs::VIDEO_REGISTERS:
        putHeader(runs::VIDEO_REGISTERS, pairs, runs::VIDEO_WORD2, 0);
        padPair();
        break;
    case runs::REGISTERS:
        if (CommandChip().registersHeader) {
            putHeader(runs::REGISTERS, pairs, 0, runs::PAD);
            padPair();
        }
        break;
    default:
        break;
    }
    ring->writePointer = tail;
}
