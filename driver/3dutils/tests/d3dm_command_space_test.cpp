// The command space the proxy lends: the outside driver's own runs reach the
// command processor whole and in order, between the display driver's runs
// and never inside one, while another thread draws through the class
// library; a request or a submission the manager must not be given is
// refused; without the command buffer there is no space at all.
//
// The outside driver's runs here write two scratch registers that only this
// test's board declares (its runs may carry anything; these show where each
// one landed). RK20's runs carry register pairs, the one form its simulated
// parser reads; elsewhere they are port-counted runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "driver/2d/tests/blt_harness.h"
#include "driver/3dutils/tests/d3dm_proxy_board.h"
#include "driver/agp/regs/run_format.h"
#include "platform/testing/expect_break.h"

namespace d3dm_test {
namespace {

constexpr DWORD SCRATCH_SELECT = 0x7F00;  // a run's tag
constexpr DWORD SCRATCH_DATA = 0x7F04;    // its words
constexpr DWORD RUN_WORDS = 8;
constexpr DWORD RUN_BYTES = RUN_WORDS * 4;
constexpr auto BOUND = std::chrono::seconds(30);

DWORD Word(DWORD run, DWORD k) { return 0xA0000000 | run << 8 | k; }

void DeclareScratch(sim::Board& board) {
    // Test-only: the outside driver's runs write these and nothing reads them.
    board.Mmio().DeclareStorage("outside run tag (test)", SCRATCH_SELECT);
    board.Mmio().DeclareStorage("outside run words (test)", SCRATCH_DATA);
}

// Writes outside run `run` into the space the proxy lent; the bytes to submit.
DWORD WriteRun(DWORD* space, bool rk20, DWORD run) {
    std::vector<DWORD> words;
    if (rk20) {
        words = {runs::LegacyPairWord(SCRATCH_SELECT), run};
        for (DWORD k = 0; k < RUN_WORDS; ++k) words.insert(words.end(), {runs::LegacyPairWord(SCRATCH_DATA), Word(run, k)});
    } else {
        words = {runs::PORT_COUNTED | SCRATCH_SELECT, RUN_WORDS, run, 0};
        for (DWORD k = 0; k < RUN_WORDS; ++k) words.push_back(Word(run, k));
    }
    std::memcpy(space, words.data(), words.size() * 4);
    return static_cast<DWORD>(words.size() * 4);
}

// The room the outside driver asks for: its words after the header the
// port-counted form adds (RK20's pairs have no header).
DWORD Room(bool rk20) { return rk20 ? (RUN_WORDS + 1) * 8 - 4 : RUN_BYTES; }

bool Outside(const sim::RegisterWrite& w) { return w.offset == SCRATCH_SELECT || w.offset == SCRATCH_DATA; }
bool Engine2D(const sim::RegisterWrite& w) { return w.offset <= 0x058; }

struct SpaceCase {
    ChipCase chip;
};
void PrintTo(const SpaceCase& c, std::ostream* os) { *os << c.chip.name; }

class CommandSpace : public ::testing::TestWithParam<SpaceCase> {};

TEST_P(CommandSpace, OutsideRunsArriveWholeInOrderAndBetweenTheDriversRuns) {
    ProxyBoard board(BoardOptions{.chip = GetParam().chip, .commandBuffer = true});
    ASSERT_TRUE(board.Ready());
    DeclareScratch(board.Board());
    D3DMProxy* proxy = board.Create();
    ASSERT_NE(proxy, nullptr);
    ASSERT_EQ(proxy->IsCommandBufferEnabled(), 1);
    const bool rk20 = GetParam().chip.id == RK20.id;
    GPESurf* primary = board.Blt().Primary();
    const size_t logStart = board.Board().Mmio().Log().Size();

    constexpr DWORD RUNS = 40, FILLS = 40;
    std::atomic<bool> stop{false};
    // The display driver's own drawing, on the graphics subsystem's thread.
    auto drawing = std::async(std::launch::async, [&] {
        for (DWORD i = 0; i < FILLS && !stop; ++i)
            BltHarness::Run(&board.Device(), Blit{.dst = primary,
                                                  .dstRect = {LONG(i), 0, LONG(i) + 50, 40},
                                                  .rop4 = 0xF0F0,
                                                  .solidColor = 0x1234 + i});
    });
    auto outside = std::async(std::launch::async, [&] {
        for (DWORD run = 0; run < RUNS && !stop; ++run) {
            DWORD* space = proxy->GetCommandSpace(Room(rk20));
            if (!space) {
                ADD_FAILURE() << "no command space for run " << run;
                return;
            }
            const DWORD bytes = WriteRun(space, rk20, run);
            proxy->SubmitCommands(bytes);
            std::this_thread::yield();
        }
    });
    const bool finished = drawing.wait_for(BOUND) == std::future_status::ready &&
                          outside.wait_for(BOUND) == std::future_status::ready;
    if (!finished) {
        std::fprintf(stderr, "command space users did not finish within the bound: deadlock\n");
        std::_Exit(1);
    }
    if (auto* engine = board.Blt().Engine()) engine->Drain();

    std::vector<sim::RegisterWrite> seen;
    const auto all = board.Board().Mmio().Log().Entries();
    for (size_t i = logStart; i < all.size(); ++i)
        if (Outside(all[i]) || Engine2D(all[i])) seen.push_back(all[i]);
    DWORD run = 0;
    size_t fills = 0;
    for (size_t i = 0; i < seen.size(); ++i) {
        if (!Outside(seen[i])) {
            fills += seen[i].offset == 0x000;  // the command register ends a driver run
            continue;
        }
        SCOPED_TRACE("outside run " + std::to_string(run));
        // An outside run starts right after the end of a driver run or another outside run.
        ASSERT_TRUE(i == 0 || Outside(seen[i - 1]) || seen[i - 1].offset == 0x000) << "inside a driver run";
        ASSERT_EQ(seen[i].offset, SCRATCH_SELECT);
        ASSERT_EQ(seen[i].value, run);
        ASSERT_LE(i + RUN_WORDS, seen.size() - 1);
        for (DWORD k = 0; k < RUN_WORDS; ++k) {
            EXPECT_EQ(seen[i + 1 + k].offset, SCRATCH_DATA);
            EXPECT_EQ(seen[i + 1 + k].value, Word(run, k));
        }
        i += RUN_WORDS;
        ++run;
    }
    EXPECT_EQ(run, RUNS);
    EXPECT_EQ(fills, FILLS);
}

INSTANTIATE_TEST_SUITE_P(Proxy, CommandSpace, ::testing::Values(SpaceCase{RK70}, SpaceCase{RK80}, SpaceCase{RK20}),
                         [](const auto& info) { return std::string(info.param.chip.name); });

TEST(CommandSpace, WithoutTheCommandBufferThereIsNoSpaceAndSubmittingDoesNothing) {
    ProxyBoard board(BoardOptions{.chip = RK70, .commandBuffer = false});
    ASSERT_TRUE(board.Ready());
    D3DMProxy* proxy = board.Create();
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->IsCommandBufferEnabled(), 0);
    EXPECT_EQ(proxy->GetCommandSpace(RUN_BYTES), nullptr);
    const size_t writes = board.Board().Mmio().Log().Size();
    proxy->SubmitCommands(RUN_BYTES);
    EXPECT_EQ(board.Board().Mmio().Log().Size(), writes);
}

// Whether another thread gets command space within the bound: the
// manager's lock was left.
bool LockIsFree(D3DMProxy* proxy) {
    auto other = std::async(std::launch::async, [proxy] {
        DWORD* space = proxy->GetCommandSpace(16);
        if (space) proxy->SubmitCommands(0);
        return space != nullptr;
    });
    if (other.wait_for(BOUND) != std::future_status::ready) {
        std::fprintf(stderr, "the command-buffer manager's lock was kept\n");
        std::_Exit(1);
    }
    return other.get();
}

TEST(CommandSpace, ARequestLargerThanTheRingIsRefusedWithoutTakingTheLock) {
    ProxyBoard board(BoardOptions{.chip = RK70, .commandBuffer = true});
    ASSERT_TRUE(board.Ready());
    D3DMProxy* proxy = board.Create();
    ASSERT_NE(proxy, nullptr);
    // With the run's room added these would wrap to a few bytes.
    for (DWORD n : {0xFFFFFFF0u, 0xFFFFFFFFu, 0x80000000u}) {
        EXPECT_EQ(proxy->GetCommandSpace(n), nullptr) << std::hex << n;
        EXPECT_TRUE(LockIsFree(proxy));
    }
}

TEST(CommandSpace, ASubmissionLargerThanTheSpaceSendsNothingAndLeavesTheLock) {
    ProxyBoard board(BoardOptions{.chip = RK70, .commandBuffer = true});
    ASSERT_TRUE(board.Ready());
    DeclareScratch(board.Board());
    D3DMProxy* proxy = board.Create();
    ASSERT_NE(proxy, nullptr);
    DWORD* space = proxy->GetCommandSpace(RUN_BYTES);
    ASSERT_NE(space, nullptr);
    const DWORD bytes = WriteRun(space, false, 3);
    const size_t writes = board.Board().Mmio().Log().ValuesAt(SCRATCH_SELECT).size();
    proxy->SubmitCommands(bytes + 16);
    EXPECT_EQ(board.Board().Mmio().Log().ValuesAt(SCRATCH_SELECT).size(), writes);
    EXPECT_TRUE(LockIsFree(proxy));
}

TEST(CommandSpace, ASubmissionWithoutARequestIsRefusedByTheManager) {
    ProxyBoard board(BoardOptions{.chip = RK70, .commandBuffer = true});
    ASSERT_TRUE(board.Ready());
    DeclareScratch(board.Board());
    D3DMProxy* proxy = board.Create();
    ASSERT_NE(proxy, nullptr);
    const size_t writes = board.Board().Mmio().Log().Size();
    {
        platform::testing::ExpectDebugBreak expect;
        proxy->SubmitCommands(RUN_BYTES);
        EXPECT_EQ(expect.Count(), 1u);
    }
    EXPECT_EQ(board.Board().Mmio().Log().Size(), writes);
    EXPECT_TRUE(LockIsFree(proxy));
}

}  // namespace
}  // namespace d3dm_test
