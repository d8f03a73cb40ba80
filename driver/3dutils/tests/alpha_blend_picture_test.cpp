// Alpha blends as a program makes them, through the graphics subsystem's
// AlphaBlend onto the screen, with SilverlightHWAccelerated set on the chips
// that present on the 3D engine. What the monitor shows is held against the
// class library's blend of the same request on system-memory copies and
// against pixman's OVER; every row must have been drawn by the 3D engine.
#include <string>
#include <vector>

#include "driver/3dutils/tests/blend_screen.h"

namespace blend_test {
namespace {

// Crosses three chips, two command settings and two depths into twelve test instances, each
// starting its own simulated display. Within an instance, seven blend rows run through two sizes
// and three clips, 42 passes in all. A pass fills the screen, the source and their system-memory
// twins with the same pixels, then sets the same clip on both targets and issues the same blend to
// each. The surfaces are refilled before every blend, so results do not build up from pass to
// pass.
struct BoardCase {
    std::string name;
    WORD chip;
    bool commandBuffer;
    int bpp;  // the screen's depth
};
void PrintTo(const BoardCase& c, std::ostream* os) { *os << c.name; }

std::vector<BoardCase> BoardCases() {
    const std::pair<const char*, WORD> chips[] = {{"RK60", 0x1122}, {"RK70", 0x5122}, {"RK80", 0x7122}};
    std::vector<BoardCase> cases;
    for (const auto& [name, id] : chips)
        for (bool ring : {false, true})
            for (int bpp : {16, 32})
                cases.push_back({std::string(name) + (ring ? "_CommandBuffer_" : "_Direct_") + std::to_string(bpp) +
                                     "bpp",
                                 id, ring, bpp});
    return cases;
}

enum class ClipKind { None, Covering, Cutting };
const char* NameOf(ClipKind k) { return k == ClipKind::None ? "no clip" : k == ClipKind::Covering ? "covering clip" : "cutting clip"; }

struct BlendRow {
    int sourceBpp;
    bool perPixel;
    BYTE alpha;
};

// The rows a screen of this depth takes: constant blends from a source of
// its own depth, per-pixel blends from a 32-bit premultiplied source.
std::vector<BlendRow> RowsFor(int bpp) {
    std::vector<BlendRow> rows;
    for (BYTE a : {0, 1, 128, 254, 255}) rows.push_back({bpp, false, a});
    // Alpha 254 scales a source that also has its own alpha, so both factors apply to one pixel.
    // On a 16-bit screen these rows also blend between two depths.
    for (BYTE a : {255, 254}) rows.push_back({32, true, a});
    return rows;
}

// RandomImage fills the top byte of 32-bit pixels even for constant rows. The x8 format makes
// pixman ignore that byte; a8 would blend with it.
pixman_format_code_t SourceFormat(const BlendRow& row) {
    if (row.sourceBpp == 16) return PIXMAN_r5g6b5;
    return row.perPixel ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8;
}

class AlphaBlendPicture : public ::testing::TestWithParam<BoardCase> {};

TEST_P(AlphaBlendPicture, MonitorShowsTheLibrarysAndPixmansBlendDrawnByThe3DEngine) {
    const BoardCase& c = GetParam();
    BlendScreen screen({.chip = c.chip, .commandBuffer = c.commandBuffer, .bpp = c.bpp});
    ASSERT_TRUE(screen.Ready());
    const int W = screen.Width(), H = screen.Height();
    constexpr int SW = 200, SH = 120;
    const RECTL src{13, 7, 13 + 96, 7 + 64};
    const RECTL equal{50, 40, 50 + 96, 40 + 64};
    // 96 texels spread over 150 pixels across, while 64 shrink to 40 down, so one blend enlarges
    // and reduces at once.
    const RECTL stretched{300, 150, 300 + 150, 150 + 40};  // wider, and lower

    HDC reference = screen.SystemBitmap(Image(W, H, c.bpp));
    HDC referenceSources[2] = {screen.SystemBitmap(Image(SW, SH, 16)), screen.SystemBitmap(Image(SW, SH, 32))};
    uint32_t seed = 1;
    for (const BlendRow& row : RowsFor(c.bpp)) {
        // The bitmap lives until the BlendScreen is destroyed, so one more accumulates with each
        // row.
        HDC source = screen.DeviceBitmap(SW, SH, row.sourceBpp);
        HDC referenceSource = referenceSources[row.sourceBpp == 16 ? 0 : 1];
        for (bool stretch : {false, true}) {
            const RECTL dst = stretch ? stretched : equal;
            for (ClipKind clipKind : {ClipKind::None, ClipKind::Covering, ClipKind::Cutting}) {
                SCOPED_TRACE(std::string(row.perPixel ? "per-pixel" : "constant") + " alpha " +
                             std::to_string(row.alpha) + " from " + std::to_string(row.sourceBpp) + " bpp, " +
                             (stretch ? "stretched, " : "equal, ") + NameOf(clipKind));
                // The seed advances with each random picture, so passes differ while a rerun
                // produces the same pixels.
                const Image background = RandomImage(W, H, c.bpp, ++seed);
                const Image picture = stretch ? GradientImage(SW, SH, row.sourceBpp, row.perPixel)
                                              : RandomImage(SW, SH, row.sourceBpp, ++seed, row.perPixel);
                Put(screen.Screen(), background);
                Put(source, picture);
                Put(reference, background);
                Put(referenceSource, picture);

                // With no clip this stays the full screen, which leaves dst whole when PixmanOver
                // intersects the two. For the equal-size blend, the cutting clip is {61, 46, 126,
                // 95}, so 65 x 49 of the 96 x 64 pixels change.
                RECTL clip{0, 0, W, H};
                if (clipKind == ClipKind::Covering) clip = {dst.left - 5, dst.top - 3, dst.right + 7, dst.bottom + 2};
                if (clipKind == ClipKind::Cutting) clip = {dst.left + 11, dst.top + 6, dst.right - 20, dst.bottom - 9};
                for (HDC dc : {screen.Screen(), reference}) {
                    // IntersectClipRect can only shrink the current region, so the clip of the
                    // previous pass has to go first.
                    SetClipRects(dc, nullptr, 0);
                    if (clipKind != ClipKind::None) IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
                }
                const BLENDFUNCTION bf{AC_SRC_OVER, 0, row.alpha, static_cast<BYTE>(row.perPixel ? AC_SRC_ALPHA : 0)};
                const auto blend = [&](HDC to, HDC from) {
                    return AlphaBlend(to, dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top, from,
                                      src.left, src.top, src.right - src.left, src.bottom - src.top, bf);
                };
                // Read just before the blend and checked before the reference blend, so the
                // difference belongs to this one call. Exactly one draw is expected, also for
                // alpha 0 and a cutting clip.
                const unsigned draws = screen.Draws();
                ASSERT_TRUE(blend(screen.Screen(), source));
                EXPECT_EQ(screen.Draws(), draws + 1) << "the 3D engine drew the blend";
                ASSERT_TRUE(blend(reference, referenceSource));
                SetClipRects(screen.Screen(), nullptr, 0);

                const sim::scanout::PipePicture shown = screen.Picture();
                ASSERT_TRUE(shown.running);
                // Channels stay in the screen's own bits, so at 16 bpp a tolerance of 1 is one 5-
                // or 6-bit step.
                const auto monitor = [&](int x, int y) {
                    return ChannelsOf(shown.At(static_cast<DWORD>(x), static_cast<DWORD>(y)), c.bpp);
                };
                // The result covers the whole screen, with the background kept outside dst and
                // clip, so stray pixels count as differences too.
                const Image pixman =
                    PixmanOver(background, picture, SourceFormat(row), src, dst, clip, row.alpha);
                if (stretch) {
                    // Sampled at the present's vertex coordinates: nearest
                    // texels of a gradient, half a texel of its slope apart.
                    EXPECT_EQ(CountDifferences(monitor, pixman, c.bpp == 16 ? 1 : 6, "pixman"), 0);
                } else {
                    // The library's result is compared at equal size only; stretched blends are
                    // held against pixman alone.
                    EXPECT_EQ(CountDifferences(monitor, Get(reference, W, H, c.bpp), 1, "library"), 0);
                    EXPECT_EQ(CountDifferences(monitor, pixman, 1, "pixman"), 0);
                }
            }
        }
    }
}

// The case names become part of the test names, as in RK70_Direct_16bpp, and gtest needs them to
// be unique.
INSTANTIATE_TEST_SUITE_P(Boards, AlphaBlendPicture, ::testing::ValuesIn(BoardCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace blend_test
