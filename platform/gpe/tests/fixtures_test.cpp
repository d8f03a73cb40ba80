// Monochrome expansion, colour keys and stretching through the DDI entries,
// on fixtures small enough to write every expected pixel out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gpe/tests/recording_device.h"

namespace {

// Copies n pixels of row y, starting at x0, into a vector that EXPECT_EQ can compare and print. T
// has to be as wide as one pixel of the surface, and x0 + n must stay within the row, as neither
// is checked.
template <typename T>
std::vector<T> Row(const GPESurf& s, int y, int x0, int n) {
    std::vector<T> out(static_cast<size_t>(n));
    std::memcpy(out.data(), s.GetPtr(x0, y), n * sizeof(T));
    return out;
}

// Goes pixel by pixel through GetPtr, so padding bytes at the end of a row keep their content. T
// must be exactly one pixel wide, since a wider one would spill into the next pixel.
template <typename T>
void Fill(GPESurf& s, T v) {
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) std::memcpy(s.GetPtr(x, y), &v, sizeof v);
}

// Writes the row from x = 0. Its length is not checked against the width, so callers pass at most
// one full row.
template <typename T>
void Put(GPESurf& s, int y, std::vector<T> row) {
    std::memcpy(s.GetPtr(0, y), row.data(), row.size() * sizeof(T));
}

// Installs its own device as the one GetGPE() hands out before each test body runs. GoogleTest
// builds a new fixture object per test, so the lists of recorded calls start empty each time.
class DdiFixture : public ::testing::Test {
protected:
    void SetUp() override { gTestDevice = &device; }
    // The 8 x 8 primary plays no part in these tests. They draw between surfaces of their own,
    // which may be larger than it.
    RecordingDevice device{8, 8, gpe16Bpp};
};

using MonoExpansion = DdiFixture;

TEST_F(MonoExpansion, ZeroBitsTakeTheFirstEntryAndOneBitsTheSecond) {
    GPESurf mono(10, 2, gpe1Bpp), dst(10, 2, gpe16Bpp);
    auto* m = static_cast<BYTE*>(mono.Buffer());
    m[0] = 0xB2, m[1] = 0x40;                           // 1011 0010 01
    // The second row starts one stride after the first, not two bytes after it, because rows may
    // be padded.
    m[mono.Stride()] = 0x4D, m[mono.Stride() + 1] = 0x80;  // 0100 1101 10
    Fill<uint16_t>(dst, 0x5555);
    // Entry 0 is the colour for 0 bits and entry 1 the colour for 1 bits, already in the
    // destination's 16-bit layout.
    ULONG colors[2] = {0x001F, 0xF800};
    XLATEOBJ xlo{XO_TABLE, PAL_INDEXED, PAL_BITFIELDS, 2, colors, {}, {}};
    SURFOBJ sd = BitmapObject(dst, &device), ss = BitmapObject(mono, &device);
    RECTL all{0, 0, 10, 2};
    POINTL origin{0, 0};
    auto bitBlt = LibraryEntry<PFN_DrvBitBlt>(INDEX_DrvBitBlt);
    // 0xCCCC is SRCCOPY in both the foreground and the background byte, so the null mask makes no
    // difference.
    ASSERT_TRUE(bitBlt(&sd, &ss, nullptr, nullptr, &xlo, &all, &origin, nullptr, nullptr, nullptr, 0xCCCC));
    const uint16_t F = 0xF800, B = 0x001F;
    // The leftmost pixel is the highest bit: 0xB2 is 1011 0010, giving F B F F B B F B, and the
    // top two bits of 0x40 add B F.
    EXPECT_EQ(Row<uint16_t>(dst, 0, 0, 10), (std::vector<uint16_t>{F, B, F, F, B, B, F, B, B, F}));
    EXPECT_EQ(Row<uint16_t>(dst, 1, 0, 10), (std::vector<uint16_t>{B, F, B, B, F, F, B, F, F, B}));

    // A source that starts inside a byte: bits 3..7 of row 0 are 1 0 0 1 0.
    RECTL part{2, 0, 7, 1};
    // Source x = 3 lands on destination x = 2, so the two sides have different bit positions. The
    // five bits 1 0 0 1 0 become F B B F B at x = 2..6.
    POINTL from{3, 0};
    // Restores the filler left over from the first copy, so that the pixels at x = 0, 1 and 7..9
    // prove the blit stayed inside its rectangle.
    Fill<uint16_t>(dst, 0x5555);
    ASSERT_TRUE(bitBlt(&sd, &ss, nullptr, nullptr, &xlo, &part, &from, nullptr, nullptr, nullptr, 0xCCCC));
    EXPECT_EQ(Row<uint16_t>(dst, 0, 0, 10),
              (std::vector<uint16_t>{0x5555, 0x5555, F, B, B, F, B, 0x5555, 0x5555, 0x5555}));
}

