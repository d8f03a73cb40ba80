// Engine status at register-window offset 0x400: 0 when every engine is
// idle. Engine models add sources of busy bits; a test can hold bits busy for
// a number of reads (the 2D, 3D and video engines' bits 0x1, 0x2, 0x10, 0x80).
#pragma once

#include <functional>
#include <vector>

#include "platform/types.h"
#include "sim/register_window.h"

namespace sim {

class EngineStatus {
public:
    static constexpr DWORD kOffset = 0x400;

    explicit EngineStatus(RegisterWindow& window);

    // Every bit of `bits` reads 1 for the next `reads` reads of 0x400.
    void HoldBusy(DWORD bits, unsigned reads);
    void AddSource(std::function<DWORD()> busyBits) { sources_.push_back(std::move(busyBits)); }
    unsigned Reads() const { return reads_; }

private:
    DWORD Sample();

    unsigned held_[32] = {};
    std::vector<std::function<DWORD()>> sources_;
    unsigned reads_ = 0;
};

}  // namespace sim
