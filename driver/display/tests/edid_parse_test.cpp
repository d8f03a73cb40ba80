// The parser on hand-made images: each case builds the bytes that show one
// rule and checks what MonitorInfo and its lists hold.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "driver/display/edid_parse.h"
#include "edid_fixture.h"
#include "edid_test_support.h"

using edid_fixture::EdidImage;
using edid_fixture::VideoDataBlock;
using edid_test::ClassifyAndParse;
using edid_test::HasFinding;
using edid_test::ParsedEdid;
using edid_test::ToVector;

namespace {

// The five bytes that CheckEdidVersion receives packed in two words, followed by the results
// expected from it. `name` also becomes the test's name suffix.
struct SignatureCase {
    const char* name;
    BYTE atA2, header0, header1, revision, extensions;
    DWORD accepted, kind, extensionCount;
};
// GoogleTest finds PrintTo through the argument's namespace and uses it in failure messages, so a
// failing case shows its name instead of a dump of its bytes.
void PrintTo(const SignatureCase& v, std::ostream* os) {
    *os << v.name;
}

class CheckEdidVersionTest : public testing::TestWithParam<SignatureCase> {};

TEST_P(CheckEdidVersionTest, ClassifiesTheSignature) {
    const SignatureCase& c = GetParam();
    MonitorInfo info{};
    // Packs the bytes in the order a signature read delivers them, lowest first, with version 1 on
    // top. Edid13OneExtension gives low = 0x01FF00FF and high = 0x0103.
    const DWORD low = c.atA2 | c.header0 << 8 | c.header1 << 16 | 1u << 24;
    const DWORD high = c.revision | c.extensions << 8;
    EXPECT_EQ(CheckEdidVersion(low, high, &info), c.accepted);
    EXPECT_EQ(info.kind, c.kind);
    EXPECT_EQ(info.extensionCount, c.extensionCount);
    if (c.accepted) {
        EXPECT_EQ(info.blockSize, 128u);
    }
}

// In the accepted cases without the 0x20 byte, revisions 0 to 3 set bits 0x01, 0x02, 0x04 and 0x08
// over 0x100, and extensions add 0x10. Revision 4 with extensions gets the same 0x118 as revision
// 3. Revision 1 does not use byte 126, so its 5 yields a count of 0. A 0x20 in atA2 turns 0x108
// into 0x309, but without the EDID 1.x header it is not enough to be accepted.
INSTANTIATE_TEST_SUITE_P(
    Signatures, CheckEdidVersionTest,
    testing::Values(SignatureCase{"Edid13OneExtension", 0xFF, 0x00, 0xFF, 3, 1, 1, 0x118, 1},
                    SignatureCase{"Edid13NoExtension", 0xFF, 0x00, 0xFF, 3, 0, 1, 0x108, 0},
                    SignatureCase{"Edid14ThreeExtensions", 0xFF, 0x00, 0xFF, 4, 3, 1, 0x118, 3},
                    SignatureCase{"Edid11IgnoresByte126", 0xFF, 0x00, 0xFF, 1, 5, 1, 0x102, 0},
                    SignatureCase{"Edid10", 0xFF, 0x00, 0xFF, 0, 0, 1, 0x101, 0},
                    SignatureCase{"Edid12", 0xFF, 0x00, 0xFF, 2, 0, 1, 0x104, 0},
                    SignatureCase{"Edid14With255ExtensionsRefused", 0xFF, 0x00, 0xFF, 4, 255, 0, 0, 0},
                    SignatureCase{"Revision5Refused", 0xFF, 0x00, 0xFF, 5, 0, 0, 0, 0},
                    SignatureCase{"NoHeaderRefused", 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 0},
                    SignatureCase{"Edid20BesideEdid13", 0x20, 0x00, 0xFF, 3, 0, 1, 0x309, 0},
                    SignatureCase{"Edid20AloneNotUsed", 0x20, 0xFF, 0xFF, 3, 0, 0, 0, 0}),
    [](const testing::TestParamInfo<SignatureCase>& p) { return std::string(p.param.name); });

TEST(EdidChecksum, SumsToZeroOverASealedBlockAndNotWhenAByteChanges) {
    EdidImage image;
    EXPECT_EQ(EdidChecksum(image.Bytes().data(), 128), 0);
    // Bytes() gives raw access without resealing, so the block's sum moves from 0 to exactly the 1
    // added here.
    image.Bytes()[20] += 1;
    EXPECT_EQ(EdidChecksum(image.Bytes().data(), 128), 1);
}

TEST(ParseEdid, StandardTimingsDecodeAndTheirListEndsAtTheFirstEmptySlot) {
    EdidImage image;
    // Width is (first byte + 31) * 8; the top two bits of the second byte select the aspect ratio
    // and the low six are the rate minus 60. So 0xD1 0xC0 is (209 + 31) * 8 = 1920 at 16:9, 60 Hz,
    // and 0xA9 0x45 is 1600 at 4:3, 65 Hz. The pair 0x01 0x01 marks an unused slot; the last two
    // slots keep that value from the constructor.
    image.Set(38, {0xD1, 0xC0, 0x81, 0x80, 0x81, 0x00, 0xA9, 0x45, 0x01, 0x01, 0x61, 0x40});
    ParsedEdid p;
    ClassifyAndParse(image.Bytes(), &p);
    const EdidTimingEntry expected[8] = {{1920, 1080, 60, 0}, {1280, 1024, 60, 0}, {1280, 800, 60, 0},
                                         {1600, 1200, 65, 0}, {0, 0, 0, 0},        {1024, 768, 60, 0},
                                         {0, 0, 0, 0},        {0, 0, 0, 0}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p.info.standard[i].width, expected[i].width);
        EXPECT_EQ(p.info.standard[i].height, expected[i].height);
        EXPECT_EQ(p.info.standard[i].refreshHz, expected[i].refreshHz);
    }
    // The array keeps a place for each of the eight slots, while the list stops at the empty fifth
    // one. The 1024x768 in the sixth slot is therefore in the array but not among the four list
    // entries.
    const auto list = ToVector(p.info.modeLists->standard);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[3].width, 1600u);
}

