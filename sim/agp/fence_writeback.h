// The engine's fence writes: a 32-bit sequence written to a physical
// address, either from regulator sub-commands (RK50-RK70) or from an RK80
// fence run.
#pragma once

#include "platform/types.h"
#include "sim/agp/run_sink.h"

namespace sim::agp {

// Sub-commands under the fence parameter type. RK60/RK70: 0x04 address bits
// 24-31, 0x05 address bits 4-23, 0x06 sequence bits 0-23, 0x07 with 0x34 in
// bits 16-23 writes (sequence bits 24-31 in bits 8-15). RK50: 0x01 address
// bits 0-23, 0x02 sequence bits 0-23, 0x03 with 0x14 writes (sequence bits
// 24-31 in 8-15, address bits 24-31 in 0-7). Other words are latched or ignored.
class RegulatorFence {
public:
    RegulatorFence(RunSink& sink, bool rk50) : sink_(sink), rk50_(rk50) {}
    void Word(DWORD word);

private:
    RunSink& sink_;
    bool rk50_;
    DWORD addressHigh_ = 0, addressLow_ = 0, sequenceLow_ = 0;
};

// An RK80 fence run {code, (S & 0xFF) << 24 | x, S >> 8 | (A & 0xFF0) << 20,
// A >> 12}. False when the code is not a fence code or x does not belong to it.
bool IsEngineFenceCode(DWORD word);
bool DecodeEngineFence(const DWORD (&words)[4], DWORD* address, DWORD* sequence);

}  // namespace sim::agp
