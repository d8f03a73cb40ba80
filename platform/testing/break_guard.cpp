// Turns debugger breaks into test failures and resets the stand-in's global
// state before each test.
#include <gtest/gtest.h>

#include <mutex>

#include "platform/cpu.h"
#include "platform/debug.h"
#include "platform/registry.h"
#include "platform/testing/expect_break.h"
#include "platform/threads.h"

namespace platform::testing {

void RecordBreak(const std::string& reason);

namespace {

struct Scopes {
    std::mutex lock;
    std::vector<ExpectDebugBreak*> live;
};

Scopes& AllScopes() {
    static Scopes& scopes = *new Scopes;
    return scopes;
}

class ResetBeforeEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        ResetRegistry();
        ClearDebugLog();
        SetClockSpeedup(1);
        ResetCpuSeam();
    }
};

bool Install() {
    SetDebugBreakHandler(&RecordBreak);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetBeforeEachTest);
    return true;
}

}  // namespace

void RecordBreak(const std::string& reason) {
    {
        Scopes& scopes = AllScopes();
        std::lock_guard<std::mutex> guard(scopes.lock);
        if (!scopes.live.empty()) {
            for (ExpectDebugBreak* scope : scopes.live) scope->reasons_.push_back(reason);
            return;
        }
    }
    // Thread-safe in GoogleTest: a break on any thread fails the running test.
    ADD_FAILURE() << "unexpected debugger break: " << reason;
}

ExpectDebugBreak::ExpectDebugBreak() {
    Scopes& scopes = AllScopes();
    std::lock_guard<std::mutex> guard(scopes.lock);
    scopes.live.push_back(this);
}

ExpectDebugBreak::~ExpectDebugBreak() {
    Scopes& scopes = AllScopes();
    std::lock_guard<std::mutex> guard(scopes.lock);
    std::erase(scopes.live, this);
}

unsigned ExpectDebugBreak::Count() const {
    std::lock_guard<std::mutex> guard(AllScopes().lock);
    return static_cast<unsigned>(reasons_.size());
}

std::vector<std::string> ExpectDebugBreak::Reasons() const {
    std::lock_guard<std::mutex> guard(AllScopes().lock);
    return reasons_;
}

}  // namespace platform::testing

// Referenced from the link line so that this object is always linked in.
extern "C" {
extern const bool orvasta_platform_testing_anchor;
const bool orvasta_platform_testing_anchor = platform::testing::Install();
}
