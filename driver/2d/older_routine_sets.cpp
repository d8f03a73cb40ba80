// The routine sets of the older 2D engine: what RK10 and RK20
// (Set2DRoutinesRK20) and RK50 (Set2DRoutinesRK50) store in BltRoutineTable.
// The command-buffer manager's disabled flag, read once per setter, picks the
// direct or the command-run build of the engine entries; the fills and the
// copy have one command-run build for RK20 and RK50, which writes the chip's
// own pair form. The CPU conversions, the CPU fast copy and the block
// routines are the same either way. RK10 never enables the command buffer,
// so it always takes the direct builds.
#include "driver/2d/blt_routines.h"
#include "driver/2d/cpu_conversions.h"
#include "driver/2d/host_data.h"
#include "driver/2d/older_engine.h"
#include "driver/2d/older_routines.h"
#include "driver/agp/cm.h"
#include "driver/core/hw_globals.h"

namespace {

template <class Build>
void StoreEngineEntries() {
    BltRoutineSet& t = BltRoutineTable;
    t.vSolidFill = older2d::vSolidFill<Build>;
    t.vPatFill = older2d::vPatFill<Build>;
    t.vScreenToScreenBlt = older2d::vScreenToScreenBlt<Build>;
    t.vMonoXfer = older2d::vMonoXfer<Build>;
    t.vPatMonoXfer = older2d::vPatMonoXfer<Build>;
    t.v8BppXfer = older2d::v8BppXfer<Build>;
    t.vNativeXfer = older2d::vNativeXfer<Build>;
    t.vPat8BppXfer = older2d::vPat8BppXfer<Build>;
    t.vImagePatFill = older2d::vImagePatFill<Build>;
    if constexpr (older2d::IsDirectBuild<Build>) {
        t.vImageTransfer = vImageTransferDirect;
        t.v8BppImageTransfer = v8BppImageTransferDirect;
    } else if (older2d::CommandRunBuild::LegacyRuns()) {
        t.vImageTransfer = vImageTransferRunRK20;
        t.v8BppImageTransfer = v8BppImageTransferRunRK20;
    } else {
        t.vImageTransfer = vImageTransferRun;
        t.v8BppImageTransfer = v8BppImageTransferRun;
    }
}

void SetOlderRoutines() {
    if (CmdManagerInstance->disabled)
        StoreEngineEntries<older2d::DirectBuild>();
    else
        StoreEngineEntries<older2d::CommandRunBuild>();
    BltRoutineSet& t = BltRoutineTable;
    t.XferFastCopy = older2d::v8bppXferFastCopy;
    t.BltCvt15To16 = BltCvt15To16;
    t.BltCvt15To32 = BltCvt15To32;
    t.BltCvt16To15 = BltCvt16To15;
    t.BltCvt16To32 = BltCvt16To32;
    t.CopyVideoMemory = older2d::CopyVideoMemory;
    t.CopyVideoMemoryRect = older2d::CopyVideoMemoryRect;
    t.ClearVideoMemoryRect = older2d::ClearVideoMemoryRect;
}

}  // namespace

void Set2DRoutinesRK20() { SetOlderRoutines(); }
void Set2DRoutinesRK50() { SetOlderRoutines(); }
