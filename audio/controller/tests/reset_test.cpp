// Taking the controller through reset: a controller left running is stopped
// first, the codec addresses that answered become the codec mask, and every
// wait gives up after its bound on the virtual microsecond clock.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "audio/controller/tests/controller_rig.h"

namespace {

using namespace hda;
using sim::hda::ControllerConfig;
using sim::hda::kNever;

// Starts Init on a controller that is still running, with codecs at addresses 0 and 2, and checks
// both the order of the register writes and the state left behind.
TEST(HdaReset, ALeftRunningControllerIsStoppedHighestStreamFirstThenResetAndItsCodecsCounted) {
    ControllerRig rig;
    // Two input, two output and one bidirectional stream make five descriptors, numbered 0 to 4.
    // The rig's own codec is left out because this test plugs two itself.
    auto& hda = rig.Add({.inputStreams = 2, .outputStreams = 2, .bidirectionalStreams = 1, .leftRunning = true},
                        false);
    hda.Codecs().Plug(0, AnsweringCodec());
    hda.Codecs().Plug(2, sim::hda::IdentityCodec(0x10EC0880, 0x00100000));
    ASSERT_EQ(rig.Init(), 0u);

    // The writes of the registers that stop and reset, up to STATESTS.
    std::set<DWORD> watched = {CORBCTL::kOffset, RIRBCTL::kOffset, GCTL::kOffset, STATESTS::kOffset};
    for (unsigned n = 0; n < 5; ++n) watched.insert(StreamDescriptors::At<SDnCTL>(n));
    // Collects the watched writes up to and including the first one to STATESTS. Init writes some
    // of the same registers again when it sets up the rings, and those later writes must not enter
    // the comparison.
    std::vector<sim::hda::RegisterAccess> seen;
    for (const auto& access : hda.Registers().Writes()) {
        if (!watched.count(access.offset)) continue;
        seen.push_back(access);
        if (access.offset == STATESTS::kOffset) break;
    }
    const DWORD expectedOffsets[] = {
        StreamDescriptors::At<SDnCTL>(4), StreamDescriptors::At<SDnCTL>(3), StreamDescriptors::At<SDnCTL>(2),
        StreamDescriptors::At<SDnCTL>(1), StreamDescriptors::At<SDnCTL>(0), CORBCTL::kOffset,
        RIRBCTL::kOffset,                 GCTL::kOffset,                    GCTL::kOffset,
        STATESTS::kOffset,
    };
    ASSERT_EQ(seen.size(), std::size(expectedOffsets));
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].offset, expectedOffsets[i]);
    }
    // The first seven writes are the five stream controls and the two ring controls. Bit 1 is the
    // run bit in all three kinds of register, so one mask serves them all.
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(seen[i].value & 0x02, 0u) << "run bit still set in write " << i;
    EXPECT_EQ(seen[7].value & 1, 0u);  // CRST 0
    EXPECT_EQ(seen[8].value & 1, 1u);  // then 1
    // STATESTS bits are cleared by writing 1, so 0x7FFF clears all 15 codec presence bits at once.
    EXPECT_EQ(seen[9].value, 0x7FFFu);

    // Bit n stands for the codec at address n: 1 << 0 | 1 << 2 = 0x0005.
    EXPECT_EQ(rig.Controller().CodecMask(), 0x0005);
    for (unsigned n = 0; n < 5; ++n) EXPECT_FALSE(hda.StreamRunning(n)) << n;
    EXPECT_TRUE(hda.Flags().empty()) << hda.Flags().front();
}

// The time between the first read of a polled register after the write that
// started the wait and its last read.
uint64_t PollSpan(sim::hda::HdaController& hda, DWORD trigger, DWORD polled) {
    const auto& log = hda.Registers().Log();
    // Ends up at the last write of the trigger. Earlier ones belong to waits that succeeded, such
    // as the CORBCTL writes of a good Init before the verb that fails.
    size_t start = 0;
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].write && log[i].offset == trigger) start = i;
    std::optional<uint64_t> first, last;
    for (size_t i = start; i < log.size(); ++i)
        if (!log[i].write && log[i].offset == polled) {
            if (!first) first = log[i].microseconds;
            last = log[i].microseconds;
        }
    // Returns 0 if the register was never polled. The cases below all expect a larger span, so a
    // missing wait cannot pass for a correct one.
    return first ? *last - *first : 0;
}

// Makes one hardware step at a time never finish and measures how long the driver kept polling for
// it. Steps belonging to Init must make Init fail, and steps belonging to a verb must make
// SendVerb fail after a good Init.
TEST(HdaReset, EveryWaitGivesUpAfterItsBoundOnTheVirtualClock) {
    struct Case {
        const char* what;
        std::function<void(ControllerConfig&)> configure;
        std::function<void(sim::hda::HdaController&)> fault;  // after a good Init: a verb exchange fails
        DWORD trigger;
        DWORD polled;
        uint64_t span;
    };
    // The span is in microseconds from the first poll to the last. If polls ran from 5000 to 5200,
    // it would be 200. The trigger is the write after which the wait begins, and it may be the
    // polled register itself, as with GCTL.
    const Case cases[] = {
        {"entering reset", [](ControllerConfig& c) { c.leftRunning = true, c.enterResetUs = kNever; }, nullptr,
         GCTL::kOffset, GCTL::kOffset, 1000},
        {"leaving reset", [](ControllerConfig& c) { c.leaveResetUs = kNever; }, nullptr, GCTL::kOffset,
         GCTL::kOffset, 1000},
        {"codec presence", [](ControllerConfig& c) { c.codecWakeUs = kNever; }, nullptr, GCTL::kOffset,
         STATESTS::kOffset, 1000},
        {"a run bit", [](ControllerConfig& c) { c.runUs = kNever; }, nullptr, RIRBCTL::kOffset, RIRBCTL::kOffset,
         40},
        {"a command fetch", nullptr, [](sim::hda::HdaController& h) { h.StallCorb(true); }, CORBCTL::kOffset,
         CORBRP::kOffset, 200},
        {"a response", nullptr,
         [](sim::hda::HdaController& h) {
             h.AddResponseFault({sim::hda::ResponseFault::Kind::Drop});
         },
         CORBCTL::kOffset, RIRBWP::kOffset, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControllerRig rig;
        ControllerConfig config;
        if (c.configure) c.configure(config);
        auto& hda = rig.Add(config);
        if (!c.fault) {
            EXPECT_NE(rig.Init(), 0u);
        } else {
            ASSERT_EQ(rig.Init(), 0u);
            // The fault is set only after Init has succeeded, so the wait that runs out is the one
            // inside the SendVerb below.
            c.fault(hda);
            VerbRecord verb{GetParameterVerb(0, 0, 0x00), 0};
            EXPECT_EQ(rig.Controller().SendVerb(&verb), 1u);
        }
        // The comparison can be exact because the time stamps come from the simulated clock, not
        // from the speed of the machine running the test.
        EXPECT_EQ(PollSpan(hda, c.trigger, c.polled), c.span);
    }
}

}  // namespace
