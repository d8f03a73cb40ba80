// Blt3D driven as its callers drive it, on a started driver, with the
// simulated 3D engine drawing into video memory: every chip with a 3D core,
// command buffer off and on. What the engine drew is held against the
// source turned by the test and read by pixman.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/3dutils/blt3d.h"
#include "driver/3dutils/tests/pictures.h"
#include "driver/3dutils/tests/three_d_board.h"

namespace {

using namespace blitter3d_test;
using namespace blt3d_test;

struct CopyCase {
    ChipCase chip;
    bool commandBuffer;
};
void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.chip.name << (c.commandBuffer ? " ring" : " direct"); }

bool OlderCore(const ChipCase& chip) { return chip.id == CHIP_RK10 || chip.id == CHIP_RK20; }

std::vector<CopyCase> Cases() {
    std::vector<CopyCase> cases;
    for (ChipCase chip : {RK10, RK20, RK50, RK60, RK70, RK80})
        for (bool ring : {false, true})
            if (chip.id != CHIP_RK10 || !ring) cases.push_back({chip, ring});  // RK10 has no command buffer
    return cases;
}

constexpr DWORD SRC_OFFSET = 16u << 20;
constexpr DWORD DST_OFFSET = 20u << 20;
constexpr DWORD WATCHED_BYTES = 2u << 20;  // around the destination, for strays
constexpr DWORD SENTINEL = 0x5A;

class Blt3DCopy : public ::testing::TestWithParam<CopyCase> {
protected:
    void SetUp() override {
        board_ = std::make_unique<ThreeDBoard>(GetParam().chip, GetParam().commandBuffer);
        ASSERT_NE(Blitter3DInstance, nullptr);
        ASSERT_NE(Blitter3DInstance->blt3D, nullptr);
        video_ = board_->Board().VideoMemory();
    }

    bool Older() const { return OlderCore(GetParam().chip); }

    // A source picture laid out as each core reads it: the newer core takes
    // rows the width rounded to 16 texels apart (it is given no pitch).
    Picture Source(DWORD format, int w, int h) const {
        const DWORD pitch = static_cast<DWORD>(((w + 15) & ~15) * BytesOf(format));
        return {video_, SRC_OFFSET, pitch, format, w, h};
    }
    Picture Target(DWORD format, int w, int h) const {
        std::memset(video_ + DST_OFFSET - WATCHED_BYTES / 2, SENTINEL, WATCHED_BYTES);
        return {video_, DST_OFFSET, 1024, format, w, h};
    }

    DWORD Copy(const Picture& src, const Picture& dst, Blt3DRect s, Blt3DRect d, DWORD filter, DWORD rotation,
               DWORD flags = 0) {
        const DWORD done = Blitter3DInstance->blt3D(
            board_->Device(), src.offset, dst.offset, src.pitch, dst.pitch, src.format, dst.format,
            static_cast<DWORD>(src.width), static_cast<DWORD>(src.height), s, d, filter, rotation, 1, flags);
        return done;
    }

    // Bytes of the watched region outside `rect` of `dst` that changed.
    int StraysOutside(const Picture& dst, Blt3DRect rect) const {
        int strays = 0;
        const BYTE* first = video_ + DST_OFFSET - WATCHED_BYTES / 2;
        for (DWORD i = 0; i < WATCHED_BYTES; ++i) {
            const long at = static_cast<long>(i) - static_cast<long>(WATCHED_BYTES / 2);
            const long row = at >= 0 ? at / static_cast<long>(dst.pitch) : -1;
            const long x = at >= 0 ? (at % static_cast<long>(dst.pitch)) / BytesOf(dst.format) : -1;
            const bool inside = row >= rect.top && row < rect.bottom && x >= rect.left && x < rect.right;
            if (!inside && first[i] != SENTINEL) ++strays;
        }
        return strays;
    }

    std::unique_ptr<ThreeDBoard> board_;
    BYTE* video_ = nullptr;
};

// Channels that both formats carry: alpha only from 8888 to 8888.
uint32_t ComparedChannels(DWORD src, DWORD dst) { return src == F8888 && dst == F8888 ? 0xFFFFFFFF : 0x00FFFFFF; }

// One unit of the destination's coarsest channel in 8-bit terms, plus what
// pixman's 7-bit interpolation weights lose against full-range neighbours
// (up to 2 levels on each axis).
int FilterBound(DWORD dst) { return (dst == F565 || dst == F1555 || dst == F0555 ? 8 : 1) + 4; }

