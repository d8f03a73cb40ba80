// Whether the command buffer comes up: registry, chip family and GART set-up.
#include <gtest/gtest.h>

#include "driver/agp/tests/command_board.h"
#include "driver/core/driver_config.h"
#include "platform/memory.h"
#include "platform/registry.h"
#include "platform/threads.h"

namespace agp_test {
namespace {

enum class Registry { NoKey, KeyWithoutValue, ValueZero, ValueOne };

struct EnableCase {
    ChipCase chip;
    Registry registry;
    bool enabled;
};

void PrintTo(const EnableCase& c, std::ostream* os) {
    static const char* names[] = {"no key", "key without PCI_AGPMode", "PCI_AGPMode=0", "PCI_AGPMode=1"};
    *os << c.chip.name << ", " << names[static_cast<int>(c.registry)];
}

class ManagerEnable : public ::testing::TestWithParam<EnableCase> {};

TEST_P(ManagerEnable, FollowsRegistryAndChipFamily) {
    const EnableCase& c = GetParam();
    CommandBoard board(c.chip.id);
    if (c.registry == Registry::KeyWithoutValue) platform::SetRegistryDword(u"Drivers\\Display\\Tamber", u"Other", 5);
    if (c.registry == Registry::ValueZero) CommandBoard::SetAgpMode(0);
    if (c.registry == Registry::ValueOne) CommandBoard::SetAgpMode(1);
    CmdManager* m = board.Create(false);

    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->disabled, c.enabled ? 0u : 1u);
    EXPECT_EQ(m->lock != nullptr, c.enabled);
    EXPECT_EQ(HwEventContextInstance != nullptr, c.enabled);
    auto* regulator = board.Board().Find<sim::agp::CommandRegulator>();
    if (c.enabled) {
        // Started: the regulator fetched the start block and paused behind it.
        ASSERT_NE(regulator, nullptr);
        EXPECT_TRUE(regulator->Fetching());
        EXPECT_TRUE(regulator->AtPause());
        EXPECT_TRUE(regulator->Faults().Faults().empty());
    } else if (regulator) {
        EXPECT_FALSE(regulator->Fetching());
        EXPECT_EQ(regulator->Kicks(), 0u);
    }
}

std::vector<EnableCase> EnableCases() {
    std::vector<EnableCase> cases;
    for (const ChipCase& chip : {RK10, RK20, RK30, RK40, RK50, RK60, RK70, RK80}) {
        const bool ring = chip.id == CHIP_RK20 || chip.id == CHIP_RK50 || chip.id == CHIP_RK60 ||
                          chip.id == CHIP_RK70 || chip.id == CHIP_RK80;
        // A missing value means off on RK10 and RK50 only.
        const bool onByDefault = ring && chip.id != CHIP_RK50;
        cases.push_back({chip, Registry::NoKey, false});
        cases.push_back({chip, Registry::KeyWithoutValue, onByDefault});
        cases.push_back({chip, Registry::ValueZero, ring});
        cases.push_back({chip, Registry::ValueOne, false});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllChips, ManagerEnable, ::testing::ValuesIn(EnableCases()));

// The success message ends its line, so the next one does not run into it.
TEST(ManagerStart, ReportsTheRingSizeOnALineOfItsOwn) {
    for (const ChipCase& chip : {RK60, RK80}) {
        CommandBoard board(chip.id);
        platform::ClearDebugLog();
        ASSERT_EQ(board.Create()->disabled, 0u) << chip.name;
        const std::string text = platform::DebugText();
        const std::string message = "The AGP command buffer is allocated successfully: 0x";
        const size_t at = text.find(message);
        ASSERT_NE(at, std::string::npos) << chip.name;
        EXPECT_EQ(text.substr(at + message.size() + 8, 2), "\r\n") << chip.name;
    }
}

class GartFailure : public ::testing::TestWithParam<ChipCase> {};

// The ring's allocation fails: the manager stays off, nothing it allocated
// stays behind, and the register window still takes the engines' writes.
TEST_P(GartFailure, LeavesManagerDisabledAndDirectWritesWorking) {
    CommandBoard board(GetParam().id);
    const size_t before = platform::LivePhysicalAllocations();
    // AGP boards allocate the table first, then the ring.
    platform::FailNthAllocPhysMem(IsAgpChip(GetParam().id) ? 2 : 1);
    platform::ClearDebugLog();
    CmdManager* m = board.Create();

    EXPECT_EQ(m->disabled, 1u);
    EXPECT_EQ(m->lock, nullptr);
    EXPECT_EQ(HwEventContextInstance, nullptr);
    EXPECT_EQ(platform::LivePhysicalAllocations(), before);
    // The message ends its line, so the next one does not run into it.
    EXPECT_NE(platform::DebugText().find("The AGP command buffer allocation failed!\r\n"), std::string::npos);
    EXPECT_EQ(UsableVideoMemory, VideoMemorySize);
    HwEventTag* tag = nullptr;
    EXPECT_EQ(hwmAllocEvent(&tag), HWM_DISABLED);

    WRITE_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(MmioBase + 0x1010), 0x12345678);
    EXPECT_EQ(board.Peek(0x1010), 0x12345678u);
    if (IsAgpChip(GetParam().id)) {
        // The bridge no longer points at the freed table.
        EXPECT_FALSE(board.Bridge().Enabled());
        EXPECT_EQ(board.Bridge().TableBase(), 0u);
    } else {
        EXPECT_EQ(board.Board().SR(0x6C) & 0x80, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(RingChips, GartFailure, ::testing::ValuesIn(RingChips), ChipName);

// The event context cannot be built: the manager works, the events answer
// as if there were none, after the checked build's report.
TEST(EventContextFailure, ManagerRunsWithoutEvents) {
    CommandBoard board(CHIP_RK70);
    platform::FailNthAllocPhysMem(2);  // the ring, then the shadow region
    CmdManager* m = board.Create();
    ASSERT_EQ(m->disabled, 0u);
    EXPECT_EQ(HwEventContextInstance, nullptr);
    EXPECT_NE(platform::DebugText().find("Tamber : Allocate shadow region buffer failed\r\n"), std::string::npos);

    HwEventTag* tag = nullptr;
    platform::testing::ExpectDebugBreak expect;
    EXPECT_EQ(hwmAllocEvent(&tag), HWM_DISABLED);
    ASSERT_EQ(expect.Count(), 1u);
    EXPECT_NE(expect.Reasons()[0].find("driver\\agp\\hwmevent at line 57"), std::string::npos);

    WriteRegisterRun(m, {{0x1010, 7}});
    EXPECT_EQ(board.Peek(0x1010), 7u);
}

TEST(WriteCombining, RingIsWriteCombinedUnlessDisabledOnRK70) {
    for (DWORD disable : {0u, 1u}) {
        CommandBoard board(CHIP_RK70);
        Dorva_WC_Disable = disable;
        CmdManager* m = board.Create();
        ASSERT_EQ(m->disabled, 0u);
        EXPECT_EQ(platform::IsWriteCombined(m->ringAddress), disable == 0) << "Dorva_WC_Disable " << disable;
        Dorva_WC_Disable = 0;
    }
}

}  // namespace
}  // namespace agp_test
