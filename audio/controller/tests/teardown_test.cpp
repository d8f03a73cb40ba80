// What the controller holds is given back by its destructor, whether Init
// finished or stopped at any of its steps.
#include <gtest/gtest.h>

#include <functional>

#include "audio/controller/tests/controller_rig.h"
#include "platform/ddk.h"

namespace {

using sim::hda::ControllerConfig;
using sim::hda::kNever;

TEST(HdaTeardown, TheDestructorFreesTheRingBufferAndUnmapsTheWindow) {
    ControllerRig rig;
    rig.Add({});
    ASSERT_EQ(rig.Init(), 0u);
    // Checked before the teardown too, so that the zeros below show something was released and not
    // that nothing was ever held.
    EXPECT_EQ(platform::LiveCommonBuffers(), 1u);
    EXPECT_EQ(rig.MappingsLeft(), 1u);  // the register window
    // Destroyed explicitly while the rig is still alive, so the rig can be asked what is left
    // mapped.
    rig.DestroyController();
    EXPECT_EQ(platform::LiveCommonBuffers(), 0u);
    EXPECT_EQ(rig.MappingsLeft(), 0u);
}

TEST(HdaTeardown, AFailureAtAnyInitStepLeavesNothingOnceTheControllerIsGone) {
    struct Case {
        const char* what;
        // Changes the simulated hardware before it is added; null keeps the default configuration.
        std::function<void(ControllerConfig&)> configure;
        bool plugCodec;
        // Arms a platform failure just before Init; null injects nothing.
        std::function<void()> inject;
    };
    const Case cases[] = {
        {"no accepted controller", [](ControllerConfig& c) { c.device = 0x1234; }, true, nullptr},
        {"the window does not map", [](ControllerConfig& c) { c.decodesWindow = false; }, true, nullptr},
        {"a left-running stream does not stop",
         [](ControllerConfig& c) { c.leftRunning = true, c.streamRunUs = kNever; }, true, nullptr},
        {"reset does not complete", [](ControllerConfig& c) { c.leaveResetUs = kNever; }, true, nullptr},
        {"no codec answers", nullptr, false, nullptr},
        {"the ring buffer cannot be allocated", nullptr, true, [] { platform::FailNthCommonBuffer(1); }},
        {"no ring size is offered", [](ControllerConfig& c) { c.rirbSizes = {}; }, true, nullptr},
        {"the response DMA does not start", [](ControllerConfig& c) { c.runUs = kNever; }, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControllerRig rig;
        ControllerConfig config;
        // An empty std::function tests false, and calling it would throw, so both optional hooks
        // are tested first.
        if (c.configure) c.configure(config);
        rig.Add(config, c.plugCodec);
        // Armed after the rig is set up, so that the first allocation counted is one Init makes.
        if (c.inject) c.inject();
        // Any non-zero result will do, since this test is about the clean-up; EXPECT lets the
        // teardown below run even if Init succeeds.
        EXPECT_NE(rig.Init(), 0u);
        rig.DestroyController();
        EXPECT_EQ(platform::LiveCommonBuffers(), 0u);
        // A window mapped before the failing step must be released as well, though Init never
        // finished.
        EXPECT_EQ(rig.MappingsLeft(), 0u);
    }
}

}  // namespace
