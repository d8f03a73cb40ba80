// Lines through the driver against the class library's emulated line, over
// one table of segments: the eight octants, lengths 1, 2, 17 and the whole
// screen, slopes 0 and 1 and just off them, starts inside and outside the
// clip, clips cutting a line's start, middle and end; at 8, 16 and 32 bpp on
// both engines' chips in both builds, and on the primaries RK60-RK80 and
// RK20 keep turned. Every copy-pen segment must be drawn by the engine and
// leave video memory exactly as the emulation does.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "driver/2d/tests/line_harness.h"
#include "platform/gpe/pixel.h"

namespace {

using namespace blt_test;

struct Row {
    std::string name;
    POINTL from, to;
    std::vector<RECTL> clip;
};

// Directions of the octants: the sign of x and y and whether x is the major axis.
struct OctantSigns {
    int sx, sy;
    bool xMajor;
};
constexpr OctantSigns kOctants[8] = {{1, 1, true},   {1, 1, false},  {-1, 1, false}, {-1, 1, true},
                                     {-1, -1, true}, {-1, -1, false}, {1, -1, false}, {1, -1, true}};

std::vector<Row> Rows(LONG w, LONG h) {
    std::vector<Row> rows;
    const POINTL centre{w / 2, h / 2};
    // (major, minor) extents: 1 and 2 pixels, 17 at slope 0, just off 0,
    // just off 1 and 1.
    const struct {
        LONG major, minor;
    } extents[] = {{1, 0}, {2, 1}, {17, 0}, {17, 1}, {17, 16}, {17, 17}};
    for (int o = 0; o < 8; ++o) {
        const OctantSigns s = kOctants[o];
        for (const auto& e : extents) {
            if (!s.xMajor && e.major == e.minor) continue;  // a tie is x-major
            const LONG dx = s.sx * (s.xMajor ? e.major : e.minor), dy = s.sy * (s.xMajor ? e.minor : e.major);
            rows.push_back({"octant " + std::to_string(o) + " " + std::to_string(e.major) + "/" + std::to_string(e.minor),
                            centre, {centre.x + dx, centre.y + dy}, {}});
        }
        // Corner to corner: the whole screen along the major axis.
        const LONG x0 = s.sx > 0 ? 0 : w - 1, y0 = s.sy > 0 ? 0 : h - 1;
        const LONG major = s.xMajor ? w - 1 : h - 1, minor = s.xMajor ? h - 1 : h / 2;
        rows.push_back({"octant " + std::to_string(o) + " whole screen", {x0, y0},
                        {x0 + s.sx * (s.xMajor ? major : minor), y0 + s.sy * (s.xMajor ? minor : major)}, {}});
    }
    const POINTL a{w / 8, h / 4}, b{w / 2, h / 3};
    const LONG mid = (a.x + b.x) / 2;
    rows.push_back({"clip cuts the start", a, b, {{mid - 20, 0, w, h}}});
    rows.push_back({"clip cuts the end", a, b, {{0, 0, mid + 20, h}}});
    rows.push_back({"clip cuts start and end", b, a, {{mid - 20, 0, mid + 20, h}}});
    rows.push_back({"clip cuts the middle", a, b, {{0, 0, mid - 10, h}, {mid + 10, 0, w, h}}});
    rows.push_back({"start outside the clip, steep", {w / 2, 2}, {w / 2 + 30, h - 3}, {{0, h / 3, w, h / 2}}});
    rows.push_back({"start outside the screen", {-40, -25}, {w / 3, h / 4}, {}});
    return rows;
}

struct CompareCase {
    ChipCase chip;
    ModeRow mode;
    bool commandBuffer;
    DWORD rotation;
};
void PrintTo(const CompareCase& c, std::ostream* os) {
    *os << c.chip.name << " " << c.mode.bpp << " bpp" << (c.commandBuffer ? " command run" : " direct") << " rotation "
        << c.rotation;
}

class LineCompare : public ::testing::TestWithParam<CompareCase> {};

TEST_P(LineCompare, EngineLinesEqualTheEmulatedLines) {
    const CompareCase& c = GetParam();
    BltBoard board({.chip = c.chip, .mode = c.mode, .commandBuffer = c.commandBuffer, .rotation = c.rotation,
                    .videoMemory = 8u << 20});
    ASSERT_TRUE(board.Ready());
    LineHarness harness(board);
    GPESurf* primary = board.Primary();
    BltHarness::Scramble(primary, 3);
    const COLOR mask = gpe_pixel::AllOnes(static_cast<int>(c.mode.bpp));
    DWORD n = 0;
    for (const Row& row : Rows(primary->ScreenWidth(), primary->ScreenHeight())) {
        SCOPED_TRACE(row.name);
        // A colour of its own for each row, so that no pixel a row draws
        // wrongly can hide under an earlier row's line.
        const COLOR color = (0x00A5C3E1 + 0x00112347 * ++n) & mask;
        const Comparison result = harness.Compare({{.dst = primary, .from = row.from, .to = row.to, .color = color,
                                                    .clip = row.clip}});
        EXPECT_TRUE(result.same) << result.difference;
        EXPECT_GE(result.engineOperations, 1u) << "the engine must draw it";
    }
    EXPECT_TRUE(board.Engine()->Faults().Faults().empty());
}

std::vector<CompareCase> Cases() {
    std::vector<CompareCase> cases;
    for (const ChipCase& chip : EngineChips)
        for (const ModeRow& mode : {Mode640x480x8, Mode640x480x16, Mode640x480x32})
            for (const bool commandBuffer : {false, true})
                if (!commandBuffer || HasCommandBuffer(chip)) cases.push_back({chip, mode, commandBuffer, 0});
    // The primary the hardware keeps turned: the CPU sees it unrotated
    // through its window, so the same comparison holds.
    for (const DWORD rotation : {1u, 2u, 3u}) {
        cases.push_back({RK70, Mode640x480x16, false, rotation});
        cases.push_back({RK80, Mode640x480x32, true, rotation});
        cases.push_back({RK60, Mode640x480x8, true, rotation});
        cases.push_back({RK20, Mode640x480x16, rotation != 2, rotation});
        cases.push_back({RK20, Mode640x480x32, rotation == 2, rotation});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Chips, LineCompare, ::testing::ValuesIn(Cases()), [](const auto& info) {
    const CompareCase& c = info.param;
    return std::string(c.chip.name) + "_" + std::to_string(c.mode.bpp) + "bpp" +
           (c.commandBuffer ? "_CommandRun" : "_Direct") + "_Rotation" + std::to_string(c.rotation);
});

}  // namespace
