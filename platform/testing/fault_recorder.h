// While alive, the platform's fault reports (a bad free, an undecoded access)
// are collected instead of breaking, for tests that provoke one on purpose:
//
//   platform::testing::FaultRecorder recorder;
//   FreePhysMem(p);  // a second time
//   EXPECT_EQ(recorder.Faults().size(), 1u);
#pragma once

#include <string>
#include <vector>

#include "platform/hardware.h"

namespace platform::testing {

class FaultRecorder {
public:
    FaultRecorder() : previous_(platform::SetFaultHandler(Record)) { Recorded().clear(); }
    ~FaultRecorder() { platform::SetFaultHandler(previous_); }
    FaultRecorder(const FaultRecorder&) = delete;
    FaultRecorder& operator=(const FaultRecorder&) = delete;

    const std::vector<std::string>& Faults() const { return Recorded(); }

private:
    // The handler is a plain function, so what it records lives outside the object.
    static std::vector<std::string>& Recorded() {
        static std::vector<std::string> faults;
        return faults;
    }
    static void Record(const char* text) { Recorded().emplace_back(text); }

    platform::FaultHandler previous_;
};

}  // namespace platform::testing
