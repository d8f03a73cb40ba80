/*
 * Turns a pixel depth into one masked register write, leaving the register's other bits alone; a
 * pipe other than 1 means IGA2.
 */
#include "driver/display/pipe_depth.h"

#include "driver/core/register_access.h"
#include "driver/display/vga_defaults.h"

void SetPipeDepth(int pipe, DWORD bpp) {
    const PipeDepthBits* depth = PipeDepthOf(bpp);
    if (!depth) return;
    if (pipe == 1) {
        WriteRegMask(outputs::SR15, depth->iga1, outputs::SR15_DEPTH_MASK);
        return;
    }
    WriteRegMask(outputs::CR67, depth->iga2, outputs::CR67_DEPTH_MASK);
    if (bpp == 8) LoadDefaultPalette();
}