TEST(ParseEdid, EstablishedTimingsFollowTheirBitsInTableOrder) {
    EdidImage image;
    // Bits count from the top of each byte: 0x21 sets bits 5 and 0, so its first mode lands at
    // table index 2 and index 3 stays empty. Unlike the standard list, this one goes on past empty
    // entries.
    image.Set(35, {0x21, 0x18, 0x80});  // 640x480@60, 800x600@60, 1024x768i@87, @60, 1152x870@75
    ParsedEdid p;
    ClassifyAndParse(image.Bytes(), &p);
    const auto list = ToVector(p.info.modeLists->established);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(p.info.established[2].width, 640u);
    EXPECT_EQ(p.info.established[3].width, 0u);
    EXPECT_EQ(list[1].width, 800u);
    EXPECT_EQ(list[2].interlaced, 1u);
    EXPECT_EQ(list[2].refreshHz, 87u);
    EXPECT_EQ(list[4].width, 1152u);
    EXPECT_EQ(list[4].height, 870u);
}

// One 18-byte descriptor and the fields it must decode to. Each case is placed in the first
// descriptor slot of an otherwise empty base block.
struct PackedTimingCase {
    const char* name;
    std::vector<uint8_t> descriptor;  // the 18 bytes at 54
    DetailedTiming expected;
};
void PrintTo(const PackedTimingCase& v, std::ostream* os) {
    *os << v.name;
}

class DetailedTimingTest : public testing::TestWithParam<PackedTimingCase> {};

