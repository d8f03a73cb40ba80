// The kernel's interrupt model: level lines the board drives, logical
// interrupts (SysIntr) with their events, and the generic installable
// handler.
//
// The board may raise a line from inside one of its register accesses, while
// it holds its own lock; the handler then reads the board again on the same
// thread. So the kernel's lock is never held while a handler reads a port:
// a line being handled is marked busy, and a second request for it (from
// InterruptDone on the interrupt thread, say) only asks the running pass to
// look again.
#include <condition_variable>
#include <map>
#include <mutex>

#include "platform/ddk.h"
#include "platform/ddk/address_space.h"
#include "platform/error.h"
#include "platform/hardware.h"
#include "platform/interrupts.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/threads.h"

namespace {

// Chain handles are counters that start here and go up by one for each load. A freed value is not
// handed out again, so a stale handle does not match a later handler.
constexpr uintptr_t kFirstChainHandle = 0x1A000;

struct SysIntrState {
    HANDLE event = nullptr;
    bool enabled = false;
    bool masked = false;  // signalled, waiting for InterruptDone
    // The line behind the pending signal. InterruptDone services this line again, and it can
    // differ from the one IrqOf gives when a handler's rule names the SysIntr.
    DWORD signalledIrq = 0;
    // Counts signals since the last successful InterruptInitialize, which starts it again from
    // zero.
    unsigned signals = 0;
};

struct ChainHandler {
    DWORD irq;
    // Until KernelLibIoControl installs a rule, the handler still takes over its line but cannot
    // claim an interrupt.
    bool ruleSet = false;
    GIISR_INFO rule{};
};

struct LineState {
    bool asserted = false;
    bool busy = false;   // a pass of its handler is running
    bool again = false;  // asked for another pass meanwhile
};

struct InterruptState {
    std::mutex lock;
    std::condition_variable changed;
    std::map<DWORD, DWORD> sysIntrIrq;  // mappings set by tests
    std::map<DWORD, SysIntrState> sysIntrs;
    std::map<uintptr_t, ChainHandler> handlers;  // by handle, in load order
    std::map<DWORD, LineState> lines;
    uintptr_t nextHandle = kFirstChainHandle;
    platform::detail::NthFailure loadFailure;
};

InterruptState& State() {
    static InterruptState& state = *new InterruptState;  // outlives threads still running at exit
    return state;
}

// Ids from SYSINTR_FIRMWARE upwards carry their line in their own value. Lower ones count as known
// once MapSysIntr has given them a line.
bool KnownSysIntr(const InterruptState& s, DWORD sysIntr) {
    return sysIntr >= SYSINTR_FIRMWARE || s.sysIntrIrq.count(sysIntr) != 0;
}

DWORD IrqOf(const InterruptState& s, DWORD sysIntr) {
    auto it = s.sysIntrIrq.find(sysIntr);
    return it != s.sysIntrIrq.end() ? it->second : sysIntr - SYSINTR_FIRMWARE;
}

// A SysIntr signalled from this line and not yet done keeps the line masked.
bool LineMasked(const InterruptState& s, DWORD irq) {
    for (const auto& [id, state] : s.sysIntrs)
        if (state.masked && state.signalledIrq == irq) return true;
    return false;
}

// Must be called without the kernel's lock, since the read may make the board call
// SetInterruptLine on this thread. KernelLibIoControl accepts only sizes 1, 2 and 4 for a rule
// that checks its port, so the default case is the 4-byte read.
DWORD ReadPort(const GIISR_INFO& rule) {
    if (rule.PortIsIO) {
        switch (rule.PortSize) {
            case 1: return READ_PORT_UCHAR(reinterpret_cast<PUCHAR>(rule.PortAddr));
            case 2: return READ_PORT_USHORT(reinterpret_cast<PUSHORT>(rule.PortAddr));
            default: return READ_PORT_ULONG(reinterpret_cast<PULONG>(rule.PortAddr));
        }
    }
    switch (rule.PortSize) {
        case 1: return READ_REGISTER_UCHAR(reinterpret_cast<volatile const UCHAR*>(rule.PortAddr));
        case 2: return READ_REGISTER_USHORT(reinterpret_cast<volatile const USHORT*>(rule.PortAddr));
        default: return READ_REGISTER_ULONG(reinterpret_cast<volatile const ULONG*>(rule.PortAddr));
    }
}

// Expects the lock to be held. A SysIntr that is unknown, disabled or still waiting for
// InterruptDone is passed over, so its event is set once per cycle and not once per request.
void Signal(InterruptState& s, DWORD sysIntr, DWORD irq) {
    auto it = s.sysIntrs.find(sysIntr);
    if (it == s.sysIntrs.end() || !it->second.enabled || it->second.masked) return;
    it->second.masked = true;
    it->second.signalledIrq = irq;
    ++it->second.signals;
    SetEvent(it->second.event);
}

// Runs the line's handler while the line is up and unmasked.
void ServiceLine(DWORD irq) {
    InterruptState& s = State();
    std::unique_lock guard(s.lock);
    // The reference stays valid while the lock is released below: map nodes do not move, and
    // entries in lines are not erased.
    LineState& line = s.lines[irq];
    // Another pass is under way, perhaps further up this same thread's stack. Leaving a note and
    // returning avoids both recursion and waiting for ourselves.
    if (line.busy) {
        line.again = true;
        return;
    }
    line.busy = true;
    do {
        line.again = false;
        // Checked afresh on each pass, because the line may have dropped or a SysIntr may have
        // been signalled while the lock was released.
        if (!line.asserted || LineMasked(s, irq)) break;
        // The rules are copied so that FreeIntChainHandler may erase a handler while the ports are
        // being read without the lock.
        std::vector<GIISR_INFO> rules;
        bool chained = false;
        for (const auto& [handle, handler] : s.handlers) {
            if (handler.irq != irq) continue;
            chained = true;
            if (handler.ruleSet) rules.push_back(handler.rule);
        }
        // With no handler loaded, the SysIntrs that belong to this line are signalled directly.
        // Several may share it, and LineMasked then holds the line back until the last of them is
        // done.
        if (!chained) {
            for (const auto& [id, state] : s.sysIntrs)
                if (IrqOf(s, id) == irq) Signal(s, id, irq);
            // In a do-while loop this jumps to the test of line.again, not straight to another
            // pass.
            continue;
        }
        guard.unlock();
        DWORD claimed = SYSINTR_CHAIN;
        for (const GIISR_INFO& rule : rules) {
            // Handlers are tried in load order and the first claim ends the search. A rule without
            // CheckPort claims at once, so those loaded after it on the same line are not asked.
            if (!rule.CheckPort || (ReadPort(rule) & rule.Mask) != 0) {
                claimed = rule.SysIntr;
                break;
            }
        }
        guard.lock();
        // SYSINTR_CHAIN here means that no rule claimed the interrupt, and nothing is signalled.
        if (claimed != SYSINTR_CHAIN) Signal(s, claimed, irq);
    } while (line.again);
    // The lock is held from the last test of line.again to this point, so a request arriving from
    // another thread either was seen by the loop or finds the line free and runs its own pass.
    line.busy = false;
    s.changed.notify_all();
}

// Accepts both slash directions, so "\Windows\a.dll" gives "a.dll". A name without a slash is
// returned whole.
std::u16string FilePart(const WCHAR* path) {
    std::u16string name(path);
    const size_t slash = name.find_last_of(u"\\/");
    return slash == std::u16string::npos ? name : name.substr(slash + 1);
}

bool BadKey(LONG result) { return result == ERROR_INVALID_HANDLE || result == ERROR_KEY_DELETED; }

// Reads a DWORD value; a missing one keeps `fallback`.
DWORD QueryDword(HKEY key, const WCHAR* name, DWORD fallback, DWORD* out) {
    DWORD type = 0, value = 0, size = sizeof value;
    const LONG result = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    if (result == ERROR_FILE_NOT_FOUND) {
        *out = fallback;
        return ERROR_SUCCESS;
    }
    // A bad key is told apart from bad data, so the caller can see whether the handle or the
    // registry content is at fault.
    if (BadKey(result)) return ERROR_INVALID_HANDLE;
    if (result != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return ERROR_INVALID_DATA;
    *out = value;
    return ERROR_SUCCESS;
}

// Reads a string value into a field of `chars` characters; a missing one
// leaves it empty.
DWORD QueryString(HKEY key, const WCHAR* name, WCHAR* field, size_t chars) {
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(chars * sizeof(WCHAR));
    // One zeroed unit more than the registry may fill, so the text is terminated even if the
    // stored value is not.
    std::vector<WCHAR> buffer(chars + 1, 0);
    const LONG result = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
    if (result == ERROR_FILE_NOT_FOUND) {
        field[0] = 0;
        return ERROR_SUCCESS;
    }
    if (BadKey(result)) return ERROR_INVALID_HANDLE;
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return ERROR_INVALID_DATA;
    const size_t length = wcsnlen(buffer.data(), size / sizeof(WCHAR));
    // The field must also hold the terminator. With chars = 4, "abc" fits, while four characters
    // stored without a terminator give length 4 and are refused.
    if (length >= chars) return ERROR_INVALID_DATA;
    for (size_t i = 0; i < length; ++i) field[i] = buffer[i];
    field[length] = 0;
    return ERROR_SUCCESS;
}

}  // namespace

DWORD DDKReg_GetIsrInfo(HKEY hk, PDDKISRINFO pii) {
    if (!pii || pii->cbSize != sizeof(DDKISRINFO)) return ERROR_INVALID_PARAMETER;
    // The values are gathered in a local copy, so the caller's structure stays untouched when a
    // later query fails.
    DDKISRINFO info{};
    info.cbSize = sizeof info;
    DWORD result = QueryDword(hk, u"Irq", IRQ_UNSPECIFIED, &info.dwIrq);
    if (result == ERROR_SUCCESS) result = QueryDword(hk, u"SysIntr", SYSINTR_NOP, &info.dwSysintr);
    if (result == ERROR_SUCCESS) result = QueryString(hk, u"IsrDll", info.szIsrDll, DEVDLL_LEN);
    if (result == ERROR_SUCCESS) result = QueryString(hk, u"IsrHandler", info.szIsrHandler, DEVENTRY_LEN);
    if (result != ERROR_SUCCESS) return result;
    *pii = info;
    return ERROR_SUCCESS;
}

BOOL InterruptInitialize(DWORD idInt, HANDLE hEvent, LPVOID, DWORD) {
    InterruptState& s = State();
    std::vector<DWORD> lines;
    {
        std::lock_guard guard(s.lock);
        // Refusing SYSINTR_NOP here keeps it out of sysIntrs, so a rule that claims with
        // SYSINTR_NOP signals nothing.
        if (idInt == SYSINTR_NOP || !hEvent || !KnownSysIntr(s, idInt)) return FALSE;
        SysIntrState& state = s.sysIntrs[idInt];
        if (state.enabled) return FALSE;
        // Replacing the whole state also drops an old mask and the signal count left from an
        // earlier use.
        state = SysIntrState{hEvent, true};
        // The SysIntr may be raised by its own line or by a handler on another line whose rule
        // names it, so both kinds are serviced. A line listed twice does no harm, as ServiceLine
        // checks the mask again.
        lines.push_back(IrqOf(s, idInt));
        for (const auto& [handle, handler] : s.handlers)
            if (handler.ruleSet && handler.rule.SysIntr == idInt) lines.push_back(handler.irq);
    }
    // A line already up fires as soon as its SysIntr is enabled.
    for (DWORD irq : lines) ServiceLine(irq);
    return TRUE;
}

void InterruptDone(DWORD idInt) {
    InterruptState& s = State();
    DWORD irq;
    {
        std::lock_guard guard(s.lock);
        auto it = s.sysIntrs.find(idInt);
        // A call with no signal pending does nothing, so the line is not serviced a second time
        // for it.
        if (it == s.sysIntrs.end() || !it->second.masked) return;
        it->second.masked = false;
        irq = it->second.signalledIrq;
        s.changed.notify_all();
    }
    // The lines are level driven: if this one is still up after the mask is lifted, the SysIntr is
    // signalled again at once. The lock must be released first because ServiceLine takes it.
    ServiceLine(irq);
}

void InterruptDisable(DWORD idInt) {
    InterruptState& s = State();
    std::lock_guard guard(s.lock);
    auto it = s.sysIntrs.find(idInt);
    if (it == s.sysIntrs.end()) return;
    // The entry itself stays, which keeps SysIntrSignals readable after the SysIntr is disabled.
    it->second.enabled = false;
    it->second.masked = false;
    it->second.event = nullptr;
    s.changed.notify_all();
}

HANDLE LoadIntChainHandler(LPCWSTR lpFilename, LPCWSTR lpszFunctionName, BYTE bIRQ) {
    InterruptState& s = State();
    // Hit() stands first so that it is called for every load attempt, including those with null
    // names.
    if (s.loadFailure.Hit() || !lpFilename || !lpszFunctionName) return nullptr;
    if (_wcsicmp(FilePart(lpFilename).c_str(), platform::kGenericIsrDll) != 0 ||
        wcscmp(lpszFunctionName, platform::kGenericIsrHandler) != 0)
        return nullptr;
    std::lock_guard guard(s.lock);
    const uintptr_t handle = s.nextHandle++;
    s.handlers[handle] = ChainHandler{bIRQ};
    return reinterpret_cast<HANDLE>(handle);
}

BOOL FreeIntChainHandler(HANDLE hInstance) {
    InterruptState& s = State();
    // A pass already reading ports keeps its copy of the rule and may still claim with it once.
    // When the last handler of a line is gone, later passes signal the line's SysIntrs directly.
    std::lock_guard guard(s.lock);
    return s.handlers.erase(reinterpret_cast<uintptr_t>(hInstance)) != 0 ? TRUE : FALSE;
}

BOOL KernelLibIoControl(HANDLE hLib, DWORD dwIoControlCode, LPVOID lpInBuf, DWORD nInBufSize, LPVOID, DWORD,
                        LPDWORD lpBytesReturned) {
    InterruptState& s = State();
    std::unique_lock guard(s.lock);
    auto it = s.handlers.find(reinterpret_cast<uintptr_t>(hLib));
    const auto* rule = static_cast<const GIISR_INFO*>(lpInBuf);
    const bool sizeOk = rule && nInBufSize == sizeof(GIISR_INFO);
    // The size test comes before the rule's fields are read, as the short circuit keeps a null or
    // wrongly sized buffer from being used. PortSize matters only when the rule checks a port.
    if (it == s.handlers.end() || dwIoControlCode != IOCTL_GIISR_INFO || !sizeOk || rule->UseMaskReg ||
        (rule->CheckPort && rule->PortSize != 1 && rule->PortSize != 2 && rule->PortSize != 4)) {
        guard.unlock();
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    it->second.rule = *rule;
    it->second.ruleSet = true;
    const DWORD irq = it->second.irq;
    guard.unlock();
    if (lpBytesReturned) *lpBytesReturned = 0;
    // The line may already be up with no rule able to claim it, so it is looked at again now that
    // there is one.
    ServiceLine(irq);
    return TRUE;
}

namespace platform {

void SetInterruptLine(DWORD irq, bool asserted) {
    InterruptState& s = State();
    {
        std::lock_guard guard(s.lock);
        LineState& line = s.lines[irq];
        const bool rising = asserted && !line.asserted;
        line.asserted = asserted;
        // Only a change from low to high starts a pass. A falling line is just recorded, and
        // ServiceLine or InterruptDone reads the new level later.
        if (!rising) return;
    }
    ServiceLine(irq);
}

bool InterruptLineAsserted(DWORD irq) {
    InterruptState& s = State();
    std::lock_guard guard(s.lock);
    auto it = s.lines.find(irq);
    return it != s.lines.end() && it->second.asserted;
}

bool WaitInterruptsServiced(DWORD irq, DWORD timeoutMs) {
    InterruptState& s = State();
    std::unique_lock guard(s.lock);
    // Waits until no signal from this line awaits InterruptDone and no pass is running on it. A
    // line that was never used counts as serviced, and a timeout returns false.
    return s.changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
        auto line = s.lines.find(irq);
        return !LineMasked(s, irq) && (line == s.lines.end() || !line->second.busy);
    });
}

// An id below SYSINTR_FIRMWARE needs this before InterruptInitialize will accept it. For higher
// ids the mapping replaces the line derived from the value.
void MapSysIntr(DWORD sysIntr, DWORD irq) {
    InterruptState& s = State();
    std::lock_guard guard(s.lock);
    s.sysIntrIrq[sysIntr] = irq;
}

void FailNthIntChainLoad(unsigned n) { State().loadFailure.Arm(n); }

size_t LoadedIntChainHandlers() {
    InterruptState& s = State();
    std::lock_guard guard(s.lock);
    return s.handlers.size();
}

bool SysIntrMasked(DWORD sysIntr) {
    InterruptState& s = State();
    std::lock_guard guard(s.lock);
    auto it = s.sysIntrs.find(sysIntr);
    return it != s.sysIntrs.end() && it->second.masked;
}

unsigned SysIntrSignals(DWORD sysIntr) {
    InterruptState& s = State();
    std::lock_guard guard(s.lock);
    auto it = s.sysIntrs.find(sysIntr);
    return it != s.sysIntrs.end() ? it->second.signals : 0;
}

}  // namespace platform
