// The model a codec's ids choose, and what that model offers before the
// board's wiring is looked at.
#include <gtest/gtest.h>

#include "audio/codec/tests/codec_rig.h"

namespace {

// The rows below fill this by position, so a field added or moved here changes what each
// initialiser means.
struct Offer {
    DWORD analogOut, analogIn, spdifOut, spdifIn, maxChannels, rateMask, outFormats, inFormats;
};
constexpr Offer kMaker88 = {2, 2, 1, 1, 8, 3, 0x888, 0xFFF};

TEST(HdaCodecModel, VendorAndDeviceIdsChooseTheModelAndItsOffer) {
    struct Case {
        // Given apart from the expected model because the ids alone do not always settle it:
        // 0x1106E722 stands in two rows, and the layout of fixture 1 or 6 decides between models 1
        // and 6.
        unsigned fixture;  // the node layout the codec carries
        DWORD vendorDevice;
        DWORD revision;  // parameter 0x02
        DWORD model;
        Offer offer;
    };
    // The revision column holds the whole parameter, of which bits 23:8 count: 0x00100400 gives
    // 0x1004 and 0x00100500 gives 0x1005, the step at which model 0 gains its S/PDIF input.
    const Case cases[] = {
        {0, 0x11061708, 0x00100400, 0, {2, 2, 1, 0, 8, 1, 0x888, 0xFFF}},  // revision 0x1004: no S/PDIF input
        {0, 0x1106170B, 0x00100500, 0, {2, 2, 1, 1, 8, 1, 0x888, 0xFFF}},  // 0x1005: one
        {1, 0x1106E722, 0x00100000, 1, kMaker88},                          // a mixer of five inputs at 0x16
        {6, 0x1106E722, 0x00100000, 6, {2, 2, 1, 0, 8, 3, 0x888, 0xFFF}},  // of seven
        {2, 0x1106E727, 0x00100000, 2, {1, 2, 1, 1, 4, 3, 0x888, 0xFFF}},
        {3, 0x1106E713, 0x00100000, 3, kMaker88},
        {4, 0x1106E714, 0x00100000, 4, {1, 2, 1, 1, 6, 3, 0x888, 0xFFF}},
        {5, 0x11060398, 0x00100000, 5, {2, 2, 2, 0, 2, 3, 0x888, 0xFFF}},  // the 0x398 test comes first
        {7, 0x11060397, 0x00100000, 7, {2, 2, 2, 0, 8, 3, 0x888, 0xFFF}},
        {7, 0x11064440, 0x00100000, 7, {2, 2, 2, 0, 8, 3, 0x888, 0xFFF}},
        {8, 0x11060448, 0x00100000, 8, {2, 2, 1, 0, 2, 3, 0x888, 0xFFF}},
        {9, 0x11060428, 0x00100000, 9, {2, 2, 2, 1, 8, 3, 0x888, 0xFFF}},
        {9, 0x11061441, 0x00100000, 9, {2, 2, 2, 1, 8, 3, 0x888, 0xFFF}},
        {10, 0x11060446, 0x00100000, 10, {2, 2, 1, 0, 2, 3, 0x888, 0xFFF}},
        {10, 0x11062438, 0x00100000, 10, {2, 2, 1, 0, 2, 3, 0x888, 0xFFF}},
        {11, 0x11064762, 0x00100000, 11, {2, 2, 2, 1, 8, 3, 0x888, 0xFFF}},
        {12, 0x10EC0880, 0x00100000, 12, {1, 1, 0, 0, 2, 1, 0x800, 0x800}},
        {13, 0x10EC0260, 0x00100000, 13, {1, 1, 0, 0, 2, 1, 0x800, 0x800}},
    };
    for (const Case& c : cases) {
        // The stream stays in hex until told otherwise, so it is set back to decimal for the
        // fixture number; fixture 10 would otherwise show as "a".
        SCOPED_TRACE(testing::Message() << "device " << std::hex << c.vendorDevice << " fixture " << std::dec
                                        << c.fixture);
        CodecRig rig;
        rig.Plug(0, sim::hda::ModelFixture(c.fixture, {c.vendorDevice, c.revision}));
        ASSERT_EQ(rig.Start(), 0u);
        const CHDCodec& codec = rig.Codec();
        EXPECT_EQ(codec.CodecModelIndex(), c.model);
        EXPECT_EQ(codec.AnalogOutputCount(), c.offer.analogOut);
        EXPECT_EQ(codec.AnalogInputCount(), c.offer.analogIn);
        EXPECT_EQ(codec.SpdifOutputCount(), c.offer.spdifOut);
        EXPECT_EQ(codec.SpdifInputCount(), c.offer.spdifIn);
        EXPECT_EQ(codec.MaxOutputChannels(), c.offer.maxChannels);
        EXPECT_EQ(codec.HardwareRateMask(), c.offer.rateMask);
        EXPECT_EQ(codec.WaveOutFormats(), c.offer.outFormats);
        EXPECT_EQ(codec.WaveInFormats(), c.offer.inFormats);
        // Nothing may have been dropped for its wiring, or the S/PDIF input count above would no
        // longer be the model's own offer.
        EXPECT_EQ(codec.DroppedSpdifInputCount(), 0u);
        // Models 12 and 13 are the two rows with vendor 0x10EC; the rows below 12 all carry vendor
        // 0x1106.
        EXPECT_EQ(codec.IsTamberCodec(), c.model < 12);
    }
}

TEST(HdaCodecModel, AnUnsupportedMakerDeviceIsNoCodecAtAll) {
    CodecRig rig;
    // 0x8397 is the supported 0x0397 with bit 15 set. The nodes are those of a working model 7, so
    // only the ids can make the start fail.
    rig.Plug(0, sim::hda::ModelFixture(7, {0x11068397, 0x00100000}));
    EXPECT_EQ(rig.Start(), 1u);
    EXPECT_EQ(rig.Codec().CodecModelIndex(), kNoCodecModel);
}

// The predicates other parts of the driver branch on: the newer family, and
// the model-8 test that looks at the model rather than the device.
TEST(HdaCodecModel, FamilyPredicatesFollowTheModel) {
    struct Case {
        unsigned model;
        bool newer, au11, au30, au31, au12;
    };
    // Models 7, 8, 9 and 11 each answer to one AU predicate of their own, while model 10 is of the
    // newer family and answers to none. Models 6 and 12 mark the family's two edges.
    const Case cases[] = {
        {0, false, false, false, false, false}, {6, false, false, false, false, false},
        {7, true, true, false, false, false},   {8, true, false, true, false, false},
        {9, true, false, false, true, false},   {10, true, false, false, false, false},
        {11, true, false, false, false, true},  {12, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        CodecRig rig;
        // No identity is passed, so the test relies on the fixture's default ids choosing the
        // model of the same number.
        rig.Plug(0, sim::hda::ModelFixture(c.model));
        ASSERT_EQ(rig.Start(), 0u);
        const CHDCodec& codec = rig.Codec();
        EXPECT_EQ(codec.IsNewerFamily(), c.newer);
        EXPECT_EQ(codec.IsAU11(), c.au11);
        EXPECT_EQ(codec.IsAU30(), c.au30);
        EXPECT_EQ(codec.IsAU31(), c.au31);
        EXPECT_EQ(codec.IsAU12(), c.au12);
    }
}

}  // namespace
