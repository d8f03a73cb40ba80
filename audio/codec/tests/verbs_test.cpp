// Verbs as the codec layer builds them: the address, node and payload
// checks, and reading short-form connection lists.
#include <gtest/gtest.h>

#include "audio/codec/tests/codec_rig.h"
#include "platform/ddk.h"

namespace {

using sim::hda::MakeNode;
using sim::hda::NodeKind;
using Verbs = std::vector<std::pair<WORD, WORD>>;

constexpr BYTE kDac = 0x40;
constexpr BYTE kSelector = 0x41;

class HdaCodecVerbs : public ::testing::Test {
protected:
    void SetUp() override {
        // The selector's eight inputs have indexes 0 to 7 and fill two answers of four entries, so
        // a test can ask for an entry beyond the first answer.
        rig_.Plug(0, sim::hda::ModelFixture(7, sim::hda::ModelIdentity(7),
                                            {MakeNode(kDac, NodeKind::Dac),
                                             MakeNode(kSelector, NodeKind::Selector,
                                                      {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17})}));
        ASSERT_EQ(rig_.Start(), 0u);
        rig_.Bus().ClearLog();
    }
    CodecRig rig_;
};

TEST_F(HdaCodecVerbs, APayloadTooWideForItsVerbIsNotSent) {
    CHDCodec& codec = rig_.Codec();
    // The verb comes shifted to leave room for its payload: 0x70100 is verb 0x701 with 8 payload
    // bits, which 0x100 overflows, and 0x30000 is verb 0x3 with 16, which 0x10000 overflows.
    EXPECT_EQ(codec.SetVerb(0, kSelector, 0x70100, 0x100), 0u);
    EXPECT_TRUE(rig_.Bus().Log().empty());
    codec.SetVerb(0, kDac, 0x30000, 0x7003);
    EXPECT_EQ(rig_.VerbsTo(kDac), (Verbs{{0x3, 0x7003}}));
    EXPECT_EQ(codec.SetVerb(0, kDac, 0x30000, 0x10000), 0u);
    // The one entry is the accepted 0x7003 from before.
    EXPECT_EQ(rig_.Bus().Log().size(), 1u);
}

TEST_F(HdaCodecVerbs, AnAddressOrNodeOutOfRangeIsAnsweredZeroWithoutAnExchange) {
    CHDCodec& codec = rig_.Codec();
    // Shows that this verb has a non-zero answer, so the zeros below come from the range check.
    EXPECT_NE(codec.GetVerb(0, 0, 0xF0000), 0u);  // in range: the codec's ids
    rig_.Bus().ClearLog();
    EXPECT_EQ(codec.GetVerb(15, 0, 0xF0000), 0u);
    EXPECT_EQ(codec.GetVerb(0, 128, 0xF0000), 0u);
    EXPECT_TRUE(rig_.Bus().Log().empty());
}

TEST_F(HdaCodecVerbs, ConnectionListEntriesComeFourToAnAnswer) {
    CHDWidget* selector = rig_.Widget(kSelector);
    ASSERT_NE(selector, nullptr);
    rig_.Bus().ClearLog();
    DWORD entry = 0;
    EXPECT_EQ(selector->GetConnectionListEntry(5, &entry), 0u);
    EXPECT_EQ(entry, 0x15u);
    // Index 5 is rounded down to 4 for the request; the answer holds entries 4 to 7, and the
    // second of them is 0x15.
    EXPECT_EQ(rig_.VerbsTo(kSelector), (Verbs{{0xF02, 4}}));
    EXPECT_EQ(selector->GetConnectionListEntry(0, &entry), 0u);
    EXPECT_EQ(entry, 0x10u);
    EXPECT_EQ(selector->GetConnectionListEntry(8, &entry), 1u);  // past the end
    EXPECT_EQ(rig_.Widget(kDac)->GetConnectionListEntry(0, &entry), 1u);  // no list
}

}  // namespace
