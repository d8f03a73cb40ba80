// A simulated board with the driver's register window mapped, for tests that
// drive the display engine's register programming and read back what the
// chip decodes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/core/register_access.h"
#include "platform/ddk.h"
#include "sim/board.h"
#include "sim/display/display_decode.h"

namespace display_test {

// A chip as the driver's configuration sets it up, less the capability bits a
// test takes away; the simulated chip loses the hardware behind them too.
struct ChipSetup {
    const char* name;
    WORD chipId;
    DWORD capsRemoved = 0;
    bool embeddedTv = false;  // the board also carries the embedded TV encoder's block
};

// The board's row for the chip, without the hardware of the removed bits.
inline sim::ChipRow HardwareOf(const ChipSetup& chip) {
    sim::ChipRow row = *sim::FindChip(chip.chipId);
    if (chip.capsRemoved & 0x1000) row.display.extendedTimingBits = false;  // CR45[1:2], CR55[7], CR6B[0]
    if (chip.embeddedTv) row.embeddedTv = true;
    return row;
}

inline void PrintTo(const ChipSetup& chip, std::ostream* os) {
    *os << chip.name;
}

constexpr ChipSetup RK10{"RK10", CHIP_RK10};
constexpr ChipSetup RK50{"RK50", CHIP_RK50};
constexpr ChipSetup RK60{"RK60", CHIP_RK60};  // PLL class 2
constexpr ChipSetup RK70{"RK70", CHIP_RK70};
constexpr ChipSetup RK80{"RK80", CHIP_RK80};  // PLL class 3, every CRTC extension

class DisplayBoard {
public:
    explicit DisplayBoard(const ChipSetup& chip)
        : board_(sim::BoardConfig{.chipId = chip.chipId, .chipRow = HardwareOf(chip)}) {
        board_.Install();
        ChipId = chip.chipId;
        SetChipCaps();
        ChipCaps &= ~chip.capsRemoved;
        PHYSICAL_ADDRESS window{};
        window.QuadPart = board_.RegisterWindowPhysical();
        mapping_ = MmMapIoSpace(window, sim::Board::kWindowSize, FALSE);
        EXPECT_NE(mapping_, nullptr);
        SetMmioBase(static_cast<PUCHAR>(mapping_));
        decode_ = board_.Find<sim::display::DisplayDecode>();
        EXPECT_NE(decode_, nullptr);
    }
    ~DisplayBoard() {
        SetMmioBase(nullptr);
        if (mapping_) MmUnmapIoSpace(mapping_, sim::Board::kWindowSize);
    }

    sim::Board& Board() { return board_; }
    sim::display::DisplayDecode& Decode() { return *decode_; }
    sim::IndexedRegisterFile& Cr() { return board_.Vga().Crtc(); }
    sim::IndexedRegisterFile& Sr() { return board_.Vga().Sequencer(); }

private:
    sim::Board board_;
    PVOID mapping_ = nullptr;
    sim::display::DisplayDecode* decode_ = nullptr;
};

}  // namespace display_test