// 1:1 copies of a 100-pixel-wide source (texture width 112 on the newer
// core, 128 on the older) for every supported RGB pair and every turn. With
// nearest sampling (older core, filter 1) the destination is the source
// turned, pixel for pixel. The newer core always filters, and its
// coordinates put the corner texels' centres on the rectangle's edges, so
// its 1:1 copy is the turned source resampled at (n - 1) / n texels per
// pixel; pixman's bilinear reading of that mapping is the reference there.
TEST_P(Blt3DCopy, OneToOneCopiesTurnAndMirror) {
    const std::vector<DWORD> formats =
        Older() ? std::vector<DWORD>{F565, F0555, F8880, F8888} : std::vector<DWORD>{F565, F1555, F0555, F8880, F8888};
    const int w = 100, h = 6;
    const Blt3DRect s{0, 1, w, 1 + h};
    unsigned seed = 1;
    for (DWORD srcFormat : formats)
        for (DWORD dstFormat : formats)
            for (DWORD rotation = 0; rotation < 4; ++rotation)
                for (DWORD mirror = 0; mirror < (Older() ? 1u : 2u); ++mirror) {
                    SCOPED_TRACE("formats " + std::to_string(srcFormat) + " -> " + std::to_string(dstFormat) +
                                 " rotation " + std::to_string(rotation) + (mirror ? " mirrored" : ""));
                    const Picture src = Source(srcFormat, w, h + 2);
                    src.FillRandom(seed++);
                    const bool across = rotation % 2 == 1;
                    const int dw = across ? h : w, dh = across ? w : h;
                    const Picture dst = Target(dstFormat, 3 + dw + 2, 2 + dh + 1);
                    const Blt3DRect d{3, 2, 3 + dw, 2 + dh};
                    ASSERT_EQ(Copy(src, dst, s, d, 1, rotation, mirror), 1u);

                    const Argb turned = Turn(Read(src, s.left, s.top, w, h), rotation, mirror != 0);
                    const Argb expected =
                        Older() ? Through(turned, dstFormat)
                                : Through(Bilinear(turned, dw, dh, (dw - 1.0) / dw, (dh - 1.0) / dh, 0.5, 0.5),
                                          dstFormat);
                    const Argb drawn = Read(dst, d.left, d.top, dw, dh);
                    const uint32_t channels = ComparedChannels(srcFormat, dstFormat);
                    const int bound = Older() ? 0 : FilterBound(dstFormat);
                    int worst = 0;
                    for (int y = 0; y < dh; ++y)
                        for (int x = 0; x < dw; ++x)
                            worst = std::max(worst, Difference(drawn.At(x, y), expected.At(x, y), channels));
                    EXPECT_LE(worst, bound);
                    EXPECT_EQ(StraysOutside(dst, d), 0);
                }
}

struct ScaleCase {
    const char* name;
    int srcW, srcH, dstW, dstH;
    bool olderOnly;
};

// Reductions, enlargements and odd ratios; the older core's 4x and 2-4x
// enlargements end their texture coordinates differently.
constexpr ScaleCase Scales[] = {
    {"half", 40, 20, 20, 10, false},   {"double", 20, 10, 40, 20, false}, {"odd down", 21, 13, 34, 9, false},
    {"odd up", 13, 7, 30, 22, false},  {"three times", 10, 6, 30, 18, true}, {"four times", 8, 6, 32, 24, true},
};

int NextPowerOfTwo(int n) {
    int p = 1;
    while (p < n) p *= 2;
    return p;
}

// A smooth gradient scaled by the engine agrees with pixman's bilinear scale
// of the same rectangle. The two place their samples up to half a texel
// apart (the engine's corner texels sit on the rectangle's edges), so the
// bound is half a texel of the steepest slope (4 levels per texel) plus the
// filters' rounding; nearest sampling adds another half texel. Every pixel
// of the destination rectangle is written and none outside.
TEST_P(Blt3DCopy, ScaledGradientsAgreeWithPixman) {
    for (const ScaleCase& c : Scales) {
        if (c.olderOnly && !Older()) continue;
        for (DWORD filter : Older() ? std::vector<DWORD>{1, 2} : std::vector<DWORD>{2}) {
            SCOPED_TRACE(std::string(c.name) + " filter " + std::to_string(filter));
            // The gradient runs on past the picture through the row padding
            // and the texture's spare rows, where the far samples may land.
            const Picture src = Source(F8888, c.srcW, c.srcH);
            const Picture whole{video_, src.offset, src.pitch, F8888, static_cast<int>(src.pitch / 4),
                                NextPowerOfTwo(c.srcH)};
            for (int y = 0; y < whole.height; ++y)
                for (int x = 0; x < whole.width; ++x)
                    whole.Set(x, y, 0xFF000080u | static_cast<DWORD>(4 * x) << 16 | static_cast<DWORD>(3 * y) << 8);
            const Picture dst = Target(F8888, c.dstW, c.dstH);
            const Blt3DRect d{0, 0, c.dstW, c.dstH};
            ASSERT_EQ(Copy(src, dst, {0, 0, c.srcW, c.srcH}, d, filter, 0), 1u);

            const Argb expected = Bilinear(Read(src, 0, 0, c.srcW, c.srcH), c.dstW, c.dstH,
                                           static_cast<double>(c.srcW) / c.dstW,
                                           static_cast<double>(c.srcH) / c.dstH, 0, 0);
            const Argb drawn = Read(dst, 0, 0, c.dstW, c.dstH);
            int worst = 0;
            for (int y = 0; y < c.dstH; ++y)
                for (int x = 0; x < c.dstW; ++x) {
                    ASSERT_EQ(drawn.At(x, y) >> 24, 0xFFu) << "pixel " << x << "," << y << " not written";
                    worst = std::max(worst, Difference(drawn.At(x, y), expected.At(x, y), 0x00FFFFFF));
                }
            EXPECT_LE(worst, filter == 1 ? 6 : 4);
            EXPECT_EQ(StraysOutside(dst, d), 0);
        }
    }
}

