// Start-up failures and tear-down: what the codec allocated goes back, and
// a codec that changes its node count after start-up cannot send a lookup
// past the widget table.
#include <gtest/gtest.h>

#include <cstring>

#include "audio/codec/tests/codec_rig.h"
#include "platform/ddk.h"

namespace {


sim::hda::CodecModel TwoNodes() { return sim::hda::ModelFixture(7); }

// The table and one input-amplifier cache per widget that has an input amplifier.
TEST(HdaCodecLifetime, TheDestructorReturnsTheWidgetTableAndTheAmplifierCaches) {
    CodecRig rig;
    rig.Plug(0, TwoNodes());
    ASSERT_TRUE(rig.StartController());
    const size_t before = platform::LiveCommonBuffers();
    ASSERT_EQ(rig.Start(), 0u);
    size_t inputAmps = 0;
    for (const auto& node : rig.BoardCodec().Model().nodes) {
        auto caps = node.parameters.find(sim::hda::kWidgetCaps);
        if (node.nid > 1 && caps != node.parameters.end() && (caps->second >> 20 & 0xF) <= 6 && (caps->second & 2))
            ++inputAmps;
    }
    ASSERT_GT(inputAmps, 0u);
    EXPECT_EQ(platform::LiveCommonBuffers(), before + 1 + inputAmps);
    rig.DestroyCodec();
    EXPECT_EQ(platform::LiveCommonBuffers(), before);
}

TEST(HdaCodecLifetime, FailuresAtStartUpLeaveNothingBehindOnceTheCodecIsDeleted) {
    struct Case {
        const char* what;
        sim::hda::CodecModel model;
        bool failTable;
    };
    sim::hda::NodeModel power;  // a power widget without any capability bits: no parameter applies
    power.nid = 0x28;
    power.parameters[sim::hda::kWidgetCaps] = sim::hda::widget_caps::Type(sim::hda::kPowerWidget);
    sim::hda::CodecModel withPower = sim::hda::ModelFixture(7, sim::hda::ModelIdentity(7), {power});
    sim::hda::CodecModel noWidgets = TwoNodes();
    for (auto& node : noWidgets.nodes)
        if (node.nid == 1) node.parameters[sim::hda::kSubordinateNodes] = 0x00100000;

    const Case cases[] = {
        {"a widget to which no parameter applies", withPower, false},
        {"the widget table cannot be allocated", TwoNodes(), true},
        {"an audio group of no nodes", noWidgets, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CodecRig rig;
        rig.Plug(0, c.model);
        ASSERT_TRUE(rig.StartController());
        const size_t before = platform::LiveCommonBuffers();
        if (c.failTable) platform::FailNthCommonBuffer(1);
        EXPECT_EQ(rig.Start(), 1u);
        platform::FailNthCommonBuffer(0);
        rig.DestroyCodec();
        EXPECT_EQ(platform::LiveCommonBuffers(), before);
    }
}

// The table is a common buffer of one pointer per node; the memory after it
// holds whatever an earlier buffer left there.
TEST(HdaCodecLifetime, ALookupStaysInsideTheTableWhenTheCodecReportsMoreNodesLater) {
    CodecRig rig;
    rig.Plug(0, TwoNodes());
    ASSERT_TRUE(rig.StartController());
    PHYSICAL_ADDRESS physical = {};
    void* earlier = rig.Controller().AllocCommonBuffer(4096, &physical);
    ASSERT_NE(earlier, nullptr);
    std::memset(earlier, 0x5A, 4096);
    rig.Controller().FreeCommonBuffer(physical, earlier);
    ASSERT_EQ(rig.Start(), 0u);

    ASSERT_EQ(rig.BoardNode(1).parameters.at(sim::hda::kSubordinateNodes), 0x00100018u);  // nodes 0x10-0x27
    rig.BoardNode(1).parameters[sim::hda::kSubordinateNodes] = 0x001000FF;
    CHDWidget* widget = nullptr;
    EXPECT_EQ(rig.Codec().FindWidget(0x50, &widget), 1u);
    EXPECT_EQ(rig.Codec().FindWidget(0x27, &widget), 0u);
    EXPECT_EQ(widget->GetNid(), 0x27u);
    // A count of 0 finds nothing.
    rig.BoardNode(1).parameters[sim::hda::kSubordinateNodes] = 0x00100000;
    EXPECT_EQ(rig.Codec().FindWidget(0x27, &widget), 1u);
}

}  // namespace
