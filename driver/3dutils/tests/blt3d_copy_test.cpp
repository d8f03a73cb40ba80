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

INSTANTIATE_TEST_SUITE_P(Chips, Blt3DCopy, ::testing::ValuesIn(Cases()),
                         [](const auto& info) {
                             return std::string(info.param.chip.name) + (info.param.commandBuffer ? "Ring" : "Direct");
                         });

}  // namespace