class Blt3DOlderCopy : public Blt3DCopy {};

// With nearest sampling (older core, filter 1) a scaled copy invents no
// colour: each destination pixel is one of the source pixels around the
// place it maps to. From 2x on, the older core's far coordinates reach half
// a texel past the rectangle, so the last destination rows and columns show
// the picture's row and column just beyond it: the picture is one larger.
TEST_P(Blt3DOlderCopy, NearestScaledPixelsComeFromTheirNeighbourhood) {
    for (const ScaleCase& c : Scales) {
        SCOPED_TRACE(c.name);
        const Picture src = Source(F8888, c.srcW + 1, c.srcH + 1);
        src.FillRandom(7);
        const Picture dst = Target(F8888, c.dstW, c.dstH);
        const Picture picture{video_, src.offset, src.pitch, F8888, c.srcW, c.srcH};
        ASSERT_EQ(Copy(picture, dst, {0, 0, c.srcW, c.srcH}, {0, 0, c.dstW, c.dstH}, 1, 0), 1u);
        for (int y = 0; y < c.dstH; ++y)
            for (int x = 0; x < c.dstW; ++x) {
                const int sx = (2 * x + 1) * c.srcW / (2 * c.dstW);
                const int sy = (2 * y + 1) * c.srcH / (2 * c.dstH);
                bool found = false;
                for (int dy = -1; dy <= 1 && !found; ++dy)
                    for (int dx = -1; dx <= 1 && !found; ++dx)
                        found = dst.Get(x, y) == src.Get(std::clamp(sx + dx, 0, c.srcW),
                                                         std::clamp(sy + dy, 0, c.srcH));
                EXPECT_TRUE(found) << "pixel " << x << "," << y;
            }
    }
}

struct Refused {
    const char* name;
    DWORD srcFormat, dstFormat;
    bool older;  // the core that refuses it
};

constexpr Refused RefusedFormats[] = {
    {"1555 source on the older core", F1555, F565, true},
    {"1555 target on the older core", F565, F1555, true},
    {"8 bpp source on the older core", 3, F565, true},
    {"565 target from an unknown FOURCC", 0x34325258, F565, true},
    {"YV12 source on the newer core", FOURCC_YV12, F565, false},
    {"YVU9 source on the newer core", FOURCC_YVU9, F8888, false},
    {"8 bpp target on the newer core", F565, 3, false},
    {"24 bpp source on the newer core", 6, F8888, false},
};

// An unsupported format returns 0 with the engine untouched: no flush, no
// block, no pixel.
TEST_P(Blt3DCopy, UnsupportedFormatsTouchNothing) {
    sim::engine3d::Engine3D* engine = board_->Engine();
    ASSERT_NE(engine, nullptr);
    for (const Refused& r : RefusedFormats) {
        if (r.older != Older()) continue;
        SCOPED_TRACE(r.name);
        const Picture src = Source(F8888, 32, 8);
        src.FillRandom(3);
        const Picture dst = Target(F8888, 32, 8);
        const size_t blocks = engine->Blocks().size();
        const size_t flushes = engine->Flushes().size();
        const Picture from{video_, src.offset, src.pitch, r.srcFormat, 32, 8};
        const Picture to{video_, dst.offset, dst.pitch, r.dstFormat, 32, 8};
        EXPECT_EQ(Copy(from, to, {0, 0, 32, 8}, {0, 0, 32, 8}, 1, 0), 0u);
        EXPECT_EQ(engine->Blocks().size(), blocks);
        EXPECT_EQ(engine->Flushes().size(), flushes);
        EXPECT_EQ(StraysOutside(dst, {0, 0, 0, 0}), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, Blt3DCopy, ::testing::ValuesIn(Cases()),
                         [](const auto& info) {
                             return std::string(info.param.chip.name) + (info.param.commandBuffer ? "Ring" : "Direct");
                         });

std::vector<CopyCase> OlderCases() {
    std::vector<CopyCase> cases;
    for (const CopyCase& c : Cases())
        if (OlderCore(c.chip)) cases.push_back(c);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Chips, Blt3DOlderCopy, ::testing::ValuesIn(OlderCases()),
                         [](const auto& info) {
                             return std::string(info.param.chip.name) + (info.param.commandBuffer ? "Ring" : "Direct");
                         });

}  // namespace