using ColourKey = DdiFixture;

TEST_F(ColourKey, SourcePixelsEqualToTheKeyLeaveTheDestination) {
    const uint32_t K = 0x00FF00FF, A = 0x00102030, B = 0x00405060, C = 0x00708090, D = 0x00A0B0C0,
                   O = 0x11111111;
    GPESurf src(4, 2, gpe32Bpp), dst(4, 2, gpe32Bpp);
    Put<uint32_t>(src, 0, {K, A, K, B});
    Put<uint32_t>(src, 1, {C, K, D, K});
    // O equals neither the key nor a source colour, so a pixel still holding it was skipped and
    // not copied.
    Fill<uint32_t>(dst, O);
    SURFOBJ sd = BitmapObject(dst, &device), ss = BitmapObject(src, &device);
    RECTL rect{0, 0, 4, 2};
    auto transparentBlt = LibraryEntry<PFN_DrvTransparentBlt>(INDEX_DrvTransparentBlt);
    // With no translation object the key is compared with the source pixel as it stands. Row 0 is
    // K A K B, so only x = 1 and x = 3 are written.
    ASSERT_TRUE(transparentBlt(&sd, &ss, nullptr, nullptr, &rect, &rect, K));
    EXPECT_EQ(Row<uint32_t>(dst, 0, 0, 4), (std::vector<uint32_t>{O, A, O, B}));
    EXPECT_EQ(Row<uint32_t>(dst, 1, 0, 4), (std::vector<uint32_t>{C, O, D, O}));
}

TEST_F(ColourKey, KeyIsComparedWithTheTranslatedColour) {
    // Indices 1 and 3 both translate to the key; index 2 does not.
    GPESurf src(4, 1, gpe8Bpp), dst(4, 1, gpe16Bpp);
    Put<uint8_t>(src, 0, {1, 2, 3, 2});
    Fill<uint16_t>(dst, 0x0101);
    ULONG table[4] = {0, 0x07E0, 0xF81F, 0x07E0};
    XLATEOBJ xlo{XO_TABLE, PAL_INDEXED, PAL_BITFIELDS, 4, table, {}, {}};
    SURFOBJ sd = BitmapObject(dst, &device), ss = BitmapObject(src, &device);
    RECTL rect{0, 0, 4, 1};
    auto transparentBlt = LibraryEntry<PFN_DrvTransparentBlt>(INDEX_DrvTransparentBlt);
    // The indices 1 2 3 2 translate to 07E0 F81F 07E0 F81F, so x = 0 and x = 2 are skipped.
    // Comparing the key with the raw indices would match nothing, and all four pixels would be
    // written.
    ASSERT_TRUE(transparentBlt(&sd, &ss, nullptr, &xlo, &rect, &rect, 0x07E0));
    EXPECT_EQ(Row<uint16_t>(dst, 0, 0, 4), (std::vector<uint16_t>{0x0101, 0xF81F, 0x0101, 0xF81F}));
}

using Stretch = DdiFixture;

