// What every test binary gets from platform_testing (linked automatically):
//
// - A debugger break (a failed DEBUGCHK, a platform fault such as leaving a
//   critical section the thread does not own, a bare DebugBreak) fails the
//   running test with the break's text, from whichever thread it happens on,
//   unless an ExpectDebugBreak scope is alive.
// - Before each test the stand-in's global state is reset: the registry and its
//   write log, the debug log, the clock speed-up (back to 1) and the CPU seam.
#pragma once

#include <string>
#include <vector>

namespace platform::testing {

// While alive, breaks are allowed and counted instead of failing the test:
//
//   platform::testing::ExpectDebugBreak expect;
//   CallThatMustBreak();
//   EXPECT_EQ(expect.Count(), 1u);
//   ... then check what the code did after the break ...
//
// Scopes nest; every live scope counts each break.
class ExpectDebugBreak {
public:
    ExpectDebugBreak();
    ~ExpectDebugBreak();
    ExpectDebugBreak(const ExpectDebugBreak&) = delete;
    ExpectDebugBreak& operator=(const ExpectDebugBreak&) = delete;

    unsigned Count() const;
    // The reasons, in order: each break's DEBUGCHK or fault line.
    std::vector<std::string> Reasons() const;

private:
    friend void RecordBreak(const std::string& reason);
    std::vector<std::string> reasons_;
};

}  // namespace platform::testing
