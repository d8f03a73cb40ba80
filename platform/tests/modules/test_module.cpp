// A small DLL for the module-loading tests: one painting export in the shape
// the display driver looks up, and debug zones of its own.
#include "platform/debug.h"

namespace {
DBGPARAM dpCurSettings = {u"Test Module", {u"Init"}, 0};
}

extern "C" {

__attribute__((visibility("default"))) int PaintPseudo(void* bits, int stride, int width, int height, int bpp, int) {
    auto* row = static_cast<unsigned char*>(bits);
    for (int y = 0; y < height; ++y, row += stride)
        for (int x = 0; x < width * bpp / 8; ++x) row[x] = static_cast<unsigned char>(y);
    return 1;
}

__attribute__((visibility("default"))) BOOL ModuleRegisterZones() { return DEBUGREGISTER(nullptr); }

__attribute__((visibility("default"))) ULONG ModuleZoneMask() { return dpCurSettings.ulZoneMask; }
}