TEST_P(DetailedTimingTest, FieldsComeApartAsPacked) {
    EdidImage image;
    image.Put(54, GetParam().descriptor);
    ParsedEdid p;
    ClassifyAndParse(image.Bytes(), &p);
    // ASSERT rather than EXPECT, because the next lines dereference the node.
    ASSERT_NE(p.info.detailed, nullptr);
    const DetailedTiming& t = p.info.detailed->timing;
    const DetailedTiming& e = GetParam().expected;
    EXPECT_EQ(t.pixelClockHz, e.pixelClockHz);
    EXPECT_EQ(t.refreshHz, e.refreshHz);
    EXPECT_EQ(t.hActive, e.hActive);
    EXPECT_EQ(t.hBlank, e.hBlank);
    EXPECT_EQ(t.hSyncOffset, e.hSyncOffset);
    EXPECT_EQ(t.hSyncWidth, e.hSyncWidth);
    EXPECT_EQ(t.hImageSizeMm, e.hImageSizeMm);
    EXPECT_EQ(t.hBorder, e.hBorder);
    EXPECT_EQ(t.vActive, e.vActive);
    EXPECT_EQ(t.vBlank, e.vBlank);
    EXPECT_EQ(t.vSyncOffset, e.vSyncOffset);
    EXPECT_EQ(t.vSyncWidth, e.vSyncWidth);
    EXPECT_EQ(t.vImageSizeMm, e.vImageSizeMm);
    EXPECT_EQ(t.vBorder, e.vBorder);
    EXPECT_EQ(t.interlaced, e.interlaced);
    EXPECT_EQ(t.syncKind, e.syncKind);
    EXPECT_EQ(t.polarityCode, e.polarityCode);
    // The other three slots hold dummy display descriptors, which must not produce timing nodes.
    EXPECT_EQ(p.info.detailed->next, nullptr);
}

// In Monitor1080p the clock is 0x3A02 = 14850 units of 10 kHz. Byte 4, 0x71, supplies the upper
// four bits of two fields: 0x780 = 1920 active and 0x118 = 280 blanking. The refresh is 148500000
// / (2200 * 1125) = 60. Byte 14, 0x10, extends the width 0x5E to 0x15E = 350 mm and leaves the
// height at 0xC8 = 200 mm.
INSTANTIATE_TEST_SUITE_P(
    Packed, DetailedTimingTest,
    testing::Values(
        // 1920x1080 at 148.5 MHz with blanking 280 x 45, as monitors send it.
        PackedTimingCase{"Monitor1080p",
                         {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58, 0x2C, 0x45, 0x00, 0x5E, 0xC8, 0x10,
                          0x00, 0x00, 0x1E},
                         {.refreshHz = 60, .pixelClockHz = 148500000,
                          .hActive = 1920, .hBlank = 280, .hSyncOffset = 88, .hSyncWidth = 44, .hImageSizeMm = 350,
                          .hBorder = 0, .vActive = 1080, .vBlank = 45, .vSyncOffset = 4, .vSyncWidth = 5,
                          .vImageSizeMm = 200, .vBorder = 0, .interlaced = 0, .syncKind = 4, .polarityCode = 0x0A}},
        // Every upper-bit field set: 4095 x 4095 active, sync offsets 1023/63,
        // widths 1023/63, sizes 4095 mm; refresh 0 as 10 kHz over 4095 x 4095
        // pixels is less than 1 Hz.
        PackedTimingCase{"HighBitsOfEveryField",
                         {0x01, 0x00, 0xFF, 0x00, 0xF0, 0xFF, 0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                          0x07, 0x09, 0x18},
                         {.refreshHz = 0, .pixelClockHz = 10000,
                          .hActive = 4095, .hBlank = 0, .hSyncOffset = 1023, .hSyncWidth = 1023,
                          .hImageSizeMm = 4095, .hBorder = 7, .vActive = 4095, .vBlank = 0, .vSyncOffset = 63,
                          .vSyncWidth = 63, .vImageSizeMm = 4095, .vBorder = 9, .interlaced = 0, .syncKind = 4,
                          .polarityCode = 0x05}}),
    [](const testing::TestParamInfo<PackedTimingCase>& p) { return std::string(p.param.name); });

