// The embedded TV encoder: its 87 logical fields against the block's layout
// as the chip documents it, and the start-up, mode and sense programming on a
// started RK30.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "driver/core/hw_globals.h"
#include "driver/display/tests/display_board.h"
#include "driver/display/tests/tv_board.h"
#include "driver/display/tv.h"
#include "platform/ddk.h"
#include "sim/outputs/embedded_tv_encoder.h"

namespace tv_test {
namespace {

// The field layout: register offset and bit range, and a second range for
// the split field 19.
struct FieldRow {
    DWORD field, offset, lo, hi;
    DWORD offset2 = 0, lo2 = 0, hi2 = 0;
};
const FieldRow FIELDS[] = {
    {0, 0xC000, 0, 0},     {1, 0xC000, 18, 18},   {2, 0xC000, 20, 20},   {3, 0xC000, 22, 22},
    {4, 0xC000, 23, 24},   {5, 0xC000, 30, 30},   {6, 0xC000, 31, 31},   {7, 0xC004, 4, 28},
    {8, 0xC008, 4, 28},    {9, 0xC00C, 4, 28},    {10, 0xC010, 4, 28},   {11, 0xC014, 4, 14},
    {12, 0xC014, 16, 26},  {13, 0xC018, 0, 10},   {14, 0xC018, 11, 21},  {15, 0xC018, 22, 31},
    {16, 0xC01C, 0, 10},   {17, 0xC01C, 16, 26},  {18, 0xC020, 0, 10},   {19, 0xC020, 11, 15, 0xC020, 27, 31},
    {20, 0xC020, 16, 26},  {21, 0xC024, 0, 12},   {22, 0xC024, 13, 13},  {23, 0xC024, 14, 14},
    {24, 0xC024, 16, 28},  {25, 0xC024, 29, 29},  {26, 0xC024, 30, 30},  {27, 0xC024, 31, 31},
    {28, 0xC028, 0, 10},   {29, 0xC028, 11, 21},  {30, 0xC028, 22, 30},  {31, 0xC034, 4, 14},
    {32, 0xC034, 16, 26},  {33, 0xC038, 0, 0},    {34, 0xC038, 17, 18},  {35, 0xC038, 19, 21},
    {36, 0xC038, 22, 23},  {37, 0xC038, 24, 24},  {38, 0xC038, 26, 27},  {39, 0xC038, 28, 29},
    {40, 0xC038, 30, 31},  {41, 0xC03C, 0, 11},   {42, 0xC03C, 14, 15},  {43, 0xC03C, 16, 23},
    {44, 0xC03C, 24, 31},  {45, 0xC040, 0, 7},    {46, 0xC040, 16, 24},  {47, 0xC044, 0, 8},
    {48, 0xC044, 16, 27},  {49, 0xC048, 0, 8},    {50, 0xC048, 9, 20},   {51, 0xC048, 21, 30},
    {52, 0xC04C, 0, 10},   {53, 0xC04C, 11, 22},  {54, 0xC04C, 23, 31},  {55, 0xC050, 0, 8},
    {56, 0xC050, 9, 11},   {57, 0xC050, 16, 24},  {58, 0xC050, 25, 27},  {59, 0xC050, 29, 29},
    {60, 0xC054, 0, 8},    {61, 0xC054, 9, 12},   {62, 0xC054, 13, 13},  {63, 0xC054, 14, 22},
    {64, 0xC054, 23, 30},  {65, 0xC058, 0, 31},   {66, 0xC05C, 0, 8},    {67, 0xC05C, 9, 17},
    {68, 0xC05C, 18, 26},  {69, 0xC05C, 28, 30},  {70, 0xC060, 0, 10},   {71, 0xC060, 16, 26},
    {72, 0xC064, 28, 31},  {73, 0xC06C, 10, 11},  {74, 0xC06C, 12, 12},  {75, 0xC0DC, 0, 0},
    {76, 0xC0DC, 1, 1},    {77, 0xC000, 31, 31},  {78, 0xC0DC, 4, 4},    {79, 0xC0E0, 0, 31},
    {80, 0xC0E8, 0, 8},    {81, 0xC0E8, 28, 28},  {82, 0xC0E8, 29, 29},  {83, 0xC0E8, 30, 30},
    {84, 0xC02C, 4, 28},   {85, 0xC030, 4, 28},   {86, 0xC0DC, 5, 5},
};
static_assert(sizeof(FIELDS) / sizeof(FIELDS[0]) == 87);
void PrintTo(const FieldRow& f, std::ostream* os) { *os << "field " << f.field; }

DWORD Mask(DWORD lo, DWORD hi) {
    return hi - lo == 31 ? 0xFFFFFFFF : ((1u << (hi - lo + 1)) - 1) << lo;
}
DWORD Width(const FieldRow& f) {
    return f.hi - f.lo + 1 + (f.offset2 ? f.hi2 - f.lo2 + 1 : 0);
}
DWORD Ones(DWORD width) {
    return width >= 32 ? 0xFFFFFFFF : (1u << width) - 1;
}

constexpr display_test::ChipSetup RK30{"RK30", CHIP_RK30};
constexpr DWORD PATTERN = 0xA55A3CC3;

class EmbeddedBlock : public display_test::DisplayBoard {
public:
    EmbeddedBlock() : DisplayBoard(RK30), encoder_(*Board().Find<sim::outputs::EmbeddedTvEncoder>()) {}
    // Every block register holds the pattern.
    void Fill() {
        for (DWORD i = 0; i < 60; ++i) Write(0xC000 + 4 * i, PATTERN);
    }
    void Write(DWORD offset, DWORD value) {
        WRITE_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(MmioBase + offset), value);
    }
    DWORD Held(DWORD offset) { return encoder_.Register(offset); }
    sim::outputs::EmbeddedTvEncoder& Encoder() { return encoder_; }

private:
    sim::outputs::EmbeddedTvEncoder& encoder_;
};

class EmbeddedField : public ::testing::TestWithParam<FieldRow> {};

TEST_P(EmbeddedField, TakesAValueIntoExactlyItsBitsAndReadsItBack) {
    const FieldRow& f = GetParam();
    EmbeddedBlock block;
    const DWORD ones = Ones(Width(f));
    const DWORD mask1 = Mask(f.lo, f.hi);
    const DWORD mask2 = f.offset2 ? Mask(f.lo2, f.hi2) : 0;
    if (f.field >= 81 && f.field <= 83) {
        // The load-sense bits are the TV's, not the driver's.
        block.Fill();
        EmbTVField(f.field, 0, 1);
        block.Encoder().SetSense(f.field == 81, f.field == 82, f.field == 83);
        EXPECT_EQ(EmbTVField(f.field, 0, 0), 1u);
        EXPECT_EQ(block.Encoder().Field(f.field), 1u);
        return;
    }
    block.Fill();
    const DWORD before = block.Held(f.offset);
    const DWORD mask = mask1 | (f.offset2 == f.offset ? mask2 : 0);
    EXPECT_EQ(EmbTVField(f.field, ones, 1), 0u);
    EXPECT_EQ(block.Held(f.offset), before | mask);
    EXPECT_EQ(EmbTVField(f.field, 0, 0), ones);
    EXPECT_EQ(block.Encoder().Field(f.field), ones);
    EmbTVField(f.field, 0, 1);
    EXPECT_EQ(block.Held(f.offset), before & ~mask);
    EXPECT_EQ(EmbTVField(f.field, 0, 0), 0u);
    // Bits above the field's width go nowhere.
    block.Fill();
    EmbTVField(f.field, ones == 0xFFFFFFFF ? 0 : ~ones, 1);
    EXPECT_EQ(block.Held(f.offset), before & ~mask);
}

INSTANTIATE_TEST_SUITE_P(Tv, EmbeddedField, ::testing::ValuesIn(FIELDS),
                         [](const auto& info) { return "Field" + std::to_string(info.param.field); });

TEST(EmbeddedFieldLayout, Field19TakesItsLowBitsFirstAndField77IsField6) {
    EmbeddedBlock block;
    block.Write(0xC020, 0);
    EmbTVField(19, 0x01F, 1);
    EXPECT_EQ(block.Held(0xC020), 0x0000F800u);
    EmbTVField(19, 0x3E0, 1);
    EXPECT_EQ(block.Held(0xC020), 0xF8000000u);
    EmbTVField(19, 0x2A5, 1);
    EXPECT_EQ(EmbTVField(19, 0, 0), 0x2A5u);

    block.Write(0xC000, 0);
    EmbTVField(77, 1, 1);
    EXPECT_EQ(block.Held(0xC000), 0x80000000u);
    EXPECT_EQ(EmbTVField(6, 0, 0), 1u);
}

TEST(EmbeddedFieldLayout, FieldsPast86DoNothingAndReadZero) {
    EmbeddedBlock block;
    block.Fill();
    for (DWORD field : {87u, 88u, 255u, 0xFFFFFFFFu}) {
        EXPECT_EQ(EmbTVField(field, 0xFFFFFFFF, 1), 0u);
        EXPECT_EQ(EmbTVField(field, 0, 0), 0u);
    }
    for (DWORD i = 0; i < 60; ++i) {
        const DWORD offset = 0xC000 + 4 * i;
        if (offset == 0xC0E8) continue;
        EXPECT_EQ(block.Held(offset), PATTERN) << std::hex << offset;
    }
}

// ---- On a started RK30 ----

// The start image leaves the encoder's six line buffers 512 KB apart inside
// its 3 MB of video memory; the mode's fields follow the pipe's 640 x 480.
TEST(EmbeddedTv, TheStartImagesBuffersLieInTheEncodersArea) {
    TvRig rig(CHIP_RK30);
    sim::outputs::TvSet& tv = rig.AttachEmbeddedTv();
    ASSERT_NE(rig.Start(Row16(7)), nullptr);
    ASSERT_EQ(ActiveDevices, TV_BIT);
    ASSERT_TRUE(tv.Received().has_value());
    EXPECT_EQ(tv.Received()->timing.hActive, 640u);
    EXPECT_EQ(tv.Received()->timing.vActive, 480u);

    const sim::outputs::EmbeddedTvEncoder& e = rig.Embedded();
    const DWORD buffers[] = {7, 8, 9, 10, 84, 85};
    ASSERT_NE(TvEncoderBufferOffset, 0u);
    EXPECT_LE(TvEncoderBufferOffset + (3u << 20), VideoMemorySize);
    for (DWORD k = 0; k < 6; ++k) {
        const DWORD bytes = e.Field(buffers[k]) * 16;
        EXPECT_EQ(bytes, TvEncoderBufferOffset + k * (512u << 10)) << "field " << buffers[k];
        EXPECT_LT(bytes, TvEncoderBufferOffset + (3u << 20));
    }
    EXPECT_EQ(e.Field(14), 639u);
    EXPECT_EQ(e.Field(13), 479u);
    EXPECT_EQ(e.Field(20), 639u);
    EXPECT_EQ(e.Field(18), 479u);
    EXPECT_EQ(e.Field(11), 80u);  // ((640 >> 3) + 3) & ~3
    // The scale factors from the totals the encoder holds, 480-line SD
    // counting two fields.
    ASSERT_NE(e.Field(29), 0u);
    EXPECT_EQ(e.Field(24), (639u << 11) / (2 * e.Field(29)));
    EXPECT_EQ(e.Field(21), (479u << 11) / e.Field(28));
    // Composite: signal type field 0 and the signal path 3 in SR5E bits 1-3.
    EXPECT_EQ(e.Field(39), 0u);
    EXPECT_EQ(rig.Board().SR(0x5E) & 0x0E, 0x06);
}

// The totals come back from the hardware: read as 0 they are not divided by,
// and the scale fields keep what the start image gave them.
TEST(EmbeddedTv, TotalsReadAsZeroAreNotDividedBy) {
    TvRig rig(CHIP_RK30);
    sim::outputs::TvSet& tv = rig.AttachEmbeddedTv();
    rig.Embedded().SetTotalsReadZero(true);
    ASSERT_NE(rig.Start(Row16(7)), nullptr);
    ASSERT_EQ(ActiveDevices, TV_BIT);
    EXPECT_EQ(TvDevices[0].totalHBaseline, 0u);
    EXPECT_EQ(TvDevices[0].totalVBaseline, 0u);
    EXPECT_EQ(rig.Embedded().Field(24), 0u);
    EXPECT_EQ(rig.Embedded().Field(21), 0u);
    EXPECT_TRUE(tv.Received().has_value());
}

// The embedded encoder is sensed with its sense path set up and the chipset
// registers it borrows put back.
TEST(EmbeddedTv, TheSenseRestoresTheRegistersItBorrows) {
    TvRig rig(CHIP_RK30);
    rig.Embedded().SetTvPresent(true);
    rig.Board().Vga().Crtc().Set(0x37, 0x5A);
    rig.Board().Vga().Crtc().Set(0x43, 0x0F);
    ASSERT_NE(rig.Start(Row16(7), CRT_BIT), nullptr);
    EXPECT_TRUE(ConnectedDevices & TV_BIT);
    EXPECT_EQ(rig.Board().CR(0x37), 0x5A);
    EXPECT_EQ(rig.Board().CR(0x43), 0x0F);
    EXPECT_EQ(rig.Embedded().Field(44), 66u);  // the sense level stays
}

}  // namespace
}  // namespace tv_test
