// The routine sets of the newer 2D engine: what RK60, RK70 and RK80 store in
// BltRoutineTable. The command-buffer manager's disabled flag, read once per
// setter, picks the direct or the command-run build of the engine entries;
// the chips differ only in which variant of a routine they take.
#include "driver/2d/blt_routines.h"
#include "driver/2d/cpu_conversions.h"
#include "driver/2d/newer_engine.h"
#include "driver/2d/newer_routines.h"
#include "driver/agp/cm.h"
#include "driver/core/hw_globals.h"

BltRoutineSet BltRoutineTable;

namespace {

using newer2d::CopyVariant;

enum class NewerChip { RK60, RK70, RK80 };

template <class Build>
void StoreEngineEntries(NewerChip chip) {
    BltRoutineSet& t = BltRoutineTable;
    // The host-data transfers and the pattern-with-source
    // blits are not built yet: their entries stay null and the front end
    // emulates those blits.
    t.vMonoXfer = nullptr;
    t.v8BppXfer = nullptr;
    t.vNativeXfer = nullptr;
    t.vPatMonoXfer = nullptr;
    t.vPat8BppXfer = nullptr;
    t.vPatFill = newer2d::vPatFill<Build>;
    t.vImagePatFill = nullptr;
    t.vImageTransfer = nullptr;
    t.v8BppImageTransfer = nullptr;
    t.vSolidFill = newer2d::vSolidFill<Build>;
    t.vScreenToScreenBlt = chip == NewerChip::RK80 ? newer2d::vScreenToScreenBlt<Build, CopyVariant::RK80>
                                                   : newer2d::vScreenToScreenBlt<Build, CopyVariant::RK70>;
}

void SetNewerRoutines(NewerChip chip) {
    if (CmdManagerInstance->disabled)
        StoreEngineEntries<newer2d::DirectBuild>(chip);
    else
        StoreEngineEntries<newer2d::CommandRunBuild>(chip);
    BltRoutineSet& t = BltRoutineTable;
    // The CPU fast copy is not built yet either.
    t.XferFastCopy = nullptr;
    t.BltCvt15To16 = BltCvt15To16;
    t.BltCvt15To32 = BltCvt15To32;
    t.BltCvt16To15 = BltCvt16To15;
    t.BltCvt16To32 = BltCvt16To32;
    t.ClearVideoMemoryRect = ClearVideoMemoryRect;
    // Only the older engine copies blocks for the shrink output.
    t.CopyVideoMemory = nullptr;
    t.CopyVideoMemoryRect = nullptr;
}

}  // namespace

void Set2DRoutinesRK60() { SetNewerRoutines(NewerChip::RK60); }
void Set2DRoutinesRK70() { SetNewerRoutines(NewerChip::RK70); }
void Set2DRoutinesRK80() { SetNewerRoutines(NewerChip::RK80); }
