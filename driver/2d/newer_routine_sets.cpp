// The routine sets of the newer 2D engine: what RK60, RK70 and RK80 store in
// BltRoutineTable. The command-buffer manager's disabled flag, read once per
// setter, picks the direct or the command-run build of the engine entries;
// the chips differ only in which variant of a routine they take.
#include <type_traits>

#include "driver/2d/blt_routines.h"
#include "driver/2d/cpu_conversions.h"
#include "driver/2d/host_data.h"
#include "driver/2d/newer_engine.h"
#include "driver/2d/newer_routines.h"
#include "driver/agp/cm.h"
#include "driver/core/hw_globals.h"

BltRoutineSet BltRoutineTable;

namespace {

using newer2d::CopyVariant;

enum class NewerChip { RK60, RK70, RK80 };

using newer2d::HostVariant;

// Which variant of the host-data blits a chip takes in each build, and its
// command-run transfers (the direct ones are the same on every chip).
struct HostRow {
    HostVariant monoDirect;
    HostVariant monoCommandRun;
    HostVariant color;  // v8BppXfer and vNativeXfer, both builds
    ImageTransferEntry imageTransferRun;
    Image8BppTransferEntry image8BppTransferRun;
};

constexpr HostRow kHostRows[] = {
    // RK60 and RK70 send a transfer in one run, as the older engine does.
    {HostVariant::RK60, HostVariant::RK60, HostVariant::RK60, vImageTransferRun, v8BppImageTransferRun},
    {HostVariant::RK70, HostVariant::RK70, HostVariant::RK70, vImageTransferRun, v8BppImageTransferRun},
    // RK80 has no direct vMonoXfer of its own.
    {HostVariant::RK70, HostVariant::RK80, HostVariant::RK80, vImageTransferRunRK80, v8BppImageTransferRunRK80},
};

template <SCODE (*RK60)(GPEBltParms*), SCODE (*RK70)(GPEBltParms*), SCODE (*RK80)(GPEBltParms*)>
BltEntry Variant(HostVariant v) {
    constexpr BltEntry entries[] = {RK60, RK70, RK80};
    return entries[static_cast<int>(v)];
}

template <class Build>
void StoreHostEntries(NewerChip chip) {
    using newer2d::vMonoXfer, newer2d::v8BppXfer, newer2d::vNativeXfer;
    constexpr bool direct = std::is_same_v<Build, newer2d::DirectBuild>;
    const HostRow& row = kHostRows[static_cast<int>(chip)];
    BltRoutineSet& t = BltRoutineTable;
    t.vMonoXfer = Variant<vMonoXfer<Build, HostVariant::RK60>, vMonoXfer<Build, HostVariant::RK70>,
                          vMonoXfer<Build, HostVariant::RK80>>(direct ? row.monoDirect : row.monoCommandRun);
    t.v8BppXfer = Variant<v8BppXfer<Build, HostVariant::RK60>, v8BppXfer<Build, HostVariant::RK70>,
                          v8BppXfer<Build, HostVariant::RK80>>(row.color);
    t.vNativeXfer = Variant<vNativeXfer<Build, HostVariant::RK60>, vNativeXfer<Build, HostVariant::RK70>,
                            vNativeXfer<Build, HostVariant::RK80>>(row.color);
    t.vImageTransfer = direct ? vImageTransferDirect : row.imageTransferRun;
    t.v8BppImageTransfer = direct ? v8BppImageTransferDirect : row.image8BppTransferRun;
    // The pattern-with-source blits and the mask fill differ by chip where
    // vMonoXfer does: RK60's direct build, and the command-run reserves.
    using newer2d::vPatMonoXfer, newer2d::vPat8BppXfer, newer2d::vImagePatFill;
    const HostVariant mono = direct ? row.monoDirect : row.monoCommandRun;
    t.vPatMonoXfer = Variant<vPatMonoXfer<Build, HostVariant::RK60>, vPatMonoXfer<Build, HostVariant::RK70>,
                             vPatMonoXfer<Build, HostVariant::RK80>>(mono);
    t.vPat8BppXfer = Variant<vPat8BppXfer<Build, HostVariant::RK60>, vPat8BppXfer<Build, HostVariant::RK70>,
                             vPat8BppXfer<Build, HostVariant::RK80>>(row.color);
    t.vImagePatFill = Variant<vImagePatFill<Build, HostVariant::RK60>, vImagePatFill<Build, HostVariant::RK70>,
                              vImagePatFill<Build, HostVariant::RK80>>(mono);
}

template <class Build>
void StoreEngineEntries(NewerChip chip) {
    BltRoutineSet& t = BltRoutineTable;
    StoreHostEntries<Build>(chip);
    t.vPatFill = newer2d::vPatFill<Build>;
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
    t.XferFastCopy = newer2d::XferFastCopy;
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
