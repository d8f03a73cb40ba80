// Sleep and the tick count on a clock that runs factor times real speed, or
// on the board's clock; and the virtual microsecond count of stalls.
//
// The platform time is kept as a base (platform nanoseconds at the last change
// of factor or mode) plus, off board time, the real time since then times the
// factor, so neither a new factor nor a switch of mode makes the tick count
// jump. On board time only AdvanceBoardTime and Sleep move the base.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/ddk.h"
#include "platform/kernel/clock.h"
#include "platform/threads.h"

namespace {

using RealClock = std::chrono::steady_clock;

struct ClockState {
    std::mutex lock;
    RealClock::time_point realBase = RealClock::now();
    uint64_t platformBaseNs = 0;
    uint32_t factor = 1;
    bool boardTime = false;
};

std::atomic<uint64_t> stalledMicroseconds{0};

ClockState& State() {
    static ClockState& state = *new ClockState;  // outlives threads still running at exit
    return state;
}

uint64_t PlatformNowNsLocked(ClockState& s) {
    if (s.boardTime) return s.platformBaseNs;
    auto realNs = std::chrono::duration_cast<std::chrono::nanoseconds>(RealClock::now() - s.realBase).count();
    return s.platformBaseNs + static_cast<uint64_t>(realNs) * s.factor;
}

}  // namespace

namespace platform::kernel {

std::chrono::nanoseconds RealDuration(DWORD platformMilliseconds) {
    uint64_t factor = ClockSpeedup();
    // Rounded up so that the platform time passed is never short of the request.
    uint64_t ns = (static_cast<uint64_t>(platformMilliseconds) * 1000000u + factor - 1) / factor;
    return std::chrono::nanoseconds(ns);
}

}  // namespace platform::kernel

void Sleep(DWORD dwMilliseconds) {
    if (dwMilliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    if (dwMilliseconds == INFINITE) {
        for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
    }
    {
        ClockState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.boardTime) {
            s.platformBaseNs += uint64_t{dwMilliseconds} * 1000000u;
            return;
        }
    }
    std::this_thread::sleep_for(platform::kernel::RealDuration(dwMilliseconds));
}

DWORD GetTickCount() {
    ClockState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return static_cast<DWORD>(PlatformNowNsLocked(s) / 1000000u);
}

namespace platform {

void SetBoardTimeMode(bool on) {
    ClockState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.platformBaseNs = PlatformNowNsLocked(s);
    s.realBase = RealClock::now();
    s.boardTime = on;
}

bool BoardTimeMode() {
    ClockState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.boardTime;
}

void AdvanceBoardTime(uint64_t microseconds) {
    ClockState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.boardTime) s.platformBaseNs += microseconds * 1000u;
}

uint64_t BoardTimeMicroseconds() {
    ClockState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return PlatformNowNsLocked(s) / 1000u;
}

uint64_t VirtualMicroseconds() { return stalledMicroseconds.load(); }

void SetClockSpeedup(uint32_t factor) {
    ClockState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.platformBaseNs = PlatformNowNsLocked(s);
    s.realBase = RealClock::now();
    s.factor = factor == 0 ? 1 : factor;
}

uint32_t ClockSpeedup() {
    ClockState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.factor;
}

void AdvanceTickCount(DWORD milliseconds) {
    ClockState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.platformBaseNs += static_cast<uint64_t>(milliseconds) * 1000000u;
}

}  // namespace platform

void StallExecution(ULONG microseconds) { stalledMicroseconds.fetch_add(microseconds); }
