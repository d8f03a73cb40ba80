// The parameter port as a driver's writes reach it: the 3D engine decodes
// every space, and the older core's regulator still hears its own space
// through the same offsets.
#include <gtest/gtest.h>

#include <vector>

#include "sim/agp/command_regulator.h"
#include "sim/board.h"
#include "sim/engine3d/engine3d.h"

namespace {

sim::BoardConfig Chip(WORD id) {
    sim::BoardConfig config;
    config.chipId = id;
    config.videoMemory = 8u << 20;
    return config;
}

TEST(ParameterSpaces, SubRegisterSpacesKeepTheLastValueAndPlainSpacesRestartAtEachSelection) {
    sim::Board board(Chip(0x5122));
    auto& mmio = board.Mmio();
    auto* engine = board.Find<sim::engine3d::Engine3D>();
    ASSERT_NE(engine, nullptr);

    mmio.Write(0x43C, 4, 0x00010000);
    for (DWORD w : {0x50001234u, 0x52FFFFFFu, 0x50000042u}) mmio.Write(0x440, 4, w);
    mmio.Write(0x43C, 4, 0x15030000);  // bits 16-23 = 3: plain entries
    for (DWORD w : {0x41E03C05u, 0x07714434u, 0x11B36CA5u}) mmio.Write(0x440, 4, w);
    mmio.Write(0x43C, 4, 0x15030000);
    mmio.Write(0x440, 4, 0xAAAAAAAA);
    mmio.Write(0x43C, 4, 0);  // vertices: plain
    for (DWORD w : {0x44200000u, 0x43F00000u}) mmio.Write(0x440, 4, w);

    const auto spaces = engine->Spaces();
    ASSERT_EQ(spaces.size(), 3u);
    EXPECT_EQ(spaces.at(0x00010000).registers, (std::map<DWORD, DWORD>{{0x50, 0x42}, {0x52, 0xFFFFFF}}));
    EXPECT_TRUE(spaces.at(0x00010000).entries.empty());
    EXPECT_EQ(spaces.at(0x15030000).entries, (std::vector<DWORD>{0xAAAAAAAA, 0x07714434, 0x11B36CA5}));
    EXPECT_TRUE(spaces.at(0x15030000).registers.empty());
    EXPECT_EQ(spaces.at(0).entries, (std::vector<DWORD>{0x44200000, 0x43F00000}));
    EXPECT_EQ(engine->Blocks().size(), 4u);
    EXPECT_EQ(engine->Blocks()[2], (sim::engine3d::SpaceBlock{0x15030000, {0xAAAAAAAA}}));
}

// The older core's player writes each word one address further; the newer
// core's port is 0x440 alone (0x444 is the regulator's status there).
TEST(ParameterPort, OlderCoreTakesEveryAddressOfTheWindowAsTheNextWord) {
    for (const auto& [chip, expected] : {std::pair<WORD, size_t>{0x3344, 176}, {0x3157, 176}, {0x7122, 1}}) {
        SCOPED_TRACE(chip);
        sim::Board board(Chip(chip));
        board.Mmio().Write(0x43C, 4, 0x00030000);
        for (DWORD offset = 0x440; offset <= 0x6FC; offset += 4) board.Mmio().Write(offset, 4, offset);
        const auto space = board.Find<sim::engine3d::Engine3D>()->Space(0x00030000);
        ASSERT_TRUE(space.has_value());
        ASSERT_EQ(space->entries.size(), expected);
        EXPECT_EQ(space->entries.front(), 0x440u);
        EXPECT_EQ(space->entries.back(), expected == 1 ? 0x440u : 0x6FCu);
        // The newer core decodes none of the window past 0x440: those writes
        // were made to show it and are no driver's.
        board.Mmio().ForgetUndeclared();
    }
}

TEST(ParameterPort, NoThreeDEngineOnRK30AndRK40) {
    for (WORD chip : {WORD{0x3225}, WORD{0x3343}}) {
        sim::Board board(Chip(chip));
        EXPECT_EQ(board.Find<sim::engine3d::Engine3D>(), nullptr) << chip;
    }
}

// On RK20 the regulator's ring programming is space 0x00100000 of the same
// port: one write reaches both readers, and the newer cores' 0x43C still reads
// the regulator's fetch address.
TEST(ParameterPort, OneWriteReachesTheRegulatorAndTheThreeDEngine) {
    sim::Board board(Chip(0x3157));
    auto* regulator = board.Find<sim::agp::CommandRegulator>();
    ASSERT_NE(regulator, nullptr);
    board.Mmio().Write(0x43C, 4, 0x00100000);
    board.Mmio().Write(0x440, 4, 0x60012340);  // start bits 0-23
    board.Mmio().Write(0x440, 4, 0x61045670);  // end bits 0-23
    board.Mmio().Write(0x440, 4, 0x62000000);  // high bytes, not enabled
    EXPECT_EQ(regulator->StartAddress(), 0x012340u);
    EXPECT_EQ(regulator->EndAddress(), 0x045670u);
    const auto space = board.Find<sim::engine3d::Engine3D>()->Space(0x00100000);
    ASSERT_TRUE(space.has_value());
    EXPECT_EQ(space->registers.at(0x61), 0x045670u);

    sim::Board newer(Chip(0x1122));
    newer.Mmio().Write(0x43C, 4, 0x00010000);
    EXPECT_EQ(newer.Find<sim::engine3d::Engine3D>()->SelectedSpace(), 0x00010000u);
    EXPECT_EQ(newer.Mmio().Read(0x43C, 4), newer.Find<sim::agp::CommandRegulator>()->FetchAddress());
}

}  // namespace
