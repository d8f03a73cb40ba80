// Waiting in a test for what another thread makes true: a refresh pass that
// copies the desktop, the simulated panel receiving a frame, an interrupt
// thread answering. The wait is on real time, not on the platform's clock,
// which a test may speed up or stop.
//
// The bound ends only a wait that fails, so it is set for the slowest place
// the tests run: a loaded machine running every test at once under the
// sanitizers, where one refresh pass can take a good part of a second.
#pragma once

#include <chrono>
#include <thread>

namespace platform::testing {

inline constexpr std::chrono::seconds kPatience{60};

// Polls `done` until it holds (true) or the bound has passed (false).
template <typename Done>
bool Eventually(Done&& done, std::chrono::microseconds poll = std::chrono::milliseconds(5),
                std::chrono::steady_clock::duration bound = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(poll);
    }
}

}  // namespace platform::testing
