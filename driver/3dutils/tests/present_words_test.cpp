// The present's words as the simulated 3D engine received them, held
// against the worked numbers of the present's documentation: the blend
// words for constant alphas, the texture-unit words of two surface sizes,
// the destination word and the triangle's vertices. Also the fixed-point
// helpers, and the hook with no 3D blitter at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "driver/3dutils/present3d.h"
#include "driver/3dutils/stream3d.h"
#include "driver/3dutils/tests/three_d_board.h"
#include "driver/core/blend_hooks.h"
#include "platform/error.h"
#include "platform/gpe/gpe_surf.h"

namespace {

using namespace blitter3d_test;

TEST(PresentFixedPoint, FloatToFixed10AndHighestBit) {
    const std::pair<float, DWORD> fixed[] = {{-0.5f, 0}, {0.0f, 0}, {0.5f, 512}, {1.0f, 1024}, {1.5f, 1024},
                                             {128.0f / 255.0f, 514}, {1.0f / 255.0f, 4}};
    for (const auto& [value, want] : fixed) EXPECT_EQ(FloatToFixed10(value), want) << value;
    const std::pair<DWORD, int> bits[] = {{0, -1}, {1, 0}, {1023, 9}, {1024, 10}, {0x80000000u, 31}};
    for (const auto& [value, want] : bits) EXPECT_EQ(HighestBit(value), want) << value;
}

struct WordsCase {
    ChipCase chip;
    bool commandBuffer;
};
void PrintTo(const WordsCase& c, std::ostream* os) { *os << c.chip.name << (c.commandBuffer ? " ring" : " direct"); }

constexpr DWORD SRC_OFFSET = 0x100000;
constexpr DWORD DST_OFFSET = 0x400000;

class PresentWords : public ::testing::TestWithParam<WordsCase> {
protected:
    void SetUp() override {
        board_ = std::make_unique<ThreeDBoard>(GetParam().chip, GetParam().commandBuffer);
        ASSERT_NE(Blitter3DInstance, nullptr);
        ASSERT_NE(Blitter3DInstance->present, nullptr);
    }

    // A 1024 x 512 source onto an 800 x 600 destination (pitch 3200), both
    // 32 bits per pixel; destination rectangle (10, 20, 110, 70).
    void Present(BYTE alpha, bool perPixel) {
        const Present3DSurface src{1, 0, 100, 50, 1024, 512, 4096, PRESENT_FORMAT_8888, 0};
        const Present3DSurface dst{1, 0, 100, 50, 800, 600, 3200, PRESENT_FORMAT_8888, 0};
        const Blt3DRect s{0, 0, 100, 50}, d{10, 20, 110, 70};
        const Present3DParams params{&src, &dst, SRC_OFFSET, DST_OFFSET, &s, &d, &d, 0, 0, 1, 3, alpha,
                                     perPixel ? 1u : 0u};
        const unsigned draws = board_->Engine()->Draws();
        Blitter3DInstance->present(&params);
        EXPECT_EQ(board_->Engine()->Draws(), draws + 1) << "the stream reached the engine whole";
    }

    // The word that last set sub-register `reg` of `space`.
    DWORD Word(DWORD space, DWORD reg) const {
        const auto s = board_->Engine()->Space(space);
        if (!s || !s->registers.count(reg)) return 0;
        return reg << 24 | s->registers.at(reg);
    }
    std::vector<DWORD> Entries(DWORD space) const {
        const auto s = board_->Engine()->Space(space);
        return s ? s->entries : std::vector<DWORD>{};
    }
    float Bias() const { return GetParam().chip.id == CHIP_RK80 ? 786432.0f : 0.0f; }

