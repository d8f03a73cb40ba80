// Surfaces, palettes and the DirectDraw device defaults of the library.
#include <gtest/gtest.h>

#include "platform/gpe/ddgpe.h"
#include "platform/gpe/palette.h"

namespace {

// Strides are whole bytes rounded up to four: 5 pixels of 3 bytes make 15, then 16, and 33 one-bit
// pixels need 5 bytes, then 8.
TEST(SurfaceTest, SystemMemoryRowsArePaddedToFourBytes) {
    GPESurf s16(100, 50, gpe16Bpp), s24(5, 2, gpe24Bpp), s1(33, 2, gpe1Bpp);
    EXPECT_EQ(s16.Stride(), 200);
    EXPECT_EQ(s24.Stride(), 16);
    EXPECT_EQ(s1.Stride(), 8);
    EXPECT_NE(s16.Buffer(), nullptr);
    EXPECT_FALSE(s16.InVideoMemory());
    // Asks for 2^22 bytes a row times 2^20 rows, or 2^42 bytes. The failure shows as a null
    // buffer, which callers have to check.
    GPESurf huge(1 << 20, 1 << 20, gpe32Bpp);  // more than the address of an int
    EXPECT_EQ(huge.Buffer(), nullptr);
}

TEST(SurfaceTest, BottomUpWrapperAddressesRowsBackwards) {
    BYTE bits[4 * 3] = {};
    // The pointer given is row 0, the last in memory, and the negative stride steps back from it.
    // Row 2 starts at 8 - 2 * 4 = 0, so its pixel 1 is byte 1.
    GPESurf s(4, 3, bits + 8, -4, gpe8Bpp);
    EXPECT_EQ(s.GetPtr(1, 0), bits + 9);
    EXPECT_EQ(s.GetPtr(1, 2), bits + 1);
}

TEST(SurfaceTest, VideoSurfaceCarriesOffsetAndFormat) {
    BYTE bits[64] = {};
    // The drawable width of 6 is kept apart from the allocated 8. Without a pixel format the depth
    // decides, and 16 bits gives 565.
    DDGPESurf derived(8, 2, 6, 2, bits, 16, 0x2000, gpe16Bpp);
    EXPECT_TRUE(derived.InVideoMemory());
    EXPECT_EQ(derived.OffsetInVideoMemory(), 0x2000u);
    EXPECT_EQ(derived.ScreenWidth(), 6);
    EXPECT_EQ(derived.PixelFormat(), ddgpePixelFormat_565);
    EXPECT_EQ(derived.FormatPtr()->maskCount, 3);
    EXPECT_EQ(derived.FormatPtr()->masks[0], 0xF800u);
    // An explicit pixel format wins over the depth's default, which for 32 bits would be 8888.
    DDGPESurf given(8, 2, 8, 2, bits, 32, 0, gpe32Bpp, ddgpePixelFormat_8880);
    EXPECT_EQ(given.PixelFormat(), ddgpePixelFormat_8880);
    EXPECT_EQ(given.FormatPtr()->maskCount, 3);
}

TEST(SurfaceTest, BindingFollowsTheRecordAndEndsWithTheSurface) {
    // A made-up address: binding and lookup may use it as a key but must not read through it.
    auto* record = reinterpret_cast<DDRAWI_DDRAWSURFACE_LCL*>(0x1234);
    EXPECT_EQ(DDGPESurf::GetDDGPESurf(nullptr), nullptr);
    EXPECT_EQ(DDGPESurf::GetDDGPESurf(record), nullptr);
    {
        DDGPESurf first(4, 4, gpe8Bpp, ddgpePixelFormat_8bpp);
        first.Bind(record);
        EXPECT_EQ(DDGPESurf::GetDDGPESurf(record), &first);
        DDGPESurf second(4, 4, gpe8Bpp, ddgpePixelFormat_8bpp);
        // A record stands for one surface at a time, so the earlier one has to lose its link as
        // well. Otherwise its destruction could remove a binding that now belongs to the other.
        second.Bind(record);  // the record now stands for the second one
        EXPECT_EQ(DDGPESurf::GetDDGPESurf(record), &second);
        EXPECT_EQ(first.BoundRecord(), nullptr);
    }
    // Both surfaces are gone by now, so an entry left behind would hand out a dangling pointer.
    EXPECT_EQ(DDGPESurf::GetDDGPESurf(record), nullptr);
}

TEST(FormatTest, SurfaceFormatsMapToPixelFormats) {
    const struct {
        EGPEFormat format;
        int bpp;
        EDDGPEPixelFormat code;
    } rows[] = {{gpe1Bpp, 1, ddgpePixelFormat_1bpp},   {gpe2Bpp, 2, ddgpePixelFormat_2bpp},
                {gpe4Bpp, 4, ddgpePixelFormat_4bpp},   {gpe8Bpp, 8, ddgpePixelFormat_8bpp},
                {gpe16Bpp, 16, ddgpePixelFormat_565},  {gpe24Bpp, 24, ddgpePixelFormat_8880},
                {gpe32Bpp, 32, ddgpePixelFormat_8888}, {gpeUndefined, 0, ddgpePixelFormat_UnknownFormat}};
    for (const auto& r : rows) {
        EXPECT_EQ(BppOf(r.format), r.bpp) << r.format;
        EXPECT_EQ(EGPEFormatToEDDGPEPixelFormat(r.format), r.code) << r.format;
    }
}

TEST(FormatTest, DetectPixelFormatByMasks) {
    DDGPE device;
    // Masks are in the order red, green, blue, alpha. The alpha mask alone separates 5551 from
    // 5550 and 8888 from 8880, and 32-bit masks with red and blue exchanged are refused.
    const struct {
        EGPEFormat format;
        ULONG masks[4];
        SCODE result;
        EDDGPEPixelFormat code;
    } rows[] = {
        {gpe16Bpp, {0xF800, 0x7E0, 0x1F, 0}, S_OK, ddgpePixelFormat_565},
        {gpe16Bpp, {0x7C00, 0x3E0, 0x1F, 0x8000}, S_OK, ddgpePixelFormat_5551},
        {gpe16Bpp, {0xF00, 0xF0, 0xF, 0xF000}, S_OK, ddgpePixelFormat_4444},
        {gpe16Bpp, {0x7C00, 0x3E0, 0x1F, 0}, S_OK, ddgpePixelFormat_5550},
        {gpe24Bpp, {0xFF0000, 0xFF00, 0xFF, 0}, S_OK, ddgpePixelFormat_8880},
        {gpe32Bpp, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, S_OK, ddgpePixelFormat_8888},
        {gpe32Bpp, {0xFF0000, 0xFF00, 0xFF, 0}, S_OK, ddgpePixelFormat_8880},
        {gpe32Bpp, {0xFF, 0xFF00, 0xFF0000, 0}, E_INVALIDARG, ddgpePixelFormat_UnknownFormat},
        {gpe8Bpp, {0, 0, 0, 0}, S_OK, ddgpePixelFormat_8bpp},
    };
    for (const auto& r : rows) {
        // Starts as unknown, so the refused row holds whether the call writes that value or leaves
        // the output alone.
        EDDGPEPixelFormat code = ddgpePixelFormat_UnknownFormat;
        EXPECT_EQ(device.DetectPixelFormat(r.format, r.masks, &code), r.result) << r.masks[0];
        EXPECT_EQ(code, r.code) << r.masks[0];
    }
}

TEST(DeviceDefaultsTest, LibraryAllocationHasNoVideoMemory) {
    DDGPE device;
    // Starts as a non-null dummy, so the check below proves that a failed allocation clears the
    // caller's pointer.
    DDGPESurf* surf = reinterpret_cast<DDGPESurf*>(1);
    EXPECT_EQ(device.AllocSurface(&surf, 16, 16, gpe16Bpp, ddgpePixelFormat_565, GPE_REQUIRE_VIDEO_MEMORY),
              E_OUTOFMEMORY);
    EXPECT_EQ(surf, nullptr);
    // A preference falls back to system memory, where the requirement above fails. The caller owns
    // the surface and deletes it.
    ASSERT_EQ(device.AllocSurface(&surf, 16, 16, gpe16Bpp, ddgpePixelFormat_565, GPE_PREFER_VIDEO_MEMORY), S_OK);
    EXPECT_FALSE(surf->InVideoMemory());
    delete surf;

    auto* record = reinterpret_cast<DDRAWI_DDRAWSURFACE_LCL*>(0x5678);
    BYTE bits[64];
    // Wrapping creates a surface over the caller's pixels and binds it to the record. Freeing goes
    // by the record and must leave the pixels alone, since they are on the stack here.
    ASSERT_EQ(device.WrapSurface(record, 4, 4, gpe32Bpp, ddgpePixelFormat_8888, bits, 16), S_OK);
    DDGPESurf* wrapped = DDGPESurf::GetDDGPESurf(record);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->Buffer(), bits);
    device.FreeSurface(record);
    EXPECT_EQ(DDGPESurf::GetDDGPESurf(record), nullptr);
}