// Byte 17 of a detailed timing and the two values derived from it.
struct SyncCase {
    BYTE flags;
    DWORD syncKind, polarityCode;
};
void PrintTo(const SyncCase& v, std::ostream* os) {
    *os << "flags 0x" << std::hex << int(v.flags);
}

class DetailedSyncTest : public testing::TestWithParam<SyncCase> {};

TEST_P(DetailedSyncTest, SyncKindAndPolarityCodeFollowByte17) {
    EdidImage image;
    // The 1024x768 timing is just a carrier; the flags byte is what varies between the cases.
    image.Put(54, EdidImage::Timing(65000, 1024, 320, 768, 38, GetParam().flags));
    ParsedEdid p;
    ClassifyAndParse(image.Bytes(), &p);
    ASSERT_NE(p.info.detailed, nullptr);
    EXPECT_EQ(p.info.detailed->timing.syncKind, GetParam().syncKind);
    EXPECT_EQ(p.info.detailed->timing.polarityCode, GetParam().polarityCode);
}

// syncKind is bits 4 and 3 of the byte plus one: 0x0C has 01 there and gives 2, 0x16 has 10 and
// gives 3. For kind 4, bit 1 selects 1 or 2 and bit 2 selects 4 or 8 in the polarity code, so 0x1A
// gives 2 + 4 = 0x06 and 0x1C gives 1 + 8 = 0x09. In the cases of the other kinds, the code's
// upper digit is 2 when bit 2 is set and 1 when it is clear.
INSTANTIATE_TEST_SUITE_P(Byte17, DetailedSyncTest,
                         testing::Values(SyncCase{0x00, 1, 0x11}, SyncCase{0x02, 1, 0x12}, SyncCase{0x0C, 2, 0x21},
                                         SyncCase{0x16, 3, 0x28}, SyncCase{0x12, 3, 0x18}, SyncCase{0x18, 4, 0x05},
                                         SyncCase{0x1A, 4, 0x06}, SyncCase{0x1C, 4, 0x09}, SyncCase{0x1E, 4, 0x0A}));

TEST(ParseEdid, InterlacedFieldTimingIsListedWithItsFrameHeight) {
    EdidImage image;
    // 0x9E is the usual 0x1E plus the interlace bit 0x80. The descriptor carries the lines of one
    // field, so the node keeps 540 while the mode list doubles it to 1080. The rate is the field
    // rate: 74250000 / (2200 * 562) is about 60.
    image.Put(54, EdidImage::Timing(74250, 1920, 280, 540, 22, 0x9E));
    ParsedEdid p;
    ClassifyAndParse(image.Bytes(), &p);
    ASSERT_NE(p.info.detailed, nullptr);
    EXPECT_EQ(p.info.detailed->timing.vActive, 540u);
    EXPECT_EQ(p.info.detailed->timing.interlaced, 1u);
    const auto list = ToVector(p.info.modeLists->detailed);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].width, 1920u);
    EXPECT_EQ(list[0].height, 1080u);
    EXPECT_EQ(list[0].interlaced, 1u);
    EXPECT_EQ(list[0].refreshHz, 60u);
}

TEST(ParseEdid, ZeroTotalsGiveRefreshZeroAndAFinding) {
    EdidImage image;
    // The clock 0x2710 = 10000 units of 10 kHz is not zero, so the slot counts as a detailed
    // timing, while all active and blanking sizes are zero. Clock divided by total pixels has no
    // value here; the parser must report 0 and record the block and slot offset in a finding.
    image.Put(72, {0x10, 0x27, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x18});
    ParsedEdid p;
    ClassifyAndParse(image.Bytes(), &p);
    ASSERT_NE(p.info.detailed, nullptr);
    EXPECT_EQ(p.info.detailed->timing.pixelClockHz, 100000000u);
    EXPECT_EQ(p.info.detailed->timing.refreshHz, 0u);
    EXPECT_TRUE(HasFinding(p.findings, EdidFindingCode::ZeroTotal, 0, 72));
}

