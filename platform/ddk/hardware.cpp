/*
 * Keeps the installed board and the fault handler in two atomics, so either can be swapped without
 * a lock; fault texts go to the handler or, with none set, to ReportPlatformFault.
 */
#include "platform/hardware.h"

#include <atomic>

#include "platform/debug.h"

namespace platform {
namespace {

std::atomic<Hardware*> installed{nullptr};
std::atomic<FaultHandler> faultHandler{nullptr};

}  // namespace

void InstallHardware(Hardware* hardware) { installed.store(hardware); }

Hardware* InstalledHardware() { return installed.load(); }

void ReportFault(const char* text) {
    if (FaultHandler handler = faultHandler.load()) {
        handler(text);
        return;
    }
    ReportPlatformFault(text);
}

FaultHandler SetFaultHandler(FaultHandler handler) { return faultHandler.exchange(handler); }

}  // namespace platform
