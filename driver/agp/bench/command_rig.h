// The benchmarks' board: an RK70 with the register window and frame buffer
// mapped and the command buffer on, made once for the process (the driver's
// globals point into it for the rest of the run).
#pragma once

#include "driver/agp/cm.h"
#include "driver/core/hw_globals.h"
#include "driver/core/register_access.h"
#include "platform/ddk.h"
#include "platform/registry.h"
#include "sim/board.h"

namespace agp_bench {

class Rig {
public:
    Rig() : board_(sim::BoardConfig{.chipId = 0x5122}) {
        board_.Install();
        ChipId = CHIP_RK70;
        EngineBusyMask = 0x10;
        SetMmioBase(static_cast<PUCHAR>(Map(board_.RegisterWindowPhysical(), sim::Board::kWindowSize)));
        FrameBufferPhys = board_.FrameBufferPhysical();
        VideoMemorySize = UsableVideoMemory = board_.Config().videoMemory;
        FrameBufferBase = static_cast<PUCHAR>(Map(FrameBufferPhys, VideoMemorySize));
        platform::SetRegistryDword(u"Drivers\\Display\\Tamber", u"PCI_AGPMode", 0);
        manager_ = CmdManagerInstance = cmCreateManager();
    }
    CmdManager* Manager() const { return manager_; }
    sim::Board& Board() { return board_; }

private:
    static PVOID Map(DWORD physical, DWORD size) {
        PHYSICAL_ADDRESS at{};
        at.QuadPart = physical;
        return MmMapIoSpace(at, size, FALSE);
    }
    sim::Board board_;
    CmdManager* manager_;
};

inline Rig& TheRig() {
    static Rig& rig = *new Rig;
    return rig;
}

}  // namespace agp_bench
