// Converters bound to a stream and given its format, as the board's
// converters hold them: stream tag and lowest channel (F06), format (A).
#include <gtest/gtest.h>

#include <optional>

#include "audio/codec/tests/codec_rig.h"
#include "platform/registry.h"

namespace {

using sim::hda::MakeNode;
using sim::hda::NodeKind;

// Sets streams and formats on converters and compares the result with the simulated board's node
// state, not with what the driver remembers. The first tests call the widget's setters directly,
// mostly on an added converter that accepts more than the model's own. The later ones go through
// the codec, which chooses the converters for a device or a channel layout and must leave bound
// ones alone. The S/PDIF tests also check what reaches the device key.
constexpr BYTE kWide = 0x40;  // a converter listing all twelve rates

class HdaConverterFormat : public ::testing::Test {
protected:
    // Has to come first in a test, because W and Board need a running codec. The added node sits
    // beside the model's own nodes and leaves them unchanged.
    void Start(unsigned model) {
        sim::hda::NodeModel wide = MakeNode(kWide, NodeKind::Dac);
        // Bits 11:0 list the rates and bits 20:16 the sample sizes 8, 16, 20, 24 and 32.
        wide.parameters[sim::hda::kPcmRates] = 0x001F0FFF;
        rig_.Plug(0, sim::hda::ModelFixture(model, sim::hda::ModelIdentity(model), {wide}));
        ASSERT_EQ(rig_.Start(), 0u);
    }
    DWORD Board(BYTE nid, WORD verb) { return rig_.BoardNode(nid).state[verb]; }
    CHDWidget& W(BYTE nid) { return *rig_.Widget(nid); }
    CodecRig rig_;
};

TEST_F(HdaConverterFormat, RatesBecomeABaseAMultiplierAndADivisor) {
    Start(0);
    struct Case {
        DWORD rate;
        DWORD fields;  // format bits 14:8: base, multiplier - 1, divisor - 1
    };
    // The base is 48 kHz, or 44.1 kHz with bit 14 set; bits 13:11 hold the multiplier less one and
    // bits 10:8 the divisor less one. 32000 is 48000 * 2 / 3, so 0x0800 | 0x0200 = 0x0A00. 11025
    // is 44100 / 4, so 0x4000 | 0x0300 = 0x4300.
    const Case cases[] = {
        {8000, 0x0500},  {11025, 0x4300}, {16000, 0x0200}, {22050, 0x4100},  {32000, 0x0A00}, {44100, 0x4000},
        {48000, 0x0000}, {88200, 0x4800}, {96000, 0x0800}, {176400, 0x5800}, {192000, 0x1800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        // Puts a known size in bits 7:4, so the last check shows that a rate change keeps it.
        ASSERT_EQ(W(kWide).SetFormatBits(16), 0u);
        EXPECT_EQ(W(kWide).SetFormatRate(c.rate), 0u);
        EXPECT_EQ(Board(kWide, 0xA) & 0x7F00, c.fields);
        EXPECT_EQ(Board(kWide, 0xA) & 0x00F0, 0x10u);  // the other fields stay
    }
    // The model's own DACs run at 44.1 and 48 kHz only.
    rig_.Bus().ClearLog();
    EXPECT_EQ(W(0x10).SetFormatRate(96000), 1u);
    EXPECT_EQ(W(0x10).SetFormatRate(44100), 0u);
    EXPECT_EQ(rig_.VerbsTo(0x10).size(), 2u);  // the refused rate sent nothing
}

TEST_F(HdaConverterFormat, SampleSizesChannelCountsAndLowestChannels) {
    Start(0);
    struct Bits {
        DWORD bits, result, field;
    };
    // The order matters: 12 bits is refused, and its expected field 4 is what the 32-bit case
    // before it left behind.
    for (const Bits& b : {Bits{8, 0, 0}, Bits{16, 0, 1}, Bits{20, 0, 2}, Bits{24, 0, 3}, Bits{32, 0, 4}, Bits{12, 1, 4}}) {
        SCOPED_TRACE(b.bits);
        EXPECT_EQ(W(kWide).SetFormatBits(b.bits), b.result);
        EXPECT_EQ(Board(kWide, 0xA) >> 4 & 7, b.field);
    }
    EXPECT_EQ(W(kWide).SetFormatChannels(16), 0u);
    EXPECT_EQ(Board(kWide, 0xA) & 0xF, 15u);
    // The field holds the count less one in four bits, so only 1 to 16 channels fit.
    EXPECT_EQ(W(kWide).SetFormatChannels(0), 1u);
    EXPECT_EQ(W(kWide).SetFormatChannels(17), 1u);
    struct Lowest {
        DWORD channels, lowest;
    };
    // The argument is a channel count, and the converter takes the last pair of it: 6 channels
    // give lowest channel 4. Mono stays at 0.
    for (const Lowest& l : {Lowest{1, 0}, Lowest{2, 0}, Lowest{6, 4}, Lowest{8, 6}}) {
        EXPECT_EQ(W(kWide).SetConverterChannel(l.channels), 0u);
        EXPECT_EQ(Board(kWide, 0xF06) & 0xF, l.lowest) << l.channels;
    }
    // The tag has four bits, so 16 does not fit.
    EXPECT_EQ(W(kWide).SetConverterStream(16), 1u);
    EXPECT_EQ(W(kWide).SetConverterStream(5), 0u);
    // Tag 5 is the high digit. The 6 is the lowest channel left by the 8-channel case above, which
    // a change of stream must keep.
    EXPECT_EQ(Board(kWide, 0xF06), 0x56u);
}

// Model 0: front DAC 0x10, rear 0x11, centre/LFE 0x12, side 0x13 (also the
// front headphone's DAC). Model 4: channel maximum 6.
TEST_F(HdaConverterFormat, MultichannelBindsEachPairToItsDac) {
    struct Bound {
        BYTE nid;
        DWORD lowest;  // 0xF: not bound
    };
    struct Case {
        const char* what;
        unsigned model;
        WORD channels;
        // As the cases show, extend widens stereo to the codec's full channel count, fill binds
        // DACs without channels of their own to channel 0, and frontHp keeps the headphone's DAC
        // out.
        DWORD extend, fill, frontHp;
        std::vector<BYTE> list;
        std::vector<Bound> bound;
        WORD formatChannels;
    };
    // The list runs front, centre/LFE, rear, side. With 4 channels the second pair belongs to the
    // rear, so 0x11 stands in both middle places. Filling must not move it back to channel 0.
    const Case cases[] = {
        {"8 channels", 0, 8, 0, 0, 0, {0x10, 0x12, 0x11, 0x13}, {{0x10, 0}, {0x12, 2}, {0x11, 4}, {0x13, 6}}, 8},
        {"stereo extended", 0, 2, 1, 0, 0, {0x10, 0x12, 0x11, 0x13}, {{0x10, 0}, {0x12, 2}, {0x11, 4}, {0x13, 6}}, 8},
        {"stereo filled on 6 channels", 4, 2, 0, 1, 0, {0x10, 0x12, 0x11}, {{0x10, 0}, {0x12, 0}, {0x11, 0}}, 2},
        {"4 channels", 0, 4, 0, 0, 0, {0x10, 0x11, 0x11, 0x13}, {{0x10, 0}, {0x11, 2}, {0x13, 0xF}}, 4},
        {"4 channels filled: the rear DAC keeps channels 2-3", 0, 4, 0, 1, 0, {0x10, 0x11, 0x11, 0x13},
         {{0x10, 0}, {0x11, 2}, {0x13, 0}}, 4},
        {"front headphone on its own", 0, 8, 0, 1, 1, {0x10, 0x12, 0x11}, {{0x10, 0}, {0x12, 2}, {0x11, 4}, {0x13, 0xF}},
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh codec, because the check for an unbound converter relies on a
        // stream register that nothing has written.
        CodecRig rig;
        rig.Plug(0, sim::hda::ModelFixture(c.model));
        ASSERT_EQ(rig.Start(), 0u);
        // Comes after Start, since start-up can set this state from the key.
        rig.Codec().SetFrontHPSelectState(c.frontHp);
        WAVEFORMATEX format = Pcm(48000, c.channels, 16);
        // The stream the converters join, opened and programmed as a wave
        // stream does it: a stereo extension widens it too.
        WAVEFORMATEX streamFormat = format;
        DWORD index = 0, fifo = 0;
        WORD word = 0;
        BYTE tag = 0;
        // Opening may widen the format it is given, which is why it gets a copy. The tag is known
        // only once the buffer is allocated, and the converters are bound to that tag afterwards.
        ASSERT_EQ(rig.Controller().OpenOutputStream(&streamFormat, c.extend, &index, &word), 0u);
        ASSERT_EQ(rig.Controller().AllocateStreamBuffer(index, 4096, &tag, &fifo), 0u);
        ASSERT_EQ(rig.Controller().ProgramStream(index), 0u);
        CHDWidget* list[4] = {};
        ASSERT_EQ(rig.Codec().SetMultichannelFormat(tag, &format, list, c.extend, c.fill), 0u);
        // The caller's format is updated in place to the channel count actually used, with two
        // bytes per channel in the block size.
        EXPECT_EQ(format.nChannels, c.formatChannels);
        EXPECT_EQ(format.nBlockAlign, c.formatChannels * 2);
        std::vector<BYTE> nids;
        // Models with fewer DACs leave null entries, which are dropped before comparing.
        // Duplicates stay.
        for (CHDWidget* w : list)
            if (w) nids.push_back(static_cast<BYTE>(w->GetNid()));
        EXPECT_EQ(nids, c.list);
        for (const Bound& b : c.bound) {
            const DWORD state = rig.BoardNode(b.nid).state[0xF06];
            if (b.lowest == 0xF) {
                EXPECT_EQ(state, 0u) << int{b.nid};
                continue;
            }
            // With tag 1, for example, the side DAC at channel 6 would read 0x16.
            EXPECT_EQ(state, DWORD{tag} << 4 | b.lowest) << int{b.nid};
            // 48 kHz, 16 bits, the stream's channel count: the stream's own format word.
            EXPECT_EQ(rig.BoardNode(b.nid).state[0xA], 0x0010u | (c.formatChannels - 1u)) << int{b.nid};
        }
        // Every bound converter carries its stream's own format word.
        EXPECT_EQ(rig.Hda().FormatMismatches(), std::vector<std::string>{});
    }
}

TEST_F(HdaConverterFormat, AMonoFormatThatBindsNothingFails) {
    Start(0);
    WAVEFORMATEX format = Pcm(48000, 1, 16);
    CHDWidget* list[4] = {};
    // With extend and fill both off, nothing widens one channel to a pair, so the call must report
    // 1 instead of succeeding with an empty list.
    EXPECT_EQ(rig_.Codec().SetMultichannelFormat(3, &format, list, 0, 0), 1u);
}

// Model 9: DACs 0x08 and 0x0C, S/PDIF converters 0x0E and 0x0F; ADCs 0x10
// and 0x11, S/PDIF input 0x13.
TEST_F(HdaConverterFormat, EachDeviceHasItsConverterAndABoundOneIsNotTakenAgain) {
    Start(9);
    struct Case {
        bool output;
        DWORD device;
        BYTE nid;
    };
    const WAVEFORMATEX format = Pcm(44100, 2, 16);
    // Device numbers count the analog converters first and then the S/PDIF ones, separately for
    // outputs and inputs.
    for (const Case& c : {Case{true, 0, 0x08}, Case{true, 1, 0x0C}, Case{true, 2, 0x0E}, Case{true, 3, 0x0F},
                          Case{false, 0, 0x10}, Case{false, 1, 0x11}, Case{false, 2, 0x13}}) {
        SCOPED_TRACE(testing::Message() << (c.output ? "output " : "input ") << c.device);
        CHDWidget* converter = nullptr;
        EXPECT_EQ(rig_.Codec().SetConverterFormat(c.output, 4, &format, c.device, &converter), 0u);
        ASSERT_NE(converter, nullptr);
        EXPECT_EQ(converter->GetNid(), c.nid);
        EXPECT_EQ(Board(c.nid, 0xF06), 0x40u);
        EXPECT_EQ(Board(c.nid, 0xA), 0x4011u);  // 44.1 kHz, 16 bits, 2 channels
    }
    CHDWidget* converter = nullptr;
    EXPECT_EQ(rig_.Codec().SetConverterFormat(true, 4, &format, 4, &converter), 1u);  // no such device
    rig_.Bus().ClearLog();
    // A converter that is already bound is not an error: the call succeeds with a null converter
    // and sends nothing, so callers must look at the pointer too.
    EXPECT_EQ(rig_.Codec().SetConverterFormat(true, 6, &format, 0, &converter), 0u);
    EXPECT_EQ(converter, nullptr);
    EXPECT_TRUE(rig_.VerbsTo(0x08).empty());
    EXPECT_EQ(W(0x08).SetConverterStream(0), 0u);  // the stream's close unbinds it
    EXPECT_EQ(Board(0x08, 0xF06), 0x00u);
    EXPECT_EQ(rig_.Codec().SetConverterFormat(true, 6, &format, 0, &converter), 0u);
    EXPECT_EQ(converter, rig_.Widget(0x08));
}

TEST_F(HdaConverterFormat, SpdifSwitchesReachTheConverterAndTheDeviceKey) {
    Start(0);  // S/PDIF output 0x14, S/PDIF input 0x16
    CHDCodec& codec = rig_.Codec();
    // Starts at 1 so that the 0 below can only come from the codec.
    DWORD enabled = 1;
    EXPECT_EQ(codec.GetSpdifOutState(&enabled, 0), 0u);
    EXPECT_EQ(enabled, 0u);
    EXPECT_EQ(codec.EnableSpdifOut(1, 0), 0u);
    EXPECT_EQ(Board(0x14, 0xF0D) & 1, 1u);
    EXPECT_EQ(codec.GetSpdifOutState(&enabled, 0), 0u);
    EXPECT_EQ(enabled, 1u);
    EXPECT_EQ(platform::GetRegistryDword(kDeviceKey, u"EnableSpdifOut0"), std::optional<DWORD>(1));
    EXPECT_EQ(codec.EnableSpdifIn(1, 0), 0u);
    EXPECT_EQ(Board(0x16, 0xF0D) & 1, 1u);
    EXPECT_EQ(platform::GetRegistryDword(kDeviceKey, u"EnableSpdifIn0"), std::optional<DWORD>(1));
    EXPECT_EQ(codec.EnableSpdifOut(0, 0), 0u);
    EXPECT_EQ(Board(0x14, 0xF0D) & 1, 0u);
    // Switching off stores a 0 and does not remove the value.
    EXPECT_EQ(platform::GetRegistryDword(kDeviceKey, u"EnableSpdifOut0"), std::optional<DWORD>(0));
    EXPECT_EQ(codec.SaveCopyToSpdifOut(1, 0), 0u);
    // The 1 is the saved setting itself, not an error code.
    EXPECT_EQ(codec.CopyToSpdifOut(0), 1u);
    EXPECT_EQ(platform::GetRegistryDword(kDeviceKey, u"CopyToSpdifOut0"), std::optional<DWORD>(1));
    // No second S/PDIF output on this model.
    EXPECT_EQ(codec.EnableSpdifOut(1, 1), 1u);
    // Start-up asks only for outputs that exist, so it has not created this value either.
    EXPECT_EQ(platform::GetRegistryDword(kDeviceKey, u"EnableSpdifOut1"), std::nullopt);
}

TEST(HdaSpdif, AModelWithoutSpdifOutputAnswersOneAndWritesNothing) {
    CodecRig rig;
    rig.Plug(0, sim::hda::ModelFixture(12));
    ASSERT_EQ(rig.Start(), 0u);
    // Drops whatever was logged up to here, so only the refused call is judged.
    platform::ClearRegistryWriteLog();
    EXPECT_EQ(rig.Codec().EnableSpdifOut(1, 0), 1u);
    EXPECT_TRUE(platform::RegistryWriteLog().empty());
}

}  // namespace