TEST(PaletteTest, IndexedAndBitFieldPalettes) {
    // The entries are passed as ULONGs, one four-byte PALETTEENTRY to each.
    HPALETTE indexed = EngCreatePalette(PAL_INDEXED, 256, reinterpret_cast<const ULONG*>(GPEDefaultPalette()), 0, 0, 0);
    const GPEPalette* pal = GPEPaletteFromHandle(indexed);
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(pal->cColors, 256u);
    const PALETTEENTRY last = PaletteEntryOf(*pal, 255);
    EXPECT_EQ(last.peRed, 0xFF);
    EXPECT_EQ(last.peGreen, 0xFF);
    EXPECT_EQ(last.peBlue, 0xFF);
    EXPECT_EQ(PaletteEntryOf(*pal, 1).peRed, 0x80);
    EXPECT_TRUE(EngDeletePalette(indexed));

    const ULONG four[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    HPALETTE fields = EngCreatePalette(PAL_BITFIELDS, 4, four, 0, 0, 0);
    ASSERT_NE(GPEPaletteFromHandle(fields), nullptr);
    EXPECT_EQ(GPEPaletteFromHandle(fields)->colors[3], 0xFF000000u);
    EngDeletePalette(fields);
    // With a count of zero the three masks come from the last arguments in place of an array, and
    // the palette still reports three colours.
    HPALETTE three = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x7E0, 0x1F);
    ASSERT_NE(GPEPaletteFromHandle(three), nullptr);
    EXPECT_EQ(GPEPaletteFromHandle(three)->cColors, 3u);
    EngDeletePalette(three);

    // The count has to be refused before any colour is read, because the array holds only four.
    // Bit fields take at most four masks, and an unknown mode is refused too.
    EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 257, four, 0, 0, 0), nullptr);
    EXPECT_EQ(EngCreatePalette(PAL_BITFIELDS, 5, four, 0, 0, 0), nullptr);
    EXPECT_EQ(EngCreatePalette(7, 3, four, 0, 0, 0), nullptr);
}

}  // namespace