// The texts of successive name descriptors and the name that must result from them.
struct NameCase {
    const char* label;
    std::vector<std::vector<uint8_t>> descriptors;  // text of 0xFC descriptors at 72, 90, ...
    const char* expected;
};
void PrintTo(const NameCase& v, std::ostream* os) {
    *os << v.label;
}

class MonitorNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(MonitorNameTest, NameIsTheLastNameDescriptorWithTextUpToItsLineFeed) {
    EdidImage image;
    int offset = 72;
    for (const auto& text : GetParam().descriptors) {
        // Descriptor() takes an initializer list, which cannot be made from a vector. It clears
        // the slot and sets the tag, then the text is copied in from byte 5, and the image is
        // sealed again because Bytes() bypasses the checksum.
        image.Descriptor(offset, 0xFC, {});
        for (size_t i = 0; i < text.size(); ++i) image.Bytes()[offset + 5 + i] = text[i];
        image.Seal();
        offset += 18;
    }
    ParsedEdid p;
    // A stale name must not survive a parse: the cases without any name text expect an empty
    // string, not "OLD".
    std::strcpy(p.info.name, "OLD");
    ClassifyAndParse(image.Bytes(), &p);
    EXPECT_STREQ(p.info.name, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, MonitorNameTest,
    testing::Values(NameCase{"LineFeedThenSpaces", {{'A', 'B', 'C', 0x0A, ' ', ' ', ' '}}, "ABC"},
                    NameCase{"ThirteenCharacters", {{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M'}},
                             "ABCDEFGHIJKLM"},
                    NameCase{"LastDescriptorWins", {{'F', 'I', 'R', 'S', 'T', 0x0A}, {'S', 'E', 'C', 0x0A}}, "SEC"},
                    NameCase{"EmptyLastDescriptorKeepsTheNamedOne", {{'N', 'A', 'M', 'E', 0x0A}, {0x0A, ' ', ' '}}, "NAME"},
                    NameCase{"OnlyEmptyDescriptorsGiveNoName", {{0x0A}, {0x0A}}, ""},
                    NameCase{"NoNameDescriptor", {}, ""}),
    [](const testing::TestParamInfo<NameCase>& p) { return std::string(p.param.label); });

TEST(ParseEdid, PreferredFlagMarksTheFirstDetailedTimingAndStaysUntilReset) {
    EdidImage image;
    // Bit 1 of byte 24 (0x02) is the preferred-timing flag; 0x0A has it and the 0x08 used further
    // down does not.
    image.Set(24, {0x0A});
    image.Put(54, EdidImage::Timing(148500, 1920, 280, 1080, 45));
    image.Put(72, EdidImage::Timing(74250, 1280, 370, 720, 30));
    ParsedEdid p;
    ClassifyAndParse(image.Bytes(), &p);
    EXPECT_EQ(p.info.preferred, 1u);
    const auto list = ToVector(p.info.modeLists->detailed);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].preferred, 1u);
    EXPECT_EQ(list[1].preferred, 0u);

    // The record still says preferred after an image without the flag, so parsing sets it but does
    // not clear it. Code that reuses a record for another monitor has to call ResetMonitorInfo
    // first.
    image.Set(24, {0x08});
    ClassifyAndParse(image.Bytes(), &p);
    EXPECT_EQ(p.info.preferred, 1u);
    ResetMonitorInfo(&p.info);
    EXPECT_EQ(p.info.preferred, 0u);
    EXPECT_EQ(p.info.detailed, nullptr);
}

TEST(ParseEdid, ParsingAgainFreesThePreviousListsAndBuildsNewOnes) {
    EdidImage first;
    first.Put(54, EdidImage::Timing(148500, 1920, 280, 1080, 45));
    EdidImage second;
    second.Put(54, EdidImage::Timing(65000, 1024, 320, 768, 38));
    ParsedEdid p;
    ClassifyAndParse(first.Bytes(), &p);
    ClassifyAndParse(second.Bytes(), &p);
    // One entry, from the second image: the lists are replaced, not appended to, both in modeLists
    // and in the record's own detailed list.
    const auto list = ToVector(p.info.modeLists->detailed);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].width, 1024u);
    EXPECT_EQ(ToVector(p.info.detailed).size(), 1u);
}

