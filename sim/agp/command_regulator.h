// The engine's command regulator: it fetches the ring through the GART from
// its fetch address up to the pause the driver sets, follows an armed jump
// back to the ring's start, and hands each word to the command parser.
//
// Newer cores (RK50-RK80): 16-byte units; register 0x41C selects the
// parameter type of the words written to 0x420; 0x43C reads the fetch
// address, 0x444 bit 31 says fetching is active, 0x47C (RK80) the armed jump.
// After a run through the pause unit, fetch = pause + 16.
// RK20: 8-byte pairs; 0x43C/0x440 select and sub-commands (the 3D engine's
// parameter port, which the regulator shares), 0x418 fetch,
// 0x41C status, 0x294 the kick; the engine returns to the start after the
// pair at its end address.
//
// Execution modes: Immediate runs to the pause whenever the pause moves; Step
// advances a bounded number of units at each read of the fetch register (so a
// driver's waits really wait); Hold runs only when a test calls Step or
// RunToPause; Discard takes every kick as done at once (the fetch address
// moves to the pause) without reading the ring, so that a benchmark times
// the driver apart from the simulator's execution of its runs. A bad header, a fetch the GART does not map, a run off the end
// of the ring or a fence outside allocated memory is a fault: the regulator
// then drops what is left up to its pause, so the driver never hangs on it.
#pragma once

#include <functional>

#include "platform/types.h"
#include "sim/agp/chip_family.h"
#include "sim/agp/fault_sink.h"
#include "sim/agp/fence_writeback.h"
#include "sim/agp/run_parser.h"
#include "sim/board.h"

namespace sim::agp {

enum class EngineMode { Immediate, Step, Hold, Discard };

class CommandRegulator : public Model, private RunSink {
public:
    using Translate = std::function<bool(DWORD engineAddress, DWORD* physical)>;
    CommandRegulator(Board& board, CommandHardware hardware, Translate translate);

    void SetMode(EngineMode mode, unsigned unitsPerFetchRead = 4);
    // Runs up to `units` units toward the pause; returns how many ran.
    unsigned Step(unsigned units);
    unsigned RunToPause();

    bool Fetching() const;
    bool AtPause() const;
    DWORD FetchAddress() const;
    DWORD PauseAddress() const;
    DWORD JumpAddress() const;  // regulator::NO_JUMP when none is armed
    DWORD StartAddress() const;
    DWORD EndAddress() const;
    unsigned Kicks() const;   // pause updates
    unsigned Jumps() const;   // jumps taken (RK20: returns to the start)
    unsigned FenceWrites() const;
    RunCounts Counts() const;
    FaultSink& Faults() { return faults_; }

    // Work left over from an earlier load: fetching active at `fetchAddress`,
    // paused there.
    void PresetLeftoverWork(DWORD fetchAddress);

private:
    void InstallNewer(RegisterWindow& mmio);
    void InstallLegacy(RegisterWindow& mmio);
    void RingCommand(DWORD word);
    void LegacyRingCommand(DWORD word);
    void PauseMoved();
    unsigned Run(unsigned limit);
    bool ExecuteUnit();
    bool ReadWord(DWORD address, DWORD* word);
    void Abandon();
    DWORD Unit() const { return hardware_.legacyRing ? 8 : 16; }

    // RunSink
    void WriteRegister(DWORD offset, DWORD value) override;
    void WriteDecodeRegister(DWORD offset, DWORD value) override;
    void WriteFence(DWORD physical, DWORD sequence) override;
    void Fault(const std::string& text) override;

    Board& board_;
    FaultSink faults_;
    CommandHardware hardware_;
    Translate translate_;
    RunParser parser_;
    LegacyRunParser legacyParser_;
    RegulatorFence fence_;
    EngineMode mode_ = EngineMode::Immediate;
    unsigned unitsPerRead_ = 4;

    DWORD select_ = 0;
    DWORD startLow_ = 0, startHigh_ = 0, endLow_ = 0, endHigh_ = 0;
    DWORD pauseLow_ = 0, pauseHigh_ = 0, jumpLow_ = 0;
    DWORD start_ = 0, end_ = 0, pause_ = 0, jump_;
    DWORD fetch_ = 0;
    bool active_ = false;
    bool drain_ = false;
    bool executing_ = false;
    bool faulted_ = false;
    unsigned long long sincePause_ = 0;
    unsigned kicks_ = 0, jumps_ = 0, fences_ = 0;

    // The last page translated.
    DWORD cachedPage_ = 1;
    const BYTE* cachedHost_ = nullptr;
};

}  // namespace sim::agp
