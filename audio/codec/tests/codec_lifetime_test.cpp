// Start-up failures and tear-down: what the codec allocated goes back, and
// a codec that changes its node count after start-up cannot send a lookup
// past the widget table.
#include <gtest/gtest.h>

#include <cstring>

#include "audio/codec/tests/codec_rig.h"
#include "platform/ddk.h"

namespace {

using sim::hda::MakeCodec;
using sim::hda::MakeNode;
using sim::hda::NodeKind;

sim::hda::CodecModel TwoNodes() {
    return MakeCodec("two", {0x11060397, 0x00100000},
                     {MakeNode(0x02, NodeKind::Dac), MakeNode(0x03, NodeKind::OutputPin, {0x02})});
}

TEST(HdaCodecLifetime, TheDestructorReturnsTheWidgetTable) {
    CodecRig rig;
    rig.Plug(0, TwoNodes());
    ASSERT_TRUE(rig.StartController());
    const size_t before = platform::LiveCommonBuffers();
    ASSERT_EQ(rig.Start(), 0u);
    EXPECT_EQ(platform::LiveCommonBuffers(), before + 1);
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
    power.nid = 0x04;
    power.parameters[sim::hda::kWidgetCaps] = sim::hda::widget_caps::Type(sim::hda::kPowerWidget);
    sim::hda::CodecModel withPower = TwoNodes();
    withPower.nodes.push_back(power);
    for (auto& node : withPower.nodes)
        if (node.nid == 1) node.parameters[sim::hda::kSubordinateNodes] = 0x00020003;
    sim::hda::CodecModel noWidgets = TwoNodes();
    for (auto& node : noWidgets.nodes)
        if (node.nid == 1) node.parameters[sim::hda::kSubordinateNodes] = 0x00020000;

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

    for (auto& node : rig.BoardCodec().Model().nodes)
        ASSERT_TRUE(node.nid != 1 || node.parameters.at(sim::hda::kSubordinateNodes) == 0x00020002);
    rig.BoardNode(1).parameters[sim::hda::kSubordinateNodes] = 0x000200FF;
    CHDWidget* widget = nullptr;
    EXPECT_EQ(rig.Codec().FindWidget(0x40, &widget), 1u);
    EXPECT_EQ(rig.Codec().FindWidget(0x03, &widget), 0u);
    EXPECT_EQ(widget->GetNid(), 0x03u);
    // A count of 0 finds nothing.
    rig.BoardNode(1).parameters[sim::hda::kSubordinateNodes] = 0x00020000;
    EXPECT_EQ(rig.Codec().FindWidget(0x03, &widget), 1u);
}

}  // namespace