// Base block with one detailed timing and a CEA revision 3 block: video data
// with natives, codes outside the table, then two detailed timings.
EdidImage CeaMonitor() {
    // The data block is a header and six codes, 7 bytes, so the codes lie at block offsets 5 to 10
    // and the detailed timings start at 11. In 0xF2 the low four bits, 2, are the native count.
    // Code 0x90 is VIC 16 with the native bit 0x80 set.
    EdidImage image;
    image.Set(24, {0x0A});
    image.Put(54, EdidImage::Timing(148500, 1920, 280, 1080, 45));
    image.AddCea(3, 0xF2, VideoDataBlock({0x90, 0x04, 0x05, 0x3C, 0x80, 0x11}),
                 {EdidImage::Timing(74250, 1280, 370, 720, 30), EdidImage::Timing(27000, 720, 138, 480, 45)});
    return image;
}

TEST(ParseEdid, CeaBlockAddsDetailedTimingsNativeMarksAndShortVideo) {
    ParsedEdid p;
    ClassifyAndParse(CeaMonitor().Bytes(), &p);
    EXPECT_EQ(p.info.kind, 0x118u);
    EXPECT_EQ(p.info.extensionCount, 1u);
    // The base block's timing comes first, then the two from the extension. The native count of 2
    // is applied from the head of this joined list, so it marks the base timing and the
    // extension's first one, not the 720-wide third.
    const auto detailed = ToVector(p.info.modeLists->detailed);
    ASSERT_EQ(detailed.size(), 3u);
    EXPECT_EQ(detailed[0].width, 1920u);
    EXPECT_EQ(detailed[0].native, 1u);
    EXPECT_EQ(detailed[0].preferred, 1u);
    EXPECT_EQ(detailed[1].width, 1280u);
    EXPECT_EQ(detailed[1].native, 1u);
    EXPECT_EQ(detailed[1].preferred, 0u);
    EXPECT_EQ(detailed[2].width, 720u);
    EXPECT_EQ(detailed[2].native, 0u);

    // Six codes leave four nodes, in block order: VIC 16, 4, 5 and 17. The native mark comes from
    // the code's own top bit, not from the count in byte 3.
    const auto video = ToVector(p.info.modeLists->shortVideo);
    ASSERT_EQ(video.size(), 4u);
    EXPECT_EQ(video[0].width, 1920u);
    EXPECT_EQ(video[0].native, 1u);
    EXPECT_EQ(video[1].width, 1280u);
    EXPECT_EQ(video[1].native, 0u);
    EXPECT_EQ(video[2].height, 1080u);
    EXPECT_EQ(video[2].interlaced, 1u);
    EXPECT_EQ(video[3].width, 720u);
    EXPECT_EQ(video[3].refreshHz, 50u);
    // VIC 60 is past the table, code 0x80 names no format: neither makes a node.
    EXPECT_TRUE(HasFinding(p.findings, EdidFindingCode::VicOutsideTable, 1, 8));
    // The findings carry the block number and the byte's offset in it: 0x3C is the fourth code, at
    // 5 + 3 = 8, and 0x80 follows at 9.
    EXPECT_TRUE(HasFinding(p.findings, EdidFindingCode::VicOutsideTable, 1, 9));
}

TEST(ParseEdid, ShortVideoListStopsAtAZeroCode) {
    EdidImage image;
    // Zero ends the list even though the header announces three codes, so the valid VIC 16 behind
    // it yields no node.
    image.AddCea(3, 0, VideoDataBlock({0x04, 0x00, 0x10}));
    ParsedEdid p;
    ClassifyAndParse(image.Bytes(), &p);
    const auto video = ToVector(p.info.shortVideo);
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0].width, 1280u);
}

