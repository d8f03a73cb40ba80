// Where the effects of executed command runs go.
#pragma once

#include <string>

#include "platform/types.h"

namespace sim::agp {

class RunSink {
public:
    virtual ~RunSink() = default;
    virtual void WriteRegister(DWORD offset, DWORD value) = 0;        // register window
    virtual void WriteDecodeRegister(DWORD offset, DWORD value) = 0;  // RK80 decode window
    virtual void WriteFence(DWORD physical, DWORD sequence) = 0;      // system memory
    virtual void Fault(const std::string& text) = 0;
};

}  // namespace sim::agp
