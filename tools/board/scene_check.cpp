// board_scene_check: reads a picture the board program wrote and checks that
// it shows the test scene at every probe point, within the rounding a
// 16-bit pixel or the 6-bit DAC gives a colour.
//   board_scene_check FILE.png [WIDTHxHEIGHT [scaled]]
// The size is the desktop's the scene was drawn on (by default the
// picture's): a pipe that counts in characters of 8 pixels sends a few
// columns more than a desktop whose width is no multiple of 8. With
// "scaled" the picture is that desktop scaled to the picture's whole size
// (a shrunk output): each probe is looked for where the scale puts it, and
// the probes next to an edge of another colour, which the scale blends, are
// left out.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "tools/board/test_scene.h"

namespace {

// 5 and 6-bit components and the DAC's 6 bits move a level by at most 7.
constexpr int TOLERANCE = 8;
// The scene's parts need this much room; a smaller desktop cannot show it.
constexpr int MIN_SCENE_SIDE = 64;

bool Near(int got, int want) {
    return std::abs(got - want) < TOLERANCE;
}

}  // namespace

int main(int argc, char** argv) {
    const bool scaled = argc == 4 && std::string(argv[3]) == "scaled";
    if (argc < 2 || argc > 4 || (argc == 4 && !scaled)) {
        std::fprintf(stderr, "usage: board_scene_check FILE.png [WIDTHxHEIGHT [scaled]]\n");
        return 2;
    }
    DWORD pictureWidth = 0, pictureHeight = 0;
    std::vector<BYTE> rgb;
    std::string error;
    if (!gdi::ReadRgbPng(argv[1], &pictureWidth, &pictureHeight, &rgb, &error)) {
        std::fprintf(stderr, "board_scene_check: cannot read %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const int width = static_cast<int>(pictureWidth), height = static_cast<int>(pictureHeight);
    int sceneWidth = width, sceneHeight = height;
    if (argc >= 3 && (std::sscanf(argv[2], "%dx%d", &sceneWidth, &sceneHeight) != 2 || sceneWidth <= 0 ||
                      sceneHeight <= 0)) {
        std::fprintf(stderr, "board_scene_check: %s is no WIDTHxHEIGHT\n", argv[2]);
        return 2;
    }
    const std::string size = std::to_string(sceneWidth) + "x" + std::to_string(sceneHeight);
    if (!scaled && (sceneWidth > width || sceneHeight > height)) {
        std::printf("%s is %dx%d, smaller than the %s desktop\n", argv[1], width, height, size.c_str());
        return 1;
    }
    if (sceneWidth < MIN_SCENE_SIDE || sceneHeight < MIN_SCENE_SIDE) {
        std::printf("%s: a %s desktop is too small to show the test scene\n", argv[1], size.c_str());
        return 1;
    }

    int wrong = 0;
    std::vector<SceneProbe> probes = SceneProbes(sceneWidth, sceneHeight);
    if (scaled) std::erase_if(probes, [](const SceneProbe& p) { return p.nextToAnEdge; });
    for (const SceneProbe& p : probes) {
        if (p.x < 0 || p.y < 0 || p.x >= sceneWidth || p.y >= sceneHeight) {
            ++wrong;
            std::printf("(%d, %d), %s: outside the %s desktop\n", p.x, p.y, p.what, size.c_str());
            continue;
        }
        // The centre of the desktop's pixel, where the scale puts it.
        const int x = scaled ? (2 * p.x + 1) * width / sceneWidth / 2 : p.x;
        const int y = scaled ? (2 * p.y + 1) * height / sceneHeight / 2 : p.y;
        const BYTE* got = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        if (Near(got[0], GetRValue(p.color)) && Near(got[1], GetGValue(p.color)) && Near(got[2], GetBValue(p.color)))
            continue;
        ++wrong;
        std::printf("(%d, %d), %s: shows %d,%d,%d, should be %d,%d,%d\n", x, y, p.what, got[0], got[1], got[2],
                    GetRValue(p.color), GetGValue(p.color), GetBValue(p.color));
    }
    if (wrong) {
        std::printf("%s: %d of %zu probe points differ from the test scene\n", argv[1], wrong, probes.size());
        return 1;
    }
    std::printf("%s: the %s test scene%s at all %zu probe points\n", argv[1], size.c_str(), scaled ? " scaled" : "",
                probes.size());
    return 0;
}
