// The specialised routines of the emulated blit against its general path, on
// the same random surfaces: every byte of the destination must agree.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/gpe/emulated_blt_paths.h"
#include "platform/gpe/gpe.h"

namespace {

using gpe_emulated::GeneralBlt;
using gpe_emulated::SpecialisedBlt;

// Same is a separate surface in the destination's depth and Overlap is the destination itself.
// Raw16 is a 16-bit source with neither lookup table nor converter, whatever the destination's
// depth.
enum class Source { None, Same, Lookup8, Mono, Convert32, Raw16, Overlap };
// Solid travels in solidColor. The 8 x 8 brush has power-of-two sides, while BrushOdd is 5 x 3, so
// its tiling cannot be wrapped with a bit mask.
enum class Pattern { None, Solid, Brush8, BrushOdd };

struct Case {
    std::string name;
    // The low byte is the operation where a mask bit is set, the high byte where it is clear.
    // Equal halves need no mask, and Scene then makes none.
    ULONG rop4;
    Source source;
    Pattern pattern;
    LONG ox = 0, oy = 0;  // overlapping source: its offset from the destination
    // A keyed case needs a source and no Solid pattern: the key travels in solidColor, which Solid
    // would overwrite.
    bool keyed = false;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Scrambler : public ColorConverter {
public:
    // The result depends on the value alone, so it does not matter how often or in what order each
    // path converts pixels.
    ULONG Scramble(ULONG v) { return (v * 2654435761u) ^ (v >> 7); }
};

// Fills whole strides, padding included, so the later comparison also covers the bytes after a
// row's last pixel.
void Randomise(GPESurf& s, std::mt19937& rng) {
    for (int y = 0; y < s.Height(); ++y) {
        BYTE* row = s.GetPtr(0, y);
        for (int i = 0; i < s.Stride(); ++i) row[i] = static_cast<BYTE>(rng());
    }
}

// Masks with whole bytes of ones and zeros too, which the masked copy passes
// over eight pixels at a time.
void RandomiseMask(GPESurf& s, std::mt19937& rng) {
    for (int y = 0; y < s.Height(); ++y) {
        BYTE* row = s.GetPtr(0, y);
        for (int i = 0; i < s.Stride(); ++i) {
            const unsigned pick = rng() % 3;
            row[i] = pick == 0 ? 0x00 : pick == 1 ? 0xFF : static_cast<BYTE>(rng());
        }
    }
}

// Sets about a third of a surface's pixels to the key.
void Sprinkle(GPESurf& s, ULONG key, std::mt19937& rng) {
    // Copies the low bytes of the key, as many as a pixel has, which relies on a little-endian
    // machine.
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            if (rng() % 3 == 0) std::memcpy(s.GetPtr(x, y), &key, s.BytesPerPixel());
}

// Takes the surface as one run starting at row 0, so it needs rows stored top down with a positive
// stride.
std::vector<BYTE> Bytes(const GPESurf& s) {
    const BYTE* first = s.GetPtr(0, 0);
    return std::vector<BYTE>(first, first + static_cast<size_t>(s.Stride()) * s.Height());
}

// The bytes must come from Bytes on the same surface, since the length is taken from the vector.
void Restore(GPESurf& s, const std::vector<BYTE>& bytes) {
    std::memcpy(s.GetPtr(0, 0), bytes.data(), bytes.size());
}

// Sized so that unclipped overlapping sources stay inside. The left edge is at most 8, so a width
// of 67 ends at 75 and an offset of 4 at 79. The top is at most 5, so a height of 5 ends at 10 and
// an offset of 2 at 12.
constexpr int kSurfaceWidth = 80, kSurfaceHeight = 12;

// One blit of a case on one depth and width: surfaces, rectangles and record.
struct Scene {
    // The record ends up pointing at this object's own surfaces, rectangles and table, so a Scene
    // must stay where it was built and outlive every blit made with its record.
    Scene(const Case& c, EGPEFormat format, LONG width, std::mt19937& rng)
        : dst(kSurfaceWidth, kSurfaceHeight, format) {
        const int bpp = BppOf(format);
        Randomise(dst, rng);
        // Heights run from 1 to 5. At width 35 the height is 1 and the rectangle also hangs one
        // row off the top, so nothing of it is visible; the routine is still expected to accept
        // that blit.
        const LONG height = 1 + width % 5;
        // Some rectangles hang off the left or top and are clipped.
        const bool hangs = width % 7 == 0;
        const LONG left = hangs ? -3 : 4 + static_cast<LONG>(rng() % (kSurfaceWidth - 67 - 8));
        const LONG top = hangs ? -1 : 2 + static_cast<LONG>(rng() % (kSurfaceHeight - 8));
        dstRect = RECTL{left, top, left + width, top + height};
        parms.pDst = &dst;
        parms.prclDst = &dstRect;
        parms.rop4 = c.rop4;
        parms.solidColor = kNoSolidColor;
        parms.xPositive = parms.yPositive = 1;

        // The last branch serves Same and Overlap, which share the destination's depth.
        const EGPEFormat srcFormat = c.source == Source::Lookup8     ? gpe8Bpp
                                     : c.source == Source::Mono      ? gpe1Bpp
                                     : c.source == Source::Convert32 ? gpe32Bpp
                                     : c.source == Source::Raw16     ? gpe16Bpp
                                                                     : format;
        if (c.source == Source::Overlap) {
            parms.pSrc = &dst;
            srcRect = RECTL{dstRect.left + c.ox, dstRect.top + c.oy, dstRect.right + c.ox, dstRect.bottom + c.oy};
            // Draws towards the side the source lies on, so each pixel is read before it is
            // overwritten. With ox = 3, pixel 10 reads pixel 13, which left-to-right drawing
            // reaches three steps later; with ox = -4 the order must be right to left.
            parms.xPositive = c.ox >= 0;
            parms.yPositive = c.oy >= 0;
        } else if (c.source != Source::None) {
            // The size differs from the destination's, and so does the stride: at 8 bits per pixel
            // 76 bytes against 80. A routine that stepped both surfaces by one stride would read
            // the wrong rows.
            src = std::make_unique<GPESurf>(kSurfaceWidth - 5, kSurfaceHeight + 2, srcFormat);
            Randomise(*src, rng);
            parms.pSrc = src.get();
            // A start of 1 to 6 puts the first pixel of a one-bit source inside a byte. The
            // furthest column is 6 + 67 = 73, within the 75 available.
            const LONG sx = hangs ? 1 : static_cast<LONG>(rng() % 7), sy = static_cast<LONG>(rng() % 4);
            srcRect = RECTL{sx, sy, sx + width, sy + height};
        }
        if (parms.pSrc) parms.prclSrc = &srcRect;
        if (c.source == Source::Lookup8 || c.source == Source::Mono) {
            // Entries are random over their full width, so both paths must cut them to the
            // destination's depth alike.
            for (ULONG& e : lookup) e = static_cast<ULONG>(rng());
            parms.pLookup = lookup;
        }
        if (c.source == Source::Convert32) {
            // The cast turns a Scrambler member into a ColorConverter member pointer. Calling it
            // is valid only on an object that really is a Scrambler, so pColorConverter has to be
            // set along with it.
            parms.pConvert = static_cast<ULONG (ColorConverter::*)(ULONG)>(&Scrambler::Scramble);
            parms.pColorConverter = &scrambler;
        }
        if (c.keyed) {
            parms.bltFlags |= BLT_TRANSPARENT;
            // Cuts the key to a value a pixel can hold, such as 16 bits under 0xFFFF. Depth 32 is
            // handled apart because shifting a 32-bit one by 32 is undefined.
            parms.solidColor = static_cast<ULONG>(rng()) & (bpp == 32 ? 0xFFFFFFFFu : (1u << bpp) - 1);
            Sprinkle(c.source == Source::Overlap ? dst : *src, parms.solidColor, rng);
        }

        if (c.pattern == Pattern::Solid) {
            // Bits above the depth must not reach the pixels.
            parms.solidColor = static_cast<ULONG>(rng());
        } else if (c.pattern != Pattern::None) {
            brush = c.pattern == Pattern::Brush8 ? std::make_unique<GPESurf>(8, 8, format)
                                                 : std::make_unique<GPESurf>(5, 3, format);
            Randomise(*brush, rng);
            parms.pBrush = brush.get();
            // Origins run from -9 to 9 and -6 to 6, so tiling is also tried from negative
            // positions. The casts come before the subtraction because the generator's unsigned
            // values would wrap below zero.
            brushOrg = POINTL{static_cast<LONG>(rng() % 19) - 9, static_cast<LONG>(rng() % 13) - 6};
            parms.pptlBrush = &brushOrg;
        }
        if ((c.rop4 & 0xFF) != (c.rop4 >> 8)) {
            mask = std::make_unique<GPESurf>(kSurfaceWidth + 9, kSurfaceHeight, gpe1Bpp);
            RandomiseMask(*mask, rng);
            parms.pMask = mask.get();
            // The mask starts 1 to 9 pixels in, mostly off a byte boundary, and ends at 76 at the
            // latest, within its 89.
            const LONG mx = 1 + static_cast<LONG>(rng() % 9), my = static_cast<LONG>(rng() % 2);
            maskRect = RECTL{mx, my, mx + width, my + height};
            parms.prclMask = &maskRect;
        }
    }