TEST(ParseEdid, ShortVideoIsReadOnlyFromRevision3Blocks) {
    EdidImage image;
    // The same kind of data block as in the revision 3 tests, with the revision byte alone making
    // the difference.
    image.AddCea(2, 0, VideoDataBlock({0x04}));
    ParsedEdid p;
    ClassifyAndParse(image.Bytes(), &p);
    EXPECT_EQ(p.info.shortVideo, nullptr);
    EXPECT_EQ(p.info.modeLists->shortVideo, nullptr);
}

TEST(ParseEdid, NativeCountLargerThanTheListStopsAtItsEnd) {
    EdidImage image;
    image.Put(54, EdidImage::Timing(148500, 1920, 280, 1080, 45));
    // The low four bits of 0x0F ask for 15 native timings while the list has two. Marking has to
    // stop at the end of the list, with both nodes marked.
    image.AddCea(3, 0x0F, {}, {EdidImage::Timing(74250, 1280, 370, 720, 30)});
    ParsedEdid p;
    ClassifyAndParse(image.Bytes(), &p);
    const auto detailed = ToVector(p.info.detailed);
    ASSERT_EQ(detailed.size(), 2u);
    EXPECT_EQ(detailed[0].native, 1u);
    EXPECT_EQ(detailed[1].native, 1u);
}

