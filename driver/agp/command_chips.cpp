/*
 * Looks up the constant per-chip table for the ring, GART, event and DMA code. CommandChip answers
 * with a row handed in by UseCommandChip if there is one, otherwise with the row matching the
 * global ChipId. Neither answer is cached, so a change to either shows at the next call.
 */
#include "driver/agp/command_chips.h"

#include <iterator>

#include "driver/agp/regs/dma_regs.h"
#include "driver/core/hw_globals.h"

namespace {

using enum RingFamily;
using enum GartKind;
using enum FenceForm;
using enum DmaEngine;

// clang-format off
constexpr CommandChipRow COMMAND_CHIPS[] = {
    // id         ring    gart    mode  hdr    unit  drain  drains  start  flush  guard  extra  armed  back  fence         dma        sr4f   timeout                     snoop  wc
    {CHIP_RK10, None,   NoGart, 1,    true,  0,    0,     false,  false, false, false, 0,     false, 0,    NoFence,      NoDma,     false, 0,                          false, false},
    {CHIP_RK20, Legacy, Agp,    0,    false, 0,    0,     false,  false, false, false, 0,     false, 0,    LegacyEvents, LegacyDma, false, 0,                          false, false},
    {CHIP_RK30, None,   NoGart, 0,    true,  0,    0,     false,  false, false, false, 0,     false, 0,    NoFence,      NoDma,     false, 0,                          false, false},
    {CHIP_RK40, None,   NoGart, 0,    true,  0,    0,     false,  false, false, false, 0,     false, 0,    NoFence,      NoDma,     false, 0,                          false, false},
    {CHIP_RK50, Newer,  Agp,    1,    true,  32,   32,    true,   false, false, false, 0,     false, 16,   Regulator50,  NoDma,     false, 0,                          false, false},
    {CHIP_RK60, Newer,  Pcie,   0,    true,  256,  256,   true,   true,  true,  true,  128,   false, 16,   Regulator,    Chain,     true,  0,                          false, false},
    {CHIP_RK70, Newer,  Pcie,   0,    true,  256,  256,   true,   true,  true,  true,  0,     false, 16,   Regulator,    Chain,     true,  0,                          false, true},
    {CHIP_RK80, Newer,  Pcie,   0,    true,  64,   256,   false,  true,  true,  false, 0,     true,  64,   Engine,       Chain,     false, dma::BLOCK_TIMEOUT_RK80_MS, true,  false},
};
// clang-format on

constexpr CommandChipRow NO_COMMAND_BUFFER{};

// Null until UseCommandChip is called, as static storage starts zeroed. Only the pointer is kept,
// so the row handed in must outlive its use here.
const CommandChipRow* HandedInRow;

}  // namespace

const CommandChipRow* FindCommandChip(DWORD chipId) {
    for (const CommandChipRow& row : COMMAND_CHIPS)
        if (row.id == chipId) return &row;
    return nullptr;
}

const CommandChipRow& CommandChip() {
    const CommandChipRow* row = HandedInRow ? HandedInRow : FindCommandChip(ChipId);
    // The fallback row is all zeros, which means ring None and dma NoDma. InstallRingRoutines then
    // forces PCI_AGPMode to 1, and dmaTransferChained copies with the CPU, so callers can use the
    // reference without a null check.
    return row ? *row : NO_COMMAND_BUFFER;
}

void UseCommandChip(const CommandChipRow* row) { HandedInRow = row; }