    GPESurf dst;
    std::unique_ptr<GPESurf> src, brush, mask;
    RECTL dstRect{}, srcRect{}, maskRect{};
    POINTL brushOrg{};
    ULONG lookup[256] = {};
    Scrambler scrambler;
    GPEBltParms parms{};
};

class SpecialisedBltTest : public ::testing::TestWithParam<Case> {};

// Draws each scene twice from identical pixels. The restore between the runs is needed because
// many operations read the destination, and an overlapping source is part of it.
TEST_P(SpecialisedBltTest, DrawsEveryByteAsTheGeneralPath) {
    const Case& c = GetParam();
    for (const EGPEFormat format : {gpe8Bpp, gpe16Bpp, gpe24Bpp, gpe32Bpp}) {
        // Widths 1 to 67 pass 8, 16, 32 and 64, so a loop that works in blocks is tried just
        // below, at and just above those sizes.
        for (LONG width = 1; width <= 67; ++width) {
            // The seed comes only from the operation, depth and width, so a failing scene can be
            // repeated without running those before it.
            std::mt19937 rng(static_cast<unsigned>(c.rop4 * 131 + format * 67 + width));
            Scene scene(c, format, width, rng);
            const std::vector<BYTE> start = Bytes(scene.dst);
            // Tells a declined blit apart from one drawn wrongly; the comparison below would
            // report both as differing bytes.
            ASSERT_TRUE(SpecialisedBlt(&scene.parms))
                << BppOf(format) << " bpp, width " << width << ": the general path took it";
            const std::vector<BYTE> fast = Bytes(scene.dst);
            Restore(scene.dst, start);
            ASSERT_EQ(GeneralBlt(&scene.parms), S_OK);
            const std::vector<BYTE> reference = Bytes(scene.dst);
            // Walks the whole surface, so a write outside the rectangle fails too. At 16 bits per
            // pixel a row is 160 bytes, so index 165 is reported as byte 5 of row 1.
            for (size_t i = 0; i < reference.size(); ++i) {
                ASSERT_EQ(fast[i], reference[i])
                    << BppOf(format) << " bpp, width " << width << ": byte " << i % scene.dst.Stride()
                    << " of row " << i / scene.dst.Stride();
            }
        }
    }
}

// Builds 102 cases: 16 with brushes, 63 with sources, 18 masked and 5 keyed.
std::vector<Case> Cases() {
    struct Named {
        const char* name;
        BYTE rop;
    };
    // Each code is the operation applied to pattern 0xF0, source 0xCC and destination 0xAA.
    // PatInvert is 0xF0 ^ 0xAA = 0x5A, and NotPatAndDst is 0x0F & 0xAA = 0x0A.
    const Named brushRops[] = {{"PatCopy", 0xF0},   {"PatInvert", 0x5A}, {"DstInvert", 0x55},
                               {"PatAndDst", 0xA0}, {"PatOrDst", 0xFA},  {"NotPatAndDst", 0x0A}};
    // By the same rule SrcErase is 0xCC & 0x55 = 0x44, and MergePaint is 0x33 | 0xAA = 0xBB.
    const Named sourceRops[] = {{"SrcCopy", 0xCC},  {"SrcPaint", 0xEE},    {"SrcAnd", 0x88},
                                {"SrcInvert", 0x66}, {"SrcErase", 0x44},   {"NotSrcCopy", 0x33},
                                {"MergePaint", 0xBB}};
    struct NamedSource {
        const char* name;
        Source source;
        LONG ox, oy;
    };
    const NamedSource sources[] = {
        {"Same", Source::Same, 0, 0},           {"Lookup8", Source::Lookup8, 0, 0},
        {"Mono", Source::Mono, 0, 0},           {"Convert32", Source::Convert32, 0, 0},
        {"Raw16", Source::Raw16, 0, 0},         {"OverlapDownRight", Source::Overlap, 3, 2},
        {"OverlapUpLeft", Source::Overlap, -3, -2}, {"OverlapRight", Source::Overlap, 4, 0},
        {"OverlapLeft", Source::Overlap, -4, 0}};
    const std::pair<const char*, Pattern> patterns[] = {
        {"Solid", Pattern::Solid}, {"Brush8", Pattern::Brush8}, {"BrushOdd", Pattern::BrushOdd}};

    std::vector<Case> cases;
    for (const Named& r : brushRops) {
        const ULONG rop4 = static_cast<ULONG>(r.rop | (r.rop << 8));
        // Inverting the destination uses no pattern, so one case without a brush is enough.
        if (r.rop == 0x55) {
            cases.push_back({r.name, rop4, Source::None, Pattern::None});
            continue;
        }
        for (const auto& [name, pattern] : patterns)
            cases.push_back({std::string(r.name) + name, rop4, Source::None, pattern});
    }
    for (const Named& r : sourceRops)
        for (const NamedSource& s : sources)
            cases.push_back({std::string(r.name) + s.name, static_cast<ULONG>(r.rop | (r.rop << 8)), s.source, Pattern::None, s.ox, s.oy});
    // In 0xAACC the low 0xCC copies the source where the mask is set and the high 0xAA keeps the
    // destination elsewhere; 0xCCAA swaps the two.
    for (const auto& [name, rop4] : {std::pair{"MaskCopyWhereSet", 0xAACCu}, std::pair{"MaskCopyWhereClear", 0xCCAAu}})
        for (const NamedSource& s : sources)
            cases.push_back({std::string(name) + s.name, rop4, s.source, Pattern::None, s.ox, s.oy});
    // Scene cuts the key to the destination's depth, so only sources of that depth are keyed.
    for (const NamedSource& s : sources) {
        if (s.source == Source::Same || s.source == Source::Overlap)
            cases.push_back({std::string("Keyed") + s.name, 0xCCCC, s.source, Pattern::None, s.ox, s.oy, true});
    }
    return cases;
}

// The names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Routines, SpecialisedBltTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

// Where the caller's direction would have the general path read pixels it
// has already written, or a brush or mask shares the destination's memory,
// the specialised routines leave the blit to it.
TEST(SpecialisedBltFallBack, OrderDependentBlitsKeepTheGeneralPath) {
    std::mt19937 rng(5);
    GPESurf surf(40, 10, gpe16Bpp), brush(8, 8, gpe32Bpp);
    Randomise(surf, rng);
    struct FallBack {
        const char* name;
        LONG ox, oy;
        int xPositive, yPositive;
        ULONG rop4;
        GPESurf* brush;
    };
    // In the first row pixel 20 reads pixel 23, which right-to-left drawing has already changed.
    // In the fourth, row 5 reads row 3, already drawn from the top.
    const FallBack cases[] = {
        {"source right, drawn right to left", 3, 0, 0, 1, 0x6666, nullptr},
        {"source left, drawn left to right", -3, 0, 1, 1, 0x6666, nullptr},
        {"source below, drawn bottom up", 0, 2, 1, 0, 0x8888, nullptr},
        {"source above, drawn top down", 1, -2, 1, 1, 0xEEEE, nullptr},
        {"brush of another depth", 0, 0, 1, 1, 0x5A5A, &brush},
        {"brush in the destination's memory", 0, 0, 1, 1, 0x5A5A, &surf},
    };
    for (const FallBack& f : cases) {
        RECTL dst{10, 3, 30, 7}, src{10 + f.ox, 3 + f.oy, 30 + f.ox, 7 + f.oy};
        POINTL org{1, 1};
        GPEBltParms p{};
        p.pDst = &surf;
        p.prclDst = &dst;
        p.rop4 = f.rop4;
        p.solidColor = kNoSolidColor;
        p.xPositive = f.xPositive;
        p.yPositive = f.yPositive;
        if (f.brush) {
            p.pBrush = f.brush;
            p.pptlBrush = &org;
        } else {
            p.pSrc = &surf;
            p.prclSrc = &src;
        }
        const std::vector<BYTE> before = Bytes(surf);
        EXPECT_FALSE(SpecialisedBlt(&p)) << f.name;
        // Declining must leave the destination untouched, because the general path then starts
        // from those pixels.
        EXPECT_EQ(Bytes(surf), before) << f.name << ": drew before falling back";
        // And the library's entry draws what the general path draws.
        GPE gpe;
        ASSERT_EQ(gpe.EmulatedBlt(&p), S_OK);
        const std::vector<BYTE> viaEntry = Bytes(surf);
        // The general path needs the same starting pixels as the entry point had, or these
        // order-dependent results would differ.
        Restore(surf, before);
        ASSERT_EQ(GeneralBlt(&p), S_OK);
        EXPECT_EQ(viaEntry, Bytes(surf)) << f.name;
        Restore(surf, before);
    }
}

}  // namespace