TEST(ParseEdid, CeaDescriptorOverlappingTheChecksumIsNotRead) {
    // Data blocks end at 24: descriptors at 24, 42, 60, 78, 96 fit; one at 114
    // would cover the checksum byte and run past the block.
    EdidImage image;
    // A header and 19 codes are 20 bytes, which puts the first descriptor at 4 + 20 = 24.
    image.AddCea(3, 0, VideoDataBlock({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
    uint8_t* block = image.Block(1);
    for (int offset = 24; offset <= 96; offset += 18) {
        const auto t = EdidImage::Timing(25175, 640, 160, 480, 45);
        std::copy(t.begin(), t.end(), block + offset);
    }
    // A non-zero clock makes the bytes at 114 look like the start of a detailed timing, so the
    // parser has to stop because of the position and not because of an empty slot.
    block[114] = 0x01;
    block[115] = 0x02;
    image.Seal();
    ParsedEdid p;
    ClassifyAndParse(image.Bytes(), &p);
    EXPECT_EQ(ToVector(p.info.detailed).size(), 5u);
    EXPECT_TRUE(HasFinding(p.findings, EdidFindingCode::DescriptorPastBlock, 1, 114));
}

TEST(ParseEdid, CeaOffsetOutsideTheBlockWalksNoDescriptor) {
    EdidImage image;
    image.AddCea(3, 0, {});
    // Replaces the offset 4 written by AddCea with 200, which lies beyond the 128-byte block. The
    // finding points at byte 2, where the bad offset is stored.
    image.Block(1)[2] = 0xC8;
    image.Seal();
    ParsedEdid p;
    ClassifyAndParse(image.Bytes(), &p);
    EXPECT_EQ(p.info.detailed, nullptr);
    EXPECT_TRUE(HasFinding(p.findings, EdidFindingCode::DetailedOffsetInvalid, 1, 2));
}

TEST(ParseEdid, DataBlockLongerThanItsSpaceIsCutAtTheDetailedOffset) {
    EdidImage image;
    // 0x4A is tag 2 in the top three bits and length 10 in the low five. With 3 data bytes AddCea
    // sets byte 2 to 7, so the codes at 5 and 6 belong to the block and the one written at 7 does
    // not.
    image.AddCea(3, 0, {0x4A, 0x04, 0x10});  // claims 10 codes, 2 fit before byte 2's offset
    image.Block(1)[7] = 0x13;                // beyond the offset: not a video code of this block
    image.Seal();
    ParsedEdid p;
    ClassifyAndParse(image.Bytes(), &p);
    EXPECT_EQ(ToVector(p.info.shortVideo).size(), 2u);
    EXPECT_TRUE(HasFinding(p.findings, EdidFindingCode::DataBlockPastEnd, 1, 4));
}

TEST(ParseEdid, WithThreeExtensionsBlockTwoGivesDetailedTimingsButNoShortVideo) {
    EdidImage image;
    image.AddCea(3, 0, VideoDataBlock({0x04}));
    image.AddCea(3, 0, VideoDataBlock({0x10}), {EdidImage::Timing(74250, 1280, 370, 720, 30)});
    image.AddCea(3, 0, VideoDataBlock({0x13}));
    ParsedEdid p;
    ClassifyAndParse(image.Bytes(), &p);
    ASSERT_EQ(p.info.extensionCount, 3u);
    // Blocks 1 and 3 supply VIC 4 and VIC 19; VIC 16 from block 2 is missing, although that
    // block's detailed timing is taken. The two kinds of data thus follow different rules about
    // which extensions are visited.
    const auto video = ToVector(p.info.shortVideo);
    ASSERT_EQ(video.size(), 2u);
    EXPECT_EQ(video[0].refreshHz, 60u);  // VIC 4
    EXPECT_EQ(video[1].refreshHz, 50u);  // VIC 19
    EXPECT_EQ(ToVector(p.info.detailed).size(), 1u);
}

TEST(ParseEdid, ImageShorterThanItsExtensionCountIsReadOnlyAsFarAsItGoes) {
    EdidImage image;
    image.AddCea(3, 0, VideoDataBlock({0x04}));
    image.AddCea(3, 0, VideoDataBlock({0x10}));
    ParsedEdid p;
    DWORD low, high;
    edid_test::SignatureWords(image.Bytes(), &low, &high);
    // Classification sees the signature alone, so it records two extensions regardless of how many
    // bytes are later passed to ParseEdid.
    ASSERT_EQ(CheckEdidVersion(low, high, &p.info), 1u);
    // Only the first 256 bytes arrived: a copy of exactly that size, so any read past it is caught.
    const std::vector<uint8_t> held(image.Bytes().begin(), image.Bytes().begin() + 256);
    ParseEdid(held.data(), 256, &p.info, &p.findings);
    EXPECT_EQ(ToVector(p.info.shortVideo).size(), 1u);
    EXPECT_TRUE(HasFinding(p.findings, EdidFindingCode::ImageTooShort, 2, 0));

    // Shorter than a base block: nothing can be parsed, and the lists built by the call before
    // must be gone as well.
    ParseEdid(held.data(), 100, &p.info, &p.findings);
    EXPECT_EQ(p.info.modeLists, nullptr);
    EXPECT_TRUE(HasFinding(p.findings, EdidFindingCode::ImageTooShort, 0, 0));
}

TEST(ParseEdid, ARecordWithoutEdid1xGetsNoLists) {
    EdidImage image;
    MonitorInfo info{};
    // CheckEdidVersion was not called, so kind is still zero and ParseEdid builds nothing even
    // from a valid image. Classification has to come first. The findings argument may be left out.
    ParseEdid(image.Bytes().data(), 128, &info);
    EXPECT_EQ(info.modeLists, nullptr);
    EXPECT_EQ(info.detailed, nullptr);
}

TEST(ParseEdid, ShortVideoListIsBuiltOnlyWhenTheEdidHasExtensions) {
    // A revision 3 block in an image whose byte 126 says 0 is not an extension.
    EdidImage image;
    image.AddCea(3, 0, VideoDataBlock({0x04}));
    // Undoes the count AddCea stored in byte 126 and reseals, while the second block stays in the
    // image. The count decides, not the image's length, so kind is 0x108 and not 0x118.
    image.Set(126, {0});
    ParsedEdid p;
    ClassifyAndParse(image.Bytes(), &p);
    EXPECT_EQ(p.info.kind, 0x108u);
    EXPECT_EQ(p.info.shortVideo, nullptr);
}

}  // namespace
