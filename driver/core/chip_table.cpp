/*
 * Holds the chip names and the per-chip start-up rows as constant data and answers lookups on the
 * rows. FindChipProfile searches them by id, while CurrentChipProfile first takes the pointer left
 * by UseChipProfile and searches for ChipId only without one. No result is cached, so a change of
 * ChipId or of the handed-in row shows at the next call. A caller must be ready for null.
 */
#include "driver/core/chip_table.h"

#include "driver/core/hw_globals.h"
#include "driver/core/start_register_tables.h"

const ChipTableRow ChipTable[CHIP_COUNT] = {
    {CHIP_RK10, u"RK10"}, {CHIP_RK20, u"RK20"}, {CHIP_RK30, u"RK30"}, {CHIP_RK40, u"RK40"},
    {CHIP_RK50, u"RK50"}, {CHIP_RK60, u"RK60"}, {CHIP_RK70, u"RK70"}, {CHIP_RK80, u"RK80"},
};

namespace {

constexpr DWORD BAR0 = 0x10;
constexpr DWORD BAR2 = 0x18;

// Taking the array by reference lets the count come from its type, so it follows the table when
// rows are added; a plain pointer would not compile here.
template <DWORD N>
constexpr DWORD Rows(const RegisterTableRow (&)[N]) { return N; }

// A start alignment of 1 leaves the queue start as it is, and the end mask keeps the low 24 bits.
constexpr EngineQueueLayout NoQueue{EngineQueueKind::None, 0, 0, 1, 0xFFFFFF};
constexpr EngineQueueLayout LegacyQueues(DWORD count) {
    return {EngineQueueKind::Legacy, count, 0, 1, 0xFFFFFF};
}
// A sizeWord of 0 would mean "compute it from the queue", so the rows using this helper pass a
// fixed non-zero code.
constexpr EngineQueueLayout NewerQueues(DWORD count, DWORD sizeWord) {
    return {EngineQueueKind::Newer, count, sizeWord, 1, 0xFFFFFF};
}
// RK80's command regulator wants a 64-byte aligned queue, a 16-byte aligned end
// and the queue length (rather than a fixed size code) in its fourth word.
constexpr EngineQueueLayout RK80Queue{EngineQueueKind::Newer, 1, 0, 64, 0xFFFFF0};

// The initialisers are positional: a field added to ChipProfile must get its value at the same
// place in each row.
const ChipProfile Profiles[] = {
    // id        caps     pll curs        ovl vidoff  fb    dec    queues
    //   start-up register rows, display FIFO {IGA1}, {IGA2}, 2D engine
    {CHIP_RK10, 0x0,     2, 1,          0, 0,      BAR0, false, LegacyQueues(1),
     StartRegistersRK10, Rows(StartRegistersRK10), {{96, 76, 76, 32}, {96, 80, 80, 128}}, Engine2DKind::Older},
    {CHIP_RK20, 0x47,    2, 2,          1, 0x2000, BAR0, false, LegacyQueues(2),
     StartRegistersRK20Group, Rows(StartRegistersRK20Group), {{192, 128, 128, 124}, {96, 64, 64, 128}}, Engine2DKind::Older},
    {CHIP_RK30, 0x47,    2, 2,          1, 0,      BAR0, false, NoQueue,
     StartRegistersRK20Group, Rows(StartRegistersRK20Group), {{192, 128, 128, 124}, {96, 64, 64, 128}}, Engine2DKind::None},
    {CHIP_RK40, 0x8,     2, 0x80000002, 1, 0,      BAR0, false, NoQueue,
     StartRegistersRK40Group, Rows(StartRegistersRK40Group), {{96, 76, 76, 64}, {96, 76, 76, 128}}, Engine2DKind::None},
    {CHIP_RK50, 0x8,     2, 0x80000002, 1, 0x2000, BAR0, false, NewerQueues(1, 0x7FC0),
     StartRegistersRK40Group, Rows(StartRegistersRK40Group), {{96, 76, 76, 64}, {96, 76, 76, 128}}, Engine2DKind::Older},
    {CHIP_RK60, 0x64,    2, 2,          1, 0x2000, BAR0, false, NewerQueues(2, 0x8000),
     StartRegistersRK20Group, Rows(StartRegistersRK20Group), {{192, 152, 152, 64}, {96, 76, 76, 128}}, Engine2DKind::RK60},
    {CHIP_RK70, 0x2E4,   3, 2,          1, 0x2000, BAR0, false, NoQueue,
     StartRegistersRK70, Rows(StartRegistersRK70), {{400, 320, 320, 160}, {128, 64, 64, 32}}, Engine2DKind::RK80},
    {CHIP_RK80, 0x1FFF4, 3, 2,          1, 0x2000, BAR2, true,  RK80Queue,
     StartRegistersRK80, Rows(StartRegistersRK80), {{400, 320, 320, 160}, {192, 160, 160, 320}}, Engine2DKind::RK80},
};

}  // namespace

// Returns a pointer into the static table, which stays valid for the whole run.
const ChipProfile* FindChipProfile(DWORD chipId) {
    for (const ChipProfile& p : Profiles)
        if (p.id == chipId) return &p;
    return nullptr;
}

namespace {
// Not owned and not copied: the row must outlive its use here.
const ChipProfile* HandedInProfile;
}  // namespace

const ChipProfile* CurrentChipProfile() { return HandedInProfile ? HandedInProfile : FindChipProfile(ChipId); }

void UseChipProfile(const ChipProfile* row) { HandedInProfile = row; }