TEST_F(Stretch, EnlargesByRepeatingAndShrinksBySkipping) {
    const uint32_t A = 0xA, B = 0xB, C = 0xC, D = 0xD, O = 0;
    GPESurf small(2, 2, gpe32Bpp), big(4, 4, gpe32Bpp), row(4, 1, gpe32Bpp), half(2, 1, gpe32Bpp);
    Put<uint32_t>(small, 0, {A, B});
    Put<uint32_t>(small, 1, {C, D});
    Put<uint32_t>(row, 0, {A, B, C, D});
    Fill<uint32_t>(big, O);
    SURFOBJ sBig = BitmapObject(big, &device), sSmall = BitmapObject(small, &device),
            sRow = BitmapObject(row, &device), sHalf = BitmapObject(half, &device);
    auto anyBlt = LibraryEntry<PFN_DrvAnyBlt>(INDEX_DrvAnyBlt);
    RECTL r4{0, 0, 4, 4}, r2{0, 0, 2, 2};
    // Both axes double, so destination columns 0 and 1 read source column 0, and columns 2 and 3
    // read column 1. Rows follow the same pattern.
    ASSERT_TRUE(anyBlt(&sBig, &sSmall, nullptr, nullptr, nullptr, &r4, &r2, nullptr, nullptr, nullptr, 0xCCCC));
    EXPECT_EQ(Row<uint32_t>(big, 0, 0, 4), (std::vector<uint32_t>{A, A, B, B}));
    EXPECT_EQ(Row<uint32_t>(big, 1, 0, 4), (std::vector<uint32_t>{A, A, B, B}));
    EXPECT_EQ(Row<uint32_t>(big, 2, 0, 4), (std::vector<uint32_t>{C, C, D, D}));
    EXPECT_EQ(Row<uint32_t>(big, 3, 0, 4), (std::vector<uint32_t>{C, C, D, D}));
    // One recorded entry means the whole enlargement went through a single call of the blit
    // routine, marked as a stretch.
    ASSERT_EQ(device.bltParms.size(), 1u);
    EXPECT_TRUE(device.bltParms[0].bltFlags & BLT_STRETCH);

    RECTL r41{0, 0, 4, 1}, r21{0, 0, 2, 1};
    // Halving takes source columns 0 and 2, which gives A and C. B and D are dropped and not
    // averaged in.
    ASSERT_TRUE(anyBlt(&sHalf, &sRow, nullptr, nullptr, nullptr, &r21, &r41, nullptr, nullptr, nullptr, 0xCCCC));
    EXPECT_EQ(Row<uint32_t>(half, 0, 0, 2), (std::vector<uint32_t>{A, C}));
}

TEST_F(Stretch, ClipLimitsThePixelsButNotTheMapping) {
    const uint32_t A = 0xA, B = 0xB, O = 0x7;
    GPESurf src(2, 1, gpe32Bpp), dst(4, 1, gpe32Bpp);
    Put<uint32_t>(src, 0, {A, B});
    Fill<uint32_t>(dst, O);
    SURFOBJ sd = BitmapObject(dst, &device), ss = BitmapObject(src, &device);
    CLIPOBJ clip{RECTL{1, 0, 3, 1}, DC_RECT, 0, nullptr};
    RECTL d{0, 0, 4, 1}, s{0, 0, 2, 1};
    auto anyBlt = LibraryEntry<PFN_DrvAnyBlt>(INDEX_DrvAnyBlt);
    // Unclipped, the row would be A A B B, and the clip keeps x = 1 and 2 of it, hence A B.
    // Restarting the doubling at the clip's left edge would give A A instead.
    ASSERT_TRUE(anyBlt(&sd, &ss, nullptr, &clip, nullptr, &d, &s, nullptr, nullptr, nullptr, 0xCCCC));
    EXPECT_EQ(Row<uint32_t>(dst, 0, 0, 4), (std::vector<uint32_t>{O, A, B, O}));
}

}  // namespace
