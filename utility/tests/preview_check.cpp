// moncalo_preview_check: reads a shot of the Gamma page's "Monitor" preview
// (its 111 x 83 client) and holds it against calibration picture PICTURE at
// the page's start-up settings, worked out in picture_reference.h: every
// pixel the picture paints must be exact.
//   moncalo_preview_check FILE.png PICTURE
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/windowing/windowing.h"
#include "utility/tests/picture_reference.h"

int main(int argc, char** argv) {
    char* end = nullptr;
    const long picture = argc == 3 ? std::strtol(argv[2], &end, 10) : -1;
    if (argc != 3 || *end != 0 || picture < 0 || picture > 11) {
        std::fprintf(stderr, "usage: moncalo_preview_check FILE.png PICTURE (0 to 11)\n");
        return 2;
    }
    DWORD width = 0, height = 0;
    std::vector<BYTE> rgb;
    std::string error;
    if (!gdi::ReadRgbPng(argv[1], &width, &height, &rgb, &error)) {
        std::fprintf(stderr, "moncalo_preview_check: cannot read %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (width != 111 || height != 83) {
        std::printf("%s is %ux%u, not the preview's 111x83\n", argv[1], width, height);
        return 1;
    }
    // What the picture leaves alone keeps this (no colour has a top byte).
    constexpr COLORREF kUntouched = 0xFF000000;
    utility_test::Image want(111, 83, kUntouched);
    utility_test::CurveSettings defaults;
    for (int i = 0; i < 256; ++i) defaults.red[i] = defaults.green[i] = defaults.blue[i] = i;
    utility_test::CalibrationPicture(want, static_cast<int>(picture), RECT{0, 0, 110, 82}, defaults,
                                     GetSysColor(COLOR_3DDKSHADOW));
    int checked = 0;
    for (int y = 0; y < 83; ++y)
        for (int x = 0; x < 111; ++x) {
            const COLORREF w = want.At(x, y);
            if (w == kUntouched) continue;
            const BYTE* p = &rgb[(static_cast<size_t>(y) * 111 + x) * 3];
            if (p[0] != GetRValue(w) || p[1] != GetGValue(w) || p[2] != GetBValue(w)) {
                std::printf("%s: (%d, %d) is %d,%d,%d, not %d,%d,%d\n", argv[1], x, y, p[0], p[1], p[2], GetRValue(w),
                            GetGValue(w), GetBValue(w));
                return 1;
            }
            ++checked;
        }
    std::printf("picture %ld: %d pixels as worked out\n", picture, checked);
    return 0;
}
