/*
 * Keeps each fault in a list and, while reporting is on, hands it to the platform.
 */
#include "sim/agp/fault_sink.h"

#include "platform/hardware.h"

namespace sim::agp {

void FaultSink::Fault(const std::string& text) {
    faults_.push_back(text);
    if (report_) platform::ReportFault(text.c_str());
}

}  // namespace sim::agp
