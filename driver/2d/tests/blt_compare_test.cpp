// Every blit of the table, run through the driver on RK60, RK70 and RK80 at
// 8, 16 and 32 bpp with the command buffer off and on, must leave video
// memory exactly as the class library's emulated blitter leaves it. Rows that
// the engine takes must have run on it; rows it does not take (the front end
// or the routine refuses them) must have been emulated.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/2d/tests/blt_scene.h"

namespace {

using namespace blt_test;

enum class Path { Engine, Emulated };

struct Row {
    std::string name;
    Path path;
    // Called with the scene only when the row runs, because the surfaces do not exist while the
    // table is built. The blits it returns run in order as one sequence, and memory is compared
    // once, after the last.
    std::function<std::vector<Blit>(Scene&)> blits;
};

// The ROP3 codes of pattern and destination only, and of source and
// destination only: what a fill and a copy can take.
constexpr BYTE FILL_ROPS[] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                              0xA0, 0xA5, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
// A code that ignores the pattern has equal nibbles, so there are sixteen. 0x00, 0x55, 0xAA and
// 0xFF ignore the source as well, yet are issued with one here. FILL_ROPS leaves out 0xAA, which
// has its own fill row below.
constexpr BYTE COPY_ROPS[] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                              0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

// Puts the same ROP3 in both bytes, so a mask would make no difference: 0xCC gives 0xCCCC.
ULONG Rop4(BYTE rop3) { return static_cast<ULONG>(rop3) << 8 | rop3; }

Blit Fill(GPESurf* dst, RECTL r, BYTE rop3 = 0xF0, COLOR color = 0x8C3A51E7) {
    return Blit{.dst = dst, .dstRect = r, .rop4 = Rop4(rop3), .solidColor = color};
}

Blit Copy(GPESurf* dst, RECTL to, GPESurf* src, POINT from, BYTE rop3 = 0xCC) {
    // The source takes its size from the destination, so Run sees no stretch: a 2 x 1 copy from
    // (99, 98) reads {99, 98, 101, 99}.
    return Blit{.dst = dst,
                .dstRect = to,
                .src = src,
                .srcRect = RECTL{from.x, from.y, from.x + (to.right - to.left), from.y + (to.bottom - to.top)},
                .rop4 = Rop4(rop3)};
}

std::string Hex(unsigned v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", v);
    return text;
}

// Row order matters: a row starts from the pixels the row before it left, and the plain copy of
// `keyed` has to come straight after the keyed one. No row draws into `keyed`, so its key pixels
// last through the run.
std::vector<Row> Rows() {
    std::vector<Row> rows = {
        {"fill 1x1", Path::Engine, [](Scene& s) { return std::vector{Fill(s.primary, {5, 7, 6, 8})}; }},
        {"fill full screen", Path::Engine,
         [](Scene& s) { return std::vector{Fill(s.primary, {0, 0, s.width, s.height})}; }},
        {"fill unaligned, off screen", Path::Engine,
         [](Scene& s) { return std::vector{Fill(s.offscreen, {3, 1, 190, 149}, 0x5A)}; }},
        {"fill clipped to three rectangles", Path::Engine,
         [](Scene& s) {
             // ROP 0x50 is pattern AND NOT destination, so a pixel drawn twice shows. The first
             // and last clip rectangles reach past the fill: {250, 150, 600, 190} may touch only
             // {250, 150, 300, 190}.
             Blit b = Fill(s.primary, {10, 10, 300, 200}, 0x50);
             b.clip = {{0, 0, 40, 400}, {100, 50, 120, 60}, {250, 150, 600, 190}};
             return std::vector{b};
         }},
        {"copy off screen to the primary", Path::Engine,
         [](Scene& s) { return std::vector{Copy(s.primary, {17, 33, 217, 183}, s.offscreen, {0, 0})}; }},
        {"copy 2x1", Path::Engine,
         [](Scene& s) { return std::vector{Copy(s.offscreen, {0, 0, 2, 1}, s.primary, {99, 98})}; }},
        {"copy full screen", Path::Engine,
         [](Scene& s) { return std::vector{Copy(s.screenCopy, {0, 0, s.width, s.height}, s.primary, {0, 0})}; }},
        {"copy clipped, overlapping", Path::Engine,
         [](Scene& s) {
             // The destination is the source moved by (10, 10), so each clipped piece overlaps
             // what it reads: columns 60 to 99 come from columns 50 to 89.
             Blit b = Copy(s.primary, {60, 40, 260, 190}, s.primary, {50, 30});
             b.clip = {{60, 40, 100, 190}, {150, 100, 260, 120}};
             return std::vector{b};
         }},
        {"keyed copy", Path::Engine,
         [](Scene& s) {
             Blit b = Copy(s.primary, {101, 11, 165, 59}, s.keyed, {0, 0});
             b.flags = BLT_TRANSPARENT;
             b.solidColor = s.Key();
             return std::vector{b};
         }},
        // The key must be off again for the next copy.
        {"plain copy of pixels of the key colour after a keyed copy", Path::Engine,
         [](Scene& s) { return std::vector{Copy(s.primary, {201, 11, 265, 59}, s.keyed, {0, 0})}; }},
        {"copy from system memory", Path::Engine,
         [](Scene& s) { return std::vector{Copy(s.primary, {10, 10, 210, 160}, s.system, {0, 0})}; }},
        {"copy with a solid colour the ROP does not use", Path::Engine,
         [](Scene& s) {
             // 0x66 is source XOR destination. A colour in the record must not make this count as
             // a pattern blit, which would be emulated like the 0xB8 row.
             Blit b = Copy(s.offscreen, {5, 5, 105, 55}, s.primary, {300, 200}, 0x66);
             b.solidColor = 0x00ABCDEF;
             return std::vector{b};
         }},
        {"copy then fill over it then copy back", Path::Engine,
         [](Scene& s) {
             // Each step works on what the one before wrote: the fill inverts (50, 50) to (150,
             // 100) of the copied block, and the copy back ANDs the result into the primary.
             // Running them in another order would change the pixels.
             return std::vector{Copy(s.offscreen, {0, 0, 150, 100}, s.primary, {20, 20}),
                                Fill(s.offscreen, {50, 50, 180, 140}, 0x55),
                                Copy(s.primary, {20, 20, 170, 120}, s.offscreen, {0, 0}, 0x88)};
         }},
        {"solid colour through a mask", Path::Engine,
         [](Scene& s) {
             // The two ROP3s differ here: 0xF0 paints the colour and 0xAA keeps the destination,
             // and the mask picks between them for each pixel. With no maskRect, Run takes the
             // mask's 64 x 64 from (0, 0).
             return std::vector{Blit{.dst = s.primary, .dstRect = {100, 100, 164, 164}, .mask = s.mono, .rop4 = 0xAAF0,
                                     .solidColor = 0x00123456}};
         }},
        // What the engine does not take.
        {"one pixel wide copy", Path::Emulated,
         [](Scene& s) { return std::vector{Copy(s.primary, {40, 40, 41, 90}, s.offscreen, {3, 3})}; }},
        {"fill that keeps the destination", Path::Emulated,
         [](Scene& s) { return std::vector{Fill(s.primary, {0, 0, 50, 50}, 0xAA)}; }},
        {"brush of 16 x 16", Path::Emulated,
         [](Scene& s) {
             return std::vector{Blit{.dst = s.primary, .dstRect = {0, 0, 64, 64}, .brush = s.bigBrush, .rop4 = 0x5A5A}};
         }},
        {"keyed copy from system memory", Path::Emulated,
         [](Scene& s) {
             Blit b = Copy(s.primary, {10, 10, 110, 60}, s.system, {0, 0});
             b.flags = BLT_TRANSPARENT;
             b.solidColor = s.Key();
             return std::vector{b};
         }},
        {"stretched copy", Path::Emulated,
         [](Scene& s) {
             Blit b = Copy(s.primary, {0, 0, 100, 100}, s.offscreen, {0, 0});
             b.srcRect = RECTL{0, 0, 50, 70};
             return std::vector{b};
         }},
        {"pattern and video source together", Path::Emulated,
         [](Scene& s) {
             // 0xB8 depends on pattern, source and destination at once, so the colour is a real
             // operand here, unlike in the 0x66 row.
             Blit b = Copy(s.primary, {0, 0, 80, 80}, s.offscreen, {10, 10}, 0xB8);
             b.solidColor = 0x00FF00FF;
             return std::vector{b};
         }},
        {"destination in system memory", Path::Emulated,
         [](Scene& s) { return std::vector{Fill(s.system, {1, 2, 150, 120}), Copy(s.system, {0, 0, 90, 90}, s.primary, {5, 5})}; }},
    };
    for (const BYTE rop : FILL_ROPS)
        rows.push_back({"fill ROP3 " + Hex(rop), Path::Engine,
                        [rop](Scene& s) { return std::vector{Fill(s.primary, {31, 17, 131, 77}, rop)}; }});
    for (const BYTE rop : COPY_ROPS)
        rows.push_back({"copy ROP3 " + Hex(rop), Path::Engine,
                        [rop](Scene& s) { return std::vector{Copy(s.primary, {13, 29, 163, 99}, s.offscreen, {7, 3}, rop)}; }});
    // Within one surface in every direction: the copy must run away from
    // the part it overwrites.
    for (const int dy : {-1, 0, 1})
        for (const int dx : {-1, 0, 1}) {
            // A shift of (0, 0) would copy the block onto itself, so eight directions remain.
            if (!dx && !dy) continue;
            rows.push_back({"overlapping copy by (" + std::to_string(13 * dx) + ", " + std::to_string(7 * dy) + ")",
                            Path::Engine, [dx, dy](Scene& s) {
                                // For dx = -1 and dy = 1 the 200 x 120 block goes from (100, 80)
                                // to (87, 87). The shift is far smaller than the block, so source
                                // and destination overlap in each direction.
                                return std::vector{Copy(s.primary, {100 + 13 * dx, 80 + 7 * dy, 300 + 13 * dx, 200 + 7 * dy},
                                                        s.primary, {100, 80})};
                            }});
        }
    return rows;
}

struct Config {
    ChipCase chip;
    ModeRow mode;
    bool commandBuffer;
};

void PrintTo(const Config& c, std::ostream* os) {
    *os << c.chip.name << " " << c.mode.width << "x" << c.mode.height << "x" << c.mode.bpp
        << (c.commandBuffer ? " command buffer" : " direct");
}

// Test names may hold only letters, digits and underscores and must differ within the suite, hence
// chip, depth and mode are joined this way.
std::string ConfigName(const ::testing::TestParamInfo<Config>& info) {
    return std::string(info.param.chip.name) + "_" + std::to_string(info.param.mode.bpp) + "bpp_" +
           (info.param.commandBuffer ? "CommandBuffer" : "Direct");
}

class BltCompare : public ::testing::TestWithParam<Config> {};

TEST_P(BltCompare, EveryRowLeavesTheEmulatedPixels) {
    const Config& c = GetParam();
    Scene scene({.chip = c.chip, .mode = c.mode, .commandBuffer = c.commandBuffer});
    ASSERT_TRUE(scene.Ready());
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        // Compare leaves the emulation's pixels in memory, so a row that fails does not hand its
        // wrong pixels to the next.
        const Comparison result = scene.harness.Compare(row.blits(scene));
        EXPECT_TRUE(result.same) << row.name << ": " << result.difference;
        if (row.path == Path::Engine)
            EXPECT_GT(result.engineOperations, 0u) << row.name << " fell back to the emulation";
        else
            EXPECT_EQ(result.engineOperations, 0u) << row.name << " ran on the engine";
    }
    EXPECT_TRUE(scene.board.Engine()->Faults().Faults().empty());
}

std::vector<Config> Configs() {
    std::vector<Config> configs;
    for (const ChipCase& chip : NewerEngineChips)
        for (const ModeRow& mode : {Mode640x480x8, Mode800x600x16, Mode1024x768x32})
            for (const bool commandBuffer : {false, true}) configs.push_back({chip, mode, commandBuffer});
    return configs;
}

INSTANTIATE_TEST_SUITE_P(Chips, BltCompare, ::testing::ValuesIn(Configs()), ConfigName);

// Without a routine set every blit is the class library's.
TEST(BltCompareWithoutEngine, Rk40EmulatesEveryBlit) {
    // The path is not checked here, since the table's Engine rows are drawn by the emulation on
    // this chip.
    Scene scene({.chip = RK40, .mode = Mode800x600x16});
    ASSERT_TRUE(scene.Ready());
    for (const Row& row : Rows()) {
        const Comparison result = scene.harness.Compare(row.blits(scene));
        EXPECT_TRUE(result.same) << row.name << ": " << result.difference;
    }
}

}  // namespace
