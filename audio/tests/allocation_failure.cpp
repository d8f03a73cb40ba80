/*
 * Replaces the nothrow forms of operator new for the whole program, counting each request and
 * failing one chosen in advance.
 */
#include "audio/tests/allocation_failure.h"

#include <atomic>
#include <new>

namespace {

std::atomic<unsigned> failAt{0};
std::atomic<unsigned> made{0};

void* Allocate(std::size_t size, bool array) noexcept {
    made.fetch_add(1);
    unsigned armed = failAt.load();
    // A failed exchange reloads armed, so concurrent requests take different counts. Armed at 2,
    // the first request swaps 2 for 1 and allocates; the next swaps 1 for 0 and gets null.
    while (armed != 0 && !failAt.compare_exchange_weak(armed, armed - 1)) {
    }
    if (armed == 1) return nullptr;
    // The ordinary forms serve it, so the matching delete frees it.
    try {
        return array ? ::operator new[](size) : ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, false); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, true); }

namespace audio_test {

void FailNthNothrowNew(unsigned n) { failAt.store(n); }
unsigned NothrowNewCount() { return made.load(); }
void ResetNothrowNewCount() { made.store(0); }

}  // namespace audio_test
