// The verb exchange: one command in flight under the verb lock, its answer
// the response written after it; time-outs, late answers and a stalled
// command ring.
#include <gtest/gtest.h>

#include <thread>

#include "audio/controller/tests/controller_rig.h"

namespace {

using namespace hda;
using sim::hda::ResponseFault;

TEST(HdaVerbExchange, VerbsFromSeveralThreadsReachTheCodecOnceEachInOrderWithTheirOwnAnswers) {
    ControllerRig rig;
    auto& hda = rig.Add({.corbSizes = {16}, .rirbSizes = {16}});
    ASSERT_EQ(rig.Init(), 0u);
    hda.Codecs().ClearLog();

    // Each thread asks one node; 3 x 120 verbs wrap the 16-entry rings
    // more than twenty times.
    constexpr unsigned kPerThread = 120;
    std::vector<std::thread> threads;
    std::vector<unsigned> wrong(3, 0), failed(3, 0);
    for (BYTE nid = 0; nid < 3; ++nid)
        threads.emplace_back([&, nid] {
            for (unsigned i = 0; i < kPerThread; ++i) {
                const BYTE parameter = static_cast<BYTE>(0x10 + i);
                VerbRecord verb{GetParameterVerb(0, nid, parameter), 0};
                if (rig.Controller().SendVerb(&verb) != 0)
                    ++failed[nid];
                else if (verb.response != AnsweringCodecParameter(nid, parameter))
                    ++wrong[nid];
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failed, (std::vector<unsigned>{0, 0, 0}));
    EXPECT_EQ(wrong, (std::vector<unsigned>{0, 0, 0}));

    const auto& log = hda.Codecs().Log();
    ASSERT_EQ(log.size(), 3 * kPerThread);
    std::vector<unsigned> next(3, 0);
    for (const auto& entry : log) {
        ASSERT_LT(entry.nid, 3);
        EXPECT_EQ(entry.verb, 0xF00);
        EXPECT_EQ(entry.payload, 0x10 + next[entry.nid]) << "node " << int{entry.nid};
        ++next[entry.nid];
    }
    EXPECT_TRUE(hda.Flags().empty()) << hda.Flags().front();
}

TEST(HdaVerbExchange, AnUnansweredVerbFailsAndLeavesTheResponseRingForTheNext) {
    ControllerRig rig;
    auto& hda = rig.Add({});
    ASSERT_EQ(rig.Init(), 0u);
    hda.AddResponseFault(ResponseFault::ForNode(ResponseFault::Kind::Drop, 0, 2));
    const BYTE rirbBefore = hda.RirbWritePointer();

    VerbRecord lost{GetParameterVerb(0, 2, 0x20), 0x5A5A5A5A};
    EXPECT_EQ(rig.Controller().SendVerb(&lost), 1u);
    EXPECT_EQ(lost.response, 0x5A5A5A5Au);
    EXPECT_EQ(hda.RirbWritePointer(), rirbBefore);

    for (BYTE parameter = 0x10; parameter < 0x13; ++parameter) {
        VerbRecord verb{GetParameterVerb(0, 1, parameter), 0};
        ASSERT_EQ(rig.Controller().SendVerb(&verb), 0u);
        EXPECT_EQ(verb.response, AnsweringCodecParameter(1, parameter));
    }
}

TEST(HdaVerbExchange, AnAnswerArrivingAfterItsExchangeGaveUpIsNotTakenForTheNextVerbs) {
    ControllerRig rig;
    auto& hda = rig.Add({});
    ASSERT_EQ(rig.Init(), 0u);
    hda.AddResponseFault(ResponseFault::ForNode(ResponseFault::Kind::Held, 0, 2));
    VerbRecord late{GetParameterVerb(0, 2, 0x20), 0};
    ASSERT_EQ(rig.Controller().SendVerb(&late), 1u);

    // The codec's late answer lands before the next verb is sent; the next
    // codec answers a little after its command is fetched.
    hda.ClearResponseFaults();
    hda.ReleaseHeldResponses();
    hda.AddResponseFault(ResponseFault::ForNode(ResponseFault::Kind::Late, 0, 1, 5));
    VerbRecord next{GetParameterVerb(0, 1, 0x30), 0};
    ASSERT_EQ(rig.Controller().SendVerb(&next), 0u);
    EXPECT_EQ(next.response, AnsweringCodecParameter(1, 0x30));
    EXPECT_NE(next.response, AnsweringCodecParameter(2, 0x20));
}

TEST(HdaVerbExchange, AStalledCommandRingFailsEveryExchangeUntilItMoves) {
    ControllerRig rig;
    auto& hda = rig.Add({});
    ASSERT_EQ(rig.Init(), 0u);
    hda.Codecs().ClearLog();
    hda.StallCorb(true);

    VerbRecord first{GetParameterVerb(0, 1, 0x10), 0};
    EXPECT_EQ(rig.Controller().SendVerb(&first), 1u);
    const size_t corbwpWrites = rig.WritesAt(CORBWP::kOffset).size();
    // The unfetched command blocks the next one before it is written.
    VerbRecord second{GetParameterVerb(0, 1, 0x11), 0};
    EXPECT_EQ(rig.Controller().SendVerb(&second), 1u);
    EXPECT_EQ(rig.WritesAt(CORBWP::kOffset).size(), corbwpWrites);
    EXPECT_TRUE(hda.Codecs().Log().empty());

    // Once the ring moves the waiting command is fetched, and the next
    // exchange gets its own answer, not that one's.
    hda.StallCorb(false);
    EXPECT_EQ(hda.Codecs().Log().size(), 1u);
    VerbRecord third{GetParameterVerb(0, 1, 0x12), 0};
    ASSERT_EQ(rig.Controller().SendVerb(&third), 0u);
    EXPECT_EQ(third.response, AnsweringCodecParameter(1, 0x12));
}

}  // namespace
