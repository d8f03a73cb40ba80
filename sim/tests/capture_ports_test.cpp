// The capture ports' status words: the field bit moves only while video
// comes in, and only on the ports the chip has.
#include <gtest/gtest.h>

#include <string>

#include "sim/capture/capture_ports.h"
#include "sim/tests/mapped_board.h"

namespace {

using sim::testing::MappedBoard;

constexpr DWORD FIELD = 0x20;
// Indexed by port number: the tests pair STATUS[0] with port 0 and STATUS[1] with port 1.
constexpr DWORD STATUS[2] = {0x300, 0x1310};

// Whether the field bit changes within a hundred reads.
bool Toggles(const MappedBoard& chip, DWORD offset) {
    // The first read is the reference, so a still bit costs 101 reads while a moving one returns
    // at the first difference.
    const DWORD first = chip.InDword(offset) & FIELD;
    for (int i = 0; i < 100; ++i)
        if ((chip.InDword(offset) & FIELD) != first) return true;
    return false;
}

// One chip's expectation: whether each port's field bit moves once that port has a signal.
struct ChipPorts {
    const char* chip;
    bool port0, port1;
};

TEST(CapturePorts, FieldBitTogglesWithASignalOnTheChipsPorts) {
    const ChipPorts chips[] = {
        {"RK10", false, false}, {"RK20", true, true}, {"RK30", true, true}, {"RK40", true, true},
        {"RK50", false, false}, {"RK60", true, false}, {"RK70", true, false}, {"RK80", true, false},
    };
    for (const ChipPorts& c : chips) {
        SCOPED_TRACE(c.chip);
        MappedBoard chip({.chipId = sim::FindChip(c.chip)->deviceId});
        // A failed ASSERT leaves the whole test, so the chips after this one in the table go
        // unchecked.
        ASSERT_TRUE(chip.mapped);
        auto* ports = chip.board.Find<sim::capture::CapturePorts>();
        ASSERT_NE(ports, nullptr);
        for (unsigned port = 0; port < 2; ++port) EXPECT_FALSE(Toggles(chip, STATUS[port])) << "no signal yet";
        // Both ports get a signal on every chip, so a false in the table means the bit stays still
        // despite one.
        ports->SetSignal(0, true);
        ports->SetSignal(1, true);
        EXPECT_EQ(Toggles(chip, STATUS[0]), c.port0);
        EXPECT_EQ(Toggles(chip, STATUS[1]), c.port1);
        ports->SetSignal(0, false);
        ports->SetSignal(1, false);
        for (unsigned port = 0; port < 2; ++port) EXPECT_FALSE(Toggles(chip, STATUS[port])) << "signal gone";
    }
}

TEST(CapturePorts, OtherStatusBitsKeepTheirValue) {
    MappedBoard chip({.chipId = sim::FindChip("RK20")->deviceId});
    ASSERT_TRUE(chip.mapped);
    // Pokes 0x18 | 0x20 = 0x38; with FIELD masked off below, reads of 0x38 and 0x18 both compare
    // as 0x18.
    chip.board.Mmio().Poke(0x300, 0x18 | FIELD);
    chip.board.Find<sim::capture::CapturePorts>()->SetSignal(0, true);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(chip.InDword(0x300) & ~FIELD, 0x18u);
}

}  // namespace
