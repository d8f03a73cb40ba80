// Overlay chains as surface creation builds them: which engines each chain
// gets, how the stages are linked and what every stage's connection word
// says, the lookups over the two records, and what a release gives back.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "driver/core/driver_config.h"
#include "driver/core/hal_overlay_surface.h"
#include "driver/core/hw_globals.h"
#include "driver/core/tests/mode_set_fixture.h"
#include "driver/display/output_manager.h"
#include "driver/overlay/overlay_chain.h"
#include "driver/overlay/overlay_engines.h"
#include "platform/ddraw.h"

namespace {

using core_test::ModeSetBoard;

// Builds overlay chains on a test board and checks their stage order, connection words, choice of
// engines and release. The fixture starts a 640x480 mode, Build hands a list of item types to
// BuildOverlayChain, and the tests reach the engine behind a stage through SeekItem. Chain records
// and engine pools are globals that outlive a test, so a chain left in use would keep its engines
// from the next one; TearDown releases those still held. An item created outside a chain has to be
// inserted into one or released by the test itself.
OverlayChainItemInfo Items(std::vector<DWORD> types) {
    OverlayChainItemInfo info{};
    for (DWORD t : types) info.Types[info.Count++] = t;
    return info;
}

// Follows the Downstream links alone, so a broken Upstream link does not show in the result.
std::vector<DWORD> TypesFromHead(const OverlayChain* chain) {
    std::vector<DWORD> types;
    for (const OverlayChainItem* it = chain->Head; it; it = it->Downstream) types.push_back(it->Type);
    return types;
}

class OverlayChains_ : public ::testing::Test {
protected:
    explicit OverlayChains_(WORD chip = CHIP_RK20) : board_(core_test::BoardFor(chip)) {}
    void SetUp() override { ASSERT_NE(board_.Start(core_test::ROW_640x480x16), nullptr); }
    void TearDown() override {
        // Records without CHAIN_IN_USE are skipped, so a test may release its chain itself before
        // this runs.
        for (OverlayChain& chain : OverlayChains)
            if (chain.Flags & CHAIN_IN_USE) ReleaseOverlayChain(&chain);
        PipeMode = 0;
    }
    // Both pipes show the desktop: one chain per pipe.
    void SplitDual() {
        // Pipe mode, active devices and the IGA2 share have to agree before IsSplitDual holds: CRT
        // stays on the first pipe because only DVI is listed for IGA2. The assertion stops a test
        // setup that would silently build for one pipe.
        PipeMode = 2;
        ActiveDevices = CRT_BIT | DVI_BIT;
        IGA2Devices = DVI_BIT;
        ASSERT_TRUE(IsSplitDual());
    }
    OverlayChainInfo Build(std::vector<DWORD> types) {
        const OverlayChainItemInfo items = Items(std::move(types));
        // Zeroed first, so a build that yields nothing is read as count 0.
        OverlayChainInfo chains{};
        BuildOverlayChain(&items, &chains);
        return chains;
    }
    ModeSetBoard board_;
};

class OverlayChainsRK10 : public OverlayChains_ {
protected:
    OverlayChainsRK10() : OverlayChains_(CHIP_RK10) {}
};
using OverlayChainsRK20 = OverlayChains_;

TEST_F(OverlayChainsRK20, StagesRunFromTheLastListedAndTakeConnectionsFromTheirNeighbours) {
    OverlayChainInfo chains = Build({ITEM_VIDEO_HQV_COMMIT, ITEM_VIDEO_WINDOW, ITEM_HQV});
    ASSERT_EQ(chains.count, 1u);
    OverlayChain* chain = chains.chains[0];
    // The list is given from the commit back to the source, and the head is its last entry:
    // {commit, window, HQV} runs as HQV, window, commit.
    EXPECT_EQ(TypesFromHead(chain), (std::vector<DWORD>{ITEM_HQV, ITEM_VIDEO_WINDOW, ITEM_VIDEO_HQV_COMMIT}));
    EXPECT_EQ(chain->ItemCount, 3u);
    auto* hqv = static_cast<HqvUnit*>(SeekItem(chain, ITEM_HQV));
    auto* window = static_cast<VideoWindowEngine*>(SeekItem(chain, ITEM_VIDEO_WINDOW));
    ASSERT_TRUE(hqv && window);
    EXPECT_EQ(hqv->Connection, 0x02020201u);
    // Only the low half of the window's word is compared; the upper half is left open here.
    EXPECT_EQ(window->Connection & 0xFFFF, 0x0012u);

    // A capture port of instance 1 put in front: the HQV now reads the port.
    DWORD hint = MakeFourCC('T', 'V', '0', '1');
    OverlayChainItem* port = CreateOverlayChainItem(ITEM_VIDEO_PORT, &hint);
    ASSERT_NE(port, nullptr);
    // From here the port belongs to the chain and is released along with it in TearDown.
    ASSERT_EQ(InsertOverlayChain(chain, port), 1u);
    auto* unit = static_cast<VideoPortUnit*>(SeekItem(chain, ITEM_VIDEO_PORT));
    EXPECT_EQ(unit->Port, 1u);
    // Only the low half changes, from 0x0201 to 0x0082, because the HQV has a new neighbour in
    // front; the upper half 0x0202 stays, as the stage behind it is the same. Insertion therefore
    // has to recompute the words of existing stages too.
    EXPECT_EQ(hqv->Connection, 0x02020082u);
    EXPECT_EQ(unit->Connection, 0x00120201u);
    // Checks the link back from the old head, which a walk from the head would not notice.
    EXPECT_EQ(port->Downstream->Upstream, port);
}

TEST_F(OverlayChainsRK20, RotationBetweenHqvAndWindowReadsTheHqv) {
    OverlayChainInfo chains =
        Build({ITEM_VIDEO_COMMIT, ITEM_VIDEO_WINDOW, ITEM_ROTATE_3D, ITEM_HQV_COMMIT, ITEM_HQV});
    ASSERT_EQ(chains.count, 1u);
    OverlayChain* chain = chains.chains[0];
    auto* hqv = static_cast<HqvUnit*>(SeekItem(chain, ITEM_HQV));
    auto* stage = static_cast<RotationStageState*>(SeekItem(chain, ITEM_ROTATE_3D));
    auto* window = static_cast<VideoWindowEngine*>(SeekItem(chain, ITEM_VIDEO_WINDOW));
    ASSERT_TRUE(hqv && stage && window);
    // Compared with the chain without rotation, the low half 0x0201 is the same, since the HQV is
    // still the head, while the upper half goes from 0x0202 to 0x0021 for the rotation stage that
    // now follows.
    EXPECT_EQ(hqv->Connection, 0x00210201u);
    EXPECT_EQ(stage->Connection, 0x02010011u);
    EXPECT_TRUE(stage->Connection & CONNECTION_FROM_HQV);
    // The window now follows the rotation stage, so its low half is 0x0021 instead of the 0x0012
    // it has directly behind the HQV.
    EXPECT_EQ(window->Connection & 0xFFFF, 0x0021u);
}

TEST_F(OverlayChainsRK20, SplitDualGivesEachPipeItsWindowAndHqv) {
    SplitDual();
    OverlayChainInfo chains = Build({ITEM_VIDEO_HQV_COMMIT, ITEM_VIDEO_WINDOW, ITEM_HQV});
    ASSERT_EQ(chains.count, 2u);
    // Window index, HQV instance and position in the result all equal i, and only the window of
    // chain 0 carries WINDOW_ON_IGA1.
    for (DWORD i = 0; i < 2; ++i) {
        auto* window = static_cast<VideoWindowEngine*>(SeekItem(chains.chains[i], ITEM_VIDEO_WINDOW));
        auto* hqv = static_cast<HqvUnit*>(SeekItem(chains.chains[i], ITEM_HQV));
        EXPECT_EQ(window->Index, i);
        EXPECT_EQ(hqv->Instance, i);
        EXPECT_EQ((window->Flags & WINDOW_ON_IGA1) != 0, i == 0);
    }
    OverlayChainInfo active{};
    GetActiveOverlayChain(&active);
    EXPECT_EQ(active.count, 2u);
    EXPECT_EQ(FindOverlayChain(&active, 1), chains.chains[1]);
    EXPECT_EQ(FindOverlayChain(&active, 0), chains.chains[0]);
}

TEST_F(OverlayChainsRK20, HeldWindowLeavesTheOtherWindowAndItsHqv) {
    // This chain lists no ITEM_HQV, so it holds window 0 without asking for an HQV unit.
    OverlayChainInfo first = Build({ITEM_VIDEO_HQV_COMMIT, ITEM_VIDEO_WINDOW});
    ASSERT_EQ(first.count, 1u);
    OverlayChainInfo second = Build({ITEM_VIDEO_HQV_COMMIT, ITEM_VIDEO_WINDOW, ITEM_HQV});
    ASSERT_EQ(second.count, 1u);
    EXPECT_EQ(static_cast<VideoWindowEngine*>(SeekItem(second.chains[0], ITEM_VIDEO_WINDOW))->Index, 1u);
    // The HQV goes with the window's index rather than being the first one free: no chain here
    // asked for instance 0, yet window 1 gets instance 1.
    EXPECT_EQ(static_cast<HqvUnit*>(SeekItem(second.chains[0], ITEM_HQV))->Instance, 1u);

    // Both records held: no third chain.
    OverlayChainInfo third = Build({ITEM_VIDEO_HQV_COMMIT, ITEM_VIDEO_WINDOW});
    EXPECT_EQ(third.count, 0u);
}

// The request that gives two chains on the other chip gives one here. A chain that cannot be
// completed lowers the count and does not undo the first.
TEST_F(OverlayChainsRK10, SplitDualBuildsOneChainOnTheOneWindow) {
    SplitDual();
    OverlayChainInfo chains = Build({ITEM_VIDEO_HQV_COMMIT, ITEM_VIDEO_WINDOW, ITEM_HQV});
    ASSERT_EQ(chains.count, 1u);
    // The failed second chain gave back what it had taken.
    EXPECT_EQ(HqvUnitPool()[1].InUse, 0u);
    // With the flags at 0 the record counts as free again, for TearDown as well as for a later
    // build.
    EXPECT_EQ(OverlayChains[1].Flags, 0u);
    EXPECT_EQ(OverlayChains[1].Head, nullptr);
}

TEST_F(OverlayChainsRK20, ReleaseGivesBackEveryEngineAndClearsTheRecord) {
    OverlayChainInfo chains =
        Build({ITEM_VIDEO_COMMIT, ITEM_VIDEO_WINDOW, ITEM_ROTATE_3D, ITEM_HQV_COMMIT, ITEM_HQV});
    ASSERT_EQ(chains.count, 1u);
    OverlayChain* chain = chains.chains[0];
    // Fetched before the release, because the cleared Head leaves nothing to search afterwards.
    // The state is read again after the release, so it must outlive its chain.
    auto* stage = static_cast<RotationStageState*>(SeekItem(chain, ITEM_ROTATE_3D));
    // Nonzero marks, so that the zeros expected below can only come from the release.
    chain->OwnerProcess = 42;
    chain->VisibilityMark = CHAIN_SHOWN;
    ReleaseOverlayChain(chain);
    EXPECT_EQ(chain->Flags, 0u);
    EXPECT_EQ(chain->Head, nullptr);
    EXPECT_EQ(chain->OwnerProcess, 0u);
    EXPECT_EQ(chain->VisibilityMark, 0u);
    EXPECT_EQ(stage->InUse, 0u);
    EXPECT_EQ(VideoWindowPool()[0].InUse, 0u);
    EXPECT_EQ(HqvUnitPool()[0].InUse, 0u);
    OverlayChainInfo active{};
    GetActiveOverlayChain(&active);
    EXPECT_EQ(active.count, 0u);
    // Everything can be had again.
    EXPECT_EQ(Build({ITEM_VIDEO_COMMIT, ITEM_VIDEO_WINDOW, ITEM_ROTATE_3D, ITEM_HQV_COMMIT, ITEM_HQV}).count, 1u);
}

TEST_F(OverlayChainsRK20, CapturePathIsFoundByItsPortAndTellsTheDecoderVariant) {
    OverlayChainInfo chains = Build({ITEM_VIDEO_HQV_COMMIT, ITEM_VIDEO_WINDOW, ITEM_HQV});
    ASSERT_EQ(chains.count, 1u);
    // This name selects port 0, where 'TV01' selects port 1, so the lookup for port 0 finds the
    // chain and the one for port 1 finds none.
    DWORD hint = MakeFourCC('T', 'V', '0', '2');
    OverlayChainItem* port = CreateOverlayChainItem(ITEM_VIDEO_PORT, &hint);
    ASSERT_NE(port, nullptr);
    InsertOverlayChain(chains.chains[0], port);

    OverlayChainInfo found{};
    FindCaptureOverlayChain(&found, 0);
    ASSERT_EQ(found.count, 1u);
    EXPECT_EQ(found.chains[0], chains.chains[0]);
    OverlayChainInfo none{};
    FindCaptureOverlayChain(&none, 1);
    EXPECT_EQ(none.count, 0u);

    // Two stages behind the port is the window.
    EXPECT_EQ(QueryCaptureDecoderFlag(0), 0u);
    // The flag is set by hand on the window; the query for port 0 then answers 0x2, while port 1,
    // which has no chain, still answers 0.
    static_cast<VideoWindowEngine*>(SeekItem(chains.chains[0], ITEM_VIDEO_WINDOW))->Flags |= WINDOW_PORT_INPUT;
    EXPECT_EQ(QueryCaptureDecoderFlag(0), 0x2u);
    EXPECT_EQ(QueryCaptureDecoderFlag(1), 0u);

    // Applying the chain runs the port's update.
    auto* unit = static_cast<VideoPortUnit*>(SeekItem(chains.chains[0], ITEM_VIDEO_PORT));
    EXPECT_EQ(unit->UpdateCalls, 0u);
    EXPECT_NE(UpdateOverlayChain(chains.chains[0]), 0u);
    EXPECT_EQ(unit->UpdateCalls, 1u);
}

TEST_F(OverlayChainsRK20, VideoPortUpdateFlagsBecomeThePortState) {
    DWORD hint = MakeFourCC('T', 'V', '0', '2');
    OverlayChainItem* port = CreateOverlayChainItem(ITEM_VIDEO_PORT, &hint);
    ASSERT_NE(port, nullptr);
    auto* unit = static_cast<VideoPortUnit*>(port->Engine);
    // The whole DWORD is compared: 0x10001 has 1 in its low word but still gives the idle state,
    // as do 0 and 4.
    const std::pair<DWORD, DWORD> cases[] = {{1, VIDEO_PORT_START}, {2, VIDEO_PORT_STOP}, {3, VIDEO_PORT_UPDATE},
                                             {4, VIDEO_PORT_IDLE},  {0, VIDEO_PORT_IDLE}, {0x10001, VIDEO_PORT_IDLE}};
    for (const auto& [flags, state] : cases) {
        // A value that is none of the expected states, so a conversion that stores nothing fails
        // the check.
        unit->State = 0xDEAD;
        DDHAL_UPDATEVPORTDATA update{};
        update.dwFlags = flags;
        ConvertOverlayItemFlags(port, &update, CONVERT_VIDEO_PORT);
        EXPECT_EQ(unit->State, state) << flags;
    }
    // The port was never inserted into a chain record, so TearDown would not find it. A temporary
    // record with the port as its head lets the normal release return the unit to its pool.
    OverlayChain holder{};
    holder.Head = port;
    ReleaseOverlayChain(&holder);
    EXPECT_EQ(VideoPortUnitPool()[0].InUse, 0u);
}

TEST_F(OverlayChainsRK20, UnknownPortNameMakesNoItem) {
    DWORD hint = MakeFourCC('T', 'V', '0', '3');
    EXPECT_EQ(CreateOverlayChainItem(ITEM_VIDEO_PORT, &hint), nullptr);
    // The hint pointer is valid in both calls, so the null result comes from the unknown name in
    // the first and from the type in the second.
    DWORD any = 0;
    EXPECT_EQ(CreateOverlayChainItem(OVERLAY_ITEM_TYPES, &any), nullptr);
}

}  // namespace