    std::unique_ptr<ThreeDBoard> board_;
};

constexpr DWORD STATE = 0x00010000;

TEST_P(PresentWords, BlendWordsCarryTheTableRowAndTheConstantAlpha) {
    struct Row {
        BYTE alpha;
        bool perPixel;
        std::vector<DWORD> words;  // 0x34-0x37, 0x39, 0x3A, 0x3E
    };
    const Row rows[] = {
        {255, false, {0x34000050, 0x35000154, 0x36000490, 0x37000264, 0x39400000, 0x3A400400, 0x3E000400}},
        {128, false, {0x34000050, 0x35000154, 0x36000490, 0x37000264, 0x39202000, 0x3A202202, 0x3E000202}},
        {1, false, {0x34000050, 0x35000154, 0x36000490, 0x37000264, 0x39004000, 0x3A004004, 0x3E000004}},
        {0, false, {0x34000050, 0x35000154, 0x36000490, 0x37000264, 0x39000000, 0x3A000000, 0x3E000000}},
        {255, true, {0x34000050, 0x35000148, 0x36000490, 0x37000244, 0x39400000, 0x3A400400, 0x3E000400}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("alpha " + std::to_string(row.alpha) + (row.perPixel ? " per pixel" : ""));
        Present(row.alpha, row.perPixel);
        const DWORD regs[] = {0x34, 0x35, 0x36, 0x37, 0x39, 0x3A, 0x3E};
        for (size_t i = 0; i < std::size(regs); ++i) EXPECT_EQ(Word(STATE, regs[i]), row.words[i]);
        EXPECT_EQ(Word(STATE, 0x00) & 0x10, 0x10u) << "blending on";
    }
}

TEST_P(PresentWords, SurfaceWordsAndVertices) {
    Present(128, false);
    EXPECT_EQ(Word(0x00020000, 0x22), 0x2200809Au);
    EXPECT_EQ(Word(0x00020000, 0x20), 0x20200400u);
    EXPECT_EQ(Word(0x00020000, 0x00), SRC_OFFSET >> 8);
    EXPECT_EQ(Word(STATE, 0x52), 0x52990064u);
    EXPECT_EQ(Word(STATE, 0x50), 0x50000000u | DST_OFFSET >> 8);
    EXPECT_EQ(Word(STATE, 0x80), 0x80000000u | 20 << 12 | 70);
    EXPECT_EQ(Word(STATE, 0x81), 0x81000000u | 10 << 12 | 110);

    const std::vector<DWORD> v = Entries(0);
    ASSERT_GE(v.size(), 18u);
    const float b = Bias();
    const float xy[3][2] = {{9.5f, 19.5f}, {9.5f, 119.5f}, {209.5f, 19.5f}};
    const float uv[3][2] = {{0.0f, 0.0f}, {0.0f, 100.0f / 512}, {200.0f / 1024, 0.0f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(std::bit_cast<float>(v[i * 6 + 0]), xy[i][0] + b) << "vertex " << i;
        EXPECT_EQ(std::bit_cast<float>(v[i * 6 + 1]), xy[i][1] + b) << "vertex " << i;
        EXPECT_EQ(std::bit_cast<float>(v[i * 6 + 4]), uv[i][0]) << "vertex " << i;
        EXPECT_EQ(std::bit_cast<float>(v[i * 6 + 5]), uv[i][1]) << "vertex " << i;
    }
}

TEST_P(PresentWords, CombinedBlendBindsTheDestinationAsSecondUnit) {
    Present(254, true);
    EXPECT_EQ(Word(STATE, 0x00) & 0x10, 0u) << "blending off";
    EXPECT_EQ(Word(STATE, 0x91), 0x91000003u);
    EXPECT_EQ(Word(0x01020000, 0x22), 0x22000099u);
    EXPECT_EQ(Word(0x01020000, 0x20), 0x20258320u);
    EXPECT_EQ(Word(0x01020000, 0x00), DST_OFFSET >> 8);
    EXPECT_EQ(Word(0x00040000, 0x00) & 0xFF, 8u);
    const std::vector<DWORD> constants = Entries(0x22030000);
    ASSERT_GE(constants.size(), 4u);
    EXPECT_EQ(std::bit_cast<float>(constants[0]), 254.0f / 255.0f);
    EXPECT_EQ(std::bit_cast<float>(constants[1]), 1.0f);
    const std::vector<DWORD> v = Entries(0);
    ASSERT_GE(v.size(), 24u);
    // Unit 1 reads the destination where it draws: (L, T) / (DW, DH) ...
    EXPECT_EQ(std::bit_cast<float>(v[6]), 10.0f / 800);
    EXPECT_EQ(std::bit_cast<float>(v[7]), 20.0f / 600);
    // ... and (2R - L) / DW at the far vertex.
    EXPECT_EQ(std::bit_cast<float>(v[16 + 6]), 210.0f / 800);
}

// RK60 and RK70 pad their stream to 32 bytes, as the command rings pad
// theirs; RK80 ends it by flushing the engine with 0x00FC0000.
TEST_P(PresentWords, StreamEndsWithTheChipsTail) {
    for (const bool perPixel : {false, true}) {
        Present(200, perPixel);
        // What reached the flush register since the flush before the stream.
        const std::vector<DWORD> flushes = board_->Engine()->Flushes();
        const auto before = std::find(flushes.rbegin(), flushes.rend(), 0x00C00000u);
        ASSERT_NE(before, flushes.rend());
        const bool tailFlush = std::find(flushes.rbegin(), before, 0x00FC0000u) != before;
        if (GetParam().chip.id == CHIP_RK80) {
            EXPECT_TRUE(tailFlush);
            EXPECT_EQ(Stream3DWritePtr[-3], 0x00FC0000u);
            EXPECT_EQ(Stream3DWritePtr[-4], 0x6Cu);
        } else {
            EXPECT_FALSE(tailFlush);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(Stream3DWritePtr) % 32, 0u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, PresentWords,
                         ::testing::Values(WordsCase{RK60, false}, WordsCase{RK70, true}, WordsCase{RK80, false},
                                           WordsCase{RK80, true}),
                         [](const auto& info) {
                             return std::string(info.param.chip.name) + (info.param.commandBuffer ? "_Ring" : "_Direct");
                         });

// DrvEnableDriver installs the hook before any device, and so before any 3D
// blitter, exists: a blend then is the library's.
TEST(BlendHookWithoutBlitter, HandsTheBlendToTheLibrary) {
    ASSERT_EQ(Blitter3DInstance, nullptr);
    const auto library = reinterpret_cast<PFN_DrvAlphaBlend>(*GPEDdiEntry(INDEX_DrvAlphaBlend));
    InstallBlendHooks();
    const auto hooked = reinterpret_cast<PFN_DrvAlphaBlend>(*GPEDdiEntry(INDEX_DrvAlphaBlend));
    ASSERT_NE(hooked, library);
    GPESurf dstSurf(64, 32, gpe16Bpp), srcSurf(64, 32, gpe16Bpp);
    SURFOBJ dst{&dstSurf, nullptr, {64, 32}, dstSurf.Buffer(), dstSurf.Stride(), BMF_16BPP, STYPE_DEVBITMAP, 0};
    SURFOBJ src{&srcSurf, nullptr, {64, 32}, srcSurf.Buffer(), srcSurf.Stride(), BMF_16BPP, STYPE_DEVBITMAP, 0};
    RECTL d{0, 0, 16, 16}, s{0, 0, 16, 16};
    BLENDOBJ blend{{AC_SRC_OVER, 0, 128, 0}};
    const BOOL want = library(&dst, &src, nullptr, nullptr, &d, &s, &blend, nullptr);
    EXPECT_EQ(hooked(&dst, &src, nullptr, nullptr, &d, &s, &blend, nullptr), want);
    // A second installation keeps the library's entry as the one to call on.
    InstallBlendHooks();
    EXPECT_EQ(hooked(&dst, &src, nullptr, nullptr, &d, &s, &blend, nullptr), want);
}

}  // namespace
