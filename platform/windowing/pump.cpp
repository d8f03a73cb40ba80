// The pump: posted messages, timers on the virtual clock, paints, and the
// idle script that stands in for the user while a modal call waits.
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/text.h"
#include "platform/windowing/window_internal.h"

namespace windowing::internal {

namespace {

// Drives all waiting on one thread with a clock that moves forward only through AdvanceTime.
// PostMessageW and SetTimer fill gPosted and gTimers; RunModal and PumpPending empty them in a
// fixed order: posted messages, then due timers, then paints. When a modal call finds no work it
// composes the screen and asks the idle script to act, and a script that is absent, exhausted or
// endless is reported through Fail. HaltPumps stops all of this until ResetPump.
struct Posted {
    Window* window;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

struct Timer {
    Window* window;
    UINT_PTR id;
    DWORD period;
    // An absolute time on gClock, not a remaining delay.
    DWORD due;
    TIMERPROC proc;
    unsigned long order;  // ties go to the timer set first
};

// Idle turns one modal call may take without ending: a script that keeps
// saying it acted but never finishes is a stall all the same.
constexpr unsigned kIdleTurnLimit = 100000;

std::deque<Posted> gPosted;
std::vector<Timer> gTimers;
unsigned long gTimerOrder = 0;
DWORD gClock = 0;
testing::IdleScript gIdle;
std::function<void(const std::string&)> gFailure;
// Innermost modal call last; InnermostName takes its name from the back.
std::vector<Window*> gModal;
bool gHalted = false;

// Picks the earliest timer due by `until`. With timers due at 30 and 20 and `until` 25, the second
// is returned. The pointer goes into gTimers and holds only until that vector changes.
Timer* NextDue(DWORD until) {
    Timer* next = nullptr;
    for (Timer& t : gTimers) {
        if (t.due > until) continue;
        if (!next || t.due < next->due || (t.due == next->due && t.order < next->order)) next = &t;
    }
    return next;
}

void Fire(Timer& t) {
    // Copied first, because the handler may set or drop timers and so move or remove `t`.
    Window* w = t.window;
    const UINT_PTR id = t.id;
    const TIMERPROC proc = t.proc;
    // The next time counts from the old due time, not from the clock, so missed beats are made up
    // one by one. A period of 0 still moves on by 1; otherwise the timer would stay due and the
    // pumping loops would never end.
    t.due += t.period ? t.period : 1;
    if (proc) proc(w, WM_TIMER, id, gClock);
    else if (AsWindow(w)) Deliver(w, WM_TIMER, id, reinterpret_cast<LPARAM>(proc));
}

std::string InnermostName() {
    if (gModal.empty()) return "no modal call";
    std::string name = "\"";
    name += platform::Narrow(gModal.back()->text);
    name += '"';
    return name;
}

}  // namespace

DWORD Now() { return gClock; }

std::vector<Window*>& ModalStack() { return gModal; }

// With a handler set this returns, so callers must still leave their own loop; without one the
// process aborts.
void Fail(const std::string& why) {
    if (gFailure) {
        gFailure(why);
        return;
    }
    std::fprintf(stderr, "windowing: %s\n", why.c_str());
    std::abort();
}

bool Halted() { return gHalted; }

bool DeliverPosted() {
    if (gHalted || gPosted.empty()) return false;
    const Posted p = gPosted.front();
    // Removed before delivery, so a handler that pumps again does not meet the same message.
    gPosted.pop_front();
    if (AsWindow(p.window)) Deliver(p.window, p.msg, p.wParam, p.lParam);
    // A message whose window is gone still counts as progress: the queue got shorter.
    return true;
}

void DropPostedFor(Window* w) {
    std::erase_if(gPosted, [w](const Posted& p) { return p.window == w; });
}

void DropTimersFor(Window* w) {
    std::erase_if(gTimers, [w](const Timer& t) { return t.window == w; });
}

bool FireDueTimer() {
    if (gHalted) return false;
    Timer* t = NextDue(gClock);
    if (!t) return false;
    Fire(*t);
    return true;
}

// True means `done` held; false means a halt or a reported failure.
bool RunModal(const std::function<bool()>& done) {
    unsigned idleTurns = 0;
    while (!done()) {
        // A machine reset: the call ends at once, and no one is to blame.
        if (gHalted) return false;
        // One piece of work per turn, then `done` is asked again, so nothing more runs once the
        // call has ended.
        if (DeliverPosted() || FireDueTimer() || PaintPending()) continue;
        ComposeIfDirty();
        if (!gIdle) {
            Fail("a modal call (" + InnermostName() + ") waits and no idle script is set");
            return false;
        }
        if (!gIdle()) {
            Fail("the idle script has nothing left to do while " + InnermostName() + " waits");
            return false;
        }
        // Counts idle turns over the whole call; other work in between does not reset it.
        if (++idleTurns > kIdleTurnLimit) {
            Fail("the idle script never ended " + InnermostName());
            return false;
        }
    }
    return true;
}

// The failure handler stays set across a reset.
void ResetPump() {
    gPosted.clear();
    gTimers.clear();
    gClock = 0;
    gIdle = nullptr;
    gModal.clear();
    gHalted = false;
}

}  // namespace windowing::internal

using namespace windowing::internal;

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = AsWindow(hwnd);
    if (!w) return FALSE;
    gPosted.push_back(Posted{w, msg, wParam, lParam});
    return TRUE;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    // Timers belong to a window here; one without is not built.
    Window* w = AsWindow(hwnd);
    if (!w) return 0;
    for (Timer& t : gTimers) {
        if (t.window == w && t.id == id) {
            // Setting it again starts its period anew.
            t.period = elapse, t.due = gClock + elapse, t.proc = proc;
            return 1;
        }
    }
    // Set for 50 at clock 100, it is due at 150. The return value is 1 for success, not the id.
    gTimers.push_back(Timer{w, id, elapse, gClock + elapse, proc, gTimerOrder++});
    return 1;
}

namespace windowing {

void PumpPending() {
    if (gHalted) return;
    while (DeliverPosted() || FireDueTimer() || PaintPending()) {
    }
    ComposeIfDirty();
}

}  // namespace windowing

namespace windowing::testing {

void SetIdleScript(IdleScript script) { gIdle = std::move(script); }

void SetIdleSteps(std::vector<std::function<void()>> steps) {
    // Shared, because copying a std::function copies its captures: every copy must draw on the
    // same queue.
    auto queue = std::make_shared<std::deque<std::function<void()>>>(steps.begin(), steps.end());
    gIdle = [queue]() {
        if (queue->empty()) return false;
        // Taken off the queue before it runs, so a step that opens a modal call lets that call go
        // on with the next step.
        auto step = std::move(queue->front());
        queue->pop_front();
        step();
        return true;
    };
}

void SetFailureHandler(std::function<void(const std::string&)> handler) { gFailure = std::move(handler); }

void HaltPumps() { gHalted = true; }

bool PumpsHalted() { return gHalted; }

// Steps from timer to timer instead of jumping. From clock 0 with a period of 10, advancing 25
// fires at 10 and 20, ends at 25 and leaves the timer due at 30.
void AdvanceTime(DWORD milliseconds) {
    if (gHalted) return;
    const DWORD until = gClock + milliseconds;
    while (Timer* t = NextDue(until)) {
        // An overdue timer must not turn the clock back.
        gClock = std::max(gClock, t->due);
        Fire(*t);
        // What a timer posted or spoiled is settled at that timer's own time, before the clock
        // moves on.
        while (DeliverPosted() || PaintPending()) {
        }
    }
    gClock = until;
    PumpPending();
}

}  // namespace windowing::testing
