// Faults of the command-submission models: what the chip would hang or
// corrupt memory on. Each is kept in the model's list and, unless a test
// turned reporting off to look at them itself, reported to the platform
// (which fails the running test).
#pragma once

#include <string>
#include <vector>

namespace sim::agp {

class FaultSink {
public:
    void Fault(const std::string& text);
    const std::vector<std::string>& Faults() const { return faults_; }
    void ClearFaults() { faults_.clear(); }
    void SetReportFaults(bool report) { report_ = report; }

private:
    std::vector<std::string> faults_;
    bool report_ = true;
};

}  // namespace sim::agp
