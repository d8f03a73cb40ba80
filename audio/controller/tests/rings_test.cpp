// The command and response rings: where they lie, how large they are, what
// Init enables, and how the command ring is started.
#include <gtest/gtest.h>

#include "audio/controller/tests/controller_rig.h"

namespace {

using namespace hda;
using sim::hda::ControllerConfig;

// Gives the position of the first write to the offset, or the log's size if there was none, which
// is past every real position.
size_t IndexOfWrite(sim::hda::HdaController& hda, DWORD offset) {
    const auto& log = hda.Registers().Log();
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].write && log[i].offset == offset) return i;
    return log.size();
}

// Checks the layout after Init through the base registers, and that Init leaves the response ring
// running while the command ring waits for the first verb.
TEST(HdaRings, BothRingsLieInOneCommonBufferTheResponsesAtItsSecondKilobyte) {
    ControllerRig rig;
    auto& hda = rig.Add({});
    ASSERT_EQ(rig.Init(), 0u);

    EXPECT_LT(IndexOfWrite(hda, CORBUBASE::kOffset), IndexOfWrite(hda, CORBLBASE::kOffset));
    const DWORD corb = hda.Registers().Peek(CORBLBASE::kOffset);
    EXPECT_EQ(hda.Registers().Peek(CORBUBASE::kOffset), 0u);
    EXPECT_EQ(hda.Registers().Peek(RIRBUBASE::kOffset), 0u);
    // A full command ring is 256 entries of 4 bytes, which is the 1024 bytes skipped here. A full
    // response ring is 256 entries of 8 bytes, so both end at 3072, within the 4096 checked below.
    EXPECT_EQ(hda.Registers().Peek(RIRBLBASE::kOffset), corb + 1024);
    EXPECT_TRUE(rig.Board().Memory().IsAllocated(corb, 4096));
    EXPECT_EQ(platform::LiveCommonBuffers(), 1u);

    // Controller status interrupts and the response ring's overrun and
    // memory-error reports are enabled; only the response DMA runs.
    EXPECT_TRUE(INTCTL::CIE::Get(hda.Registers().Peek(INTCTL::kOffset)));
    // Equality also shows that no other bit is set, so the response ring raises no interrupt for
    // ordinary responses.
    EXPECT_EQ(hda.Read(RIRBCTL::kOffset, 1), DWORD{RIRBCTL::RIRBOIC::kMask | RIRBCTL::RIRBDMAEN::kMask});
    EXPECT_EQ(hda.Read(CORBCTL::kOffset, 1), DWORD{CORBCTL::CMEIE::kMask});
    EXPECT_FALSE(hda.CorbRunning());
    EXPECT_TRUE(hda.RirbRunning());
    EXPECT_TRUE(hda.Flags().empty()) << hda.Flags().front();
}

TEST(HdaRings, TheLargestOfferedSizeIsChosenAndNoneOfferedFailsInit) {
    struct Case {
        std::vector<unsigned> corb, rirb;
        unsigned corbEntries, rirbEntries;  // 0: Init fails
    };
    // The fourth row gives the rings different sizes, which shows that each is chosen from its own
    // list. In the last row a 256-entry command ring is on offer, but the empty response list is
    // enough to fail Init, so both expected counts are 0.
    const Case cases[] = {
        {{2}, {2}, 2, 2},
        {{16}, {16}, 16, 16},
        {{2, 16, 256}, {2, 16, 256}, 256, 256},
        {{2, 16}, {256}, 16, 256},
        {{}, {2, 16, 256}, 0, 0},
        {{256}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.corb.size() << " CORB sizes, " << c.rirb.size() << " RIRB sizes");
        ControllerRig rig;
        ControllerConfig config;
        config.corbSizes = c.corb;
        config.rirbSizes = c.rirb;
        auto& hda = rig.Add(config);
        const DWORD result = rig.Init();
        if (c.corbEntries == 0) {
            EXPECT_NE(result, 0u);
            continue;
        }
        ASSERT_EQ(result, 0u);
        EXPECT_EQ(hda.CorbEntries(), c.corbEntries);
        EXPECT_EQ(hda.RirbEntries(), c.rirbEntries);
        VerbRecord verb{GetParameterVerb(0, 0, 0x00), 0};
        EXPECT_EQ(rig.Controller().SendVerb(&verb), 0u);
        // This is the identity AnsweringCodec gives its root node. Getting it back proves that a
        // verb and its response pass through rings of the chosen sizes.
        EXPECT_EQ(verb.response, 0x11060397u);
    }
}

TEST(HdaRings, OnATwoEntryRingTheWritePointerAlternates) {
    ControllerRig rig;
    auto& hda = rig.Add({.corbSizes = {2}, .rirbSizes = {2}});
    ASSERT_EQ(rig.Init(), 0u);
    ASSERT_EQ(hda.CorbEntries(), 2u);
    // Each parameter has its own answer, 0xA0010110 for 0x10 and 0xA0010121 for 0x11, so a
    // response left in the ring from an earlier verb would be noticed.
    for (BYTE parameter = 0x10; parameter < 0x15; ++parameter) {
        VerbRecord verb{GetParameterVerb(0, 1, parameter), 0};
        ASSERT_EQ(rig.Controller().SendVerb(&verb), 0u);
        EXPECT_EQ(verb.response, AnsweringCodecParameter(1, parameter));
    }
    // The pointer is advanced before each verb and wraps at the ring size. From 0 it goes to 1,
    // then (1 + 1) % 2 = 0, and so on for the five verbs.
    EXPECT_EQ(rig.WritesAt(CORBWP::kOffset), (std::vector<DWORD>{1, 0, 1, 0, 1}));
}

TEST(HdaRings, TheFirstVerbStartsTheCommandRingAndEveryExchangeWritesCorbctl) {
    ControllerRig rig;
    auto& hda = rig.Add({});
    ASSERT_EQ(rig.Init(), 0u);
    // Init writes CORBCTL as well, so the count is taken here and each exchange must add exactly
    // one write to it.
    const size_t before = rig.WritesAt(CORBCTL::kOffset).size();
    for (unsigned i = 0; i < 3; ++i) {
        VerbRecord verb{GetParameterVerb(0, 0, 0x02), 0};
        ASSERT_EQ(rig.Controller().SendVerb(&verb), 0u);
        EXPECT_TRUE(hda.CorbRunning());
        const std::vector<DWORD> corbctl = rig.WritesAt(CORBCTL::kOffset);
        ASSERT_EQ(corbctl.size(), before + i + 1);
        // The memory error enable has to be part of every such write, because a write of the run
        // bit alone would switch that report off.
        EXPECT_EQ(corbctl.back(), DWORD{CORBCTL::CMEIE::kMask | CORBCTL::CORBRUN::kMask});
    }
}

}  // namespace
