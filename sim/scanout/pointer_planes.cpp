/*
 * Draws the pointer images over a picture that already holds its screen pixels, changing them in
 * place. CompositePointerPlanes runs the two icons and then the cursor; each checks its control
 * word, checks that its image lies in video memory, and passes a per-pixel rule to
 * ForEachShownPixel, which does the placing and clipping. Registers are read afresh on each call,
 * so no state is kept between frames.
 */
#include "sim/scanout/pointer_planes.h"

#include "driver/core/regs/cursor_regs.h"
#include "sim/scanout/scanout.h"

namespace sim::scanout {

namespace {

constexpr unsigned SIDE = cursor::POINTER_IMAGE_SIZE;

// PlacementOf uses position and imageOffset as register offsets to look up, not as values;
// CompositeIcon does the same with control.
struct PlaneWords {
    DWORD control, position, imageOffset;
};

// Where a plane's first shown image pixel lands, and from where in the image.
struct Placement {
    unsigned x, y;    // position on the pipe
    unsigned ix, iy;  // offset into the image
};

// Both registers pack x above PLANE_X_SHIFT and y in the low bits. Positions are unsigned, so a
// plane hanging over the left edge is expressed by its image offset: x 0 with ix 10 shows columns
// 10 to 63 from the screen's first column.
Placement PlacementOf(Board& board, const PlaneWords& words) {
    const DWORD position = board.MmioLatch(words.position);
    const DWORD offset = board.MmioLatch(words.imageOffset);
    return {position >> cursor::PLANE_X_SHIFT, position & cursor::PLANE_Y_MASK, offset >> cursor::PLANE_X_SHIFT,
            offset & cursor::PLANE_Y_MASK};
}

bool ShownOn(DWORD control, unsigned pipe) {
    const bool onIGA2 = (control & cursor::CURSOR_ON_IGA2) != 0;
    // The plane belongs to exactly one pipe: a clear CURSOR_ON_IGA2 bit means pipe 0.
    return (control & cursor::CURSOR_ENABLE) && onIGA2 == (pipe == 1);
}

BYTE Level(DWORD color, unsigned shift) {
    // Drops the low two of ten bits: 0x3FF becomes 0xFF and 0x200 becomes 0x80.
    return static_cast<BYTE>(((color >> shift) & cursor::CURSOR_COLOR_COMPONENT_MASK) >> 2);
}

Rgb ColorRegister(Board& board, DWORD offset) {
    const DWORD c = board.MmioLatch(offset);
    return {Level(c, cursor::CURSOR_COLOR_RED_SHIFT), Level(c, cursor::CURSOR_COLOR_GREEN_SHIFT),
            Level(c, cursor::CURSOR_COLOR_BLUE_SHIFT)};
}

// Calls put(screen pixel, image x, image y) for each image pixel the plane shows.
template <typename Put>
void ForEachShownPixel(PipePicture& picture, const Placement& p, Put put) {
    for (unsigned iy = p.iy; iy < SIDE; ++iy) {
        const unsigned y = p.y + (iy - p.iy);
        if (y >= picture.height) break;
        for (unsigned ix = p.ix; ix < SIDE; ++ix) {
            const unsigned x = p.x + (ix - p.ix);
            // x only grows, so the rest of the row is outside too. At x 1020 on a 1024-pixel line,
            // four columns are drawn.
            if (x >= picture.width) break;
            put(picture.pixels[static_cast<size_t>(y) * picture.width + x], ix, iy);
        }
    }
}

bool InMemory(Board& board, unsigned long long offset, unsigned long long bytes) {
    // The 64-bit parameters keep a start near the top of the DWORD range from wrapping in the sum.
    return offset + bytes <= board.Memory().VideoSize();
}

void CompositeHardwareCursor(Board& board, PipePicture& picture) {
    const DWORD control = board.MmioLatch(cursor::CURSOR_CONTROL);
    if (!ShownOn(control, picture.pipe)) return;
    const DWORD start = control & cursor::CURSOR_IMAGE_START_MASK;
    // An image that runs past the end of memory is not drawn at all, so the pixel callback needs
    // no bounds check.
    if (!InMemory(board, start, cursor::CURSOR_IMAGE_BYTES)) return;
    const BYTE* image = board.VideoMemory() + start;
    const Rgb background = ColorRegister(board, cursor::CURSOR_BACKGROUND);
    const Rgb foreground = ColorRegister(board, cursor::CURSOR_FOREGROUND);
    const PlaneWords words{control, cursor::CURSOR_POSITION, cursor::CURSOR_IMAGE_OFFSET};
    ForEachShownPixel(picture, PlacementOf(board, words), [&](Rgb& pixel, unsigned ix, unsigned iy) {
        const BYTE* row = image + iy * cursor::CURSOR_IMAGE_ROW_BYTES;
        // The leftmost pixel is the top bit: column 10 is bit 0x20 of byte 1.
        const BYTE bit = static_cast<BYTE>(0x80 >> (ix % 8));
        const bool andBit = row[cursor::CURSOR_IMAGE_AND_BYTE + ix / 8] & bit;
        const bool xorBit = row[cursor::CURSOR_IMAGE_XOR_BYTE + ix / 8] & bit;
        // With AND set and XOR clear neither branch runs and the pixel stays. Inversion acts on
        // what is already drawn, icons included: 0x20 becomes 0xDF.
        if (!andBit) pixel = xorBit ? foreground : background;
        else if (xorBit) pixel = {static_cast<BYTE>(~pixel.red), static_cast<BYTE>(~pixel.green), static_cast<BYTE>(~pixel.blue)};
    });
}

void CompositeIcon(Board& board, PipePicture& picture, const PlaneWords& words, DWORD surfaceRegister,
                   DWORD keyRegister) {
    if (!ShownOn(board.MmioLatch(words.control), picture.pipe)) return;
    const DWORD surface = board.MmioLatch(surfaceRegister);
    if (!InMemory(board, surface, static_cast<unsigned long long>(SIDE) * cursor::ICON_IMAGE_ROW_BYTES)) return;
    const BYTE* image = board.VideoMemory() + surface;
    const DWORD key = board.MmioLatch(keyRegister) & cursor::ICON_COLOR_MASK;
    ForEachShownPixel(picture, PlacementOf(board, words), [&](Rgb& pixel, unsigned ix, unsigned iy) {
        const BYTE* p = image + iy * cursor::ICON_IMAGE_ROW_BYTES + ix * 4;
        // Bytes lie blue first: 0x10, 0x20, 0x30 compare as 0x302010 and give red 0x30. The fourth
        // byte is not read, so it cannot affect the key match.
        const DWORD color = (p[0] | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16);
        if (color != key) pixel = {p[2], p[1], p[0]};
    });
}

}  // namespace

void CompositePointerPlanes(Board& board, PipePicture& picture) {
    // A stopped pipe has no pixels, so there is nothing to draw on.
    if (picture.pixels.empty()) return;
    CompositeIcon(board, picture, {cursor::ICON2_CONTROL, cursor::ICON2_POSITION, cursor::ICON2_IMAGE_OFFSET},
                  cursor::ICON2_SURFACE, cursor::ICON2_KEY_COLOR);
    CompositeIcon(board, picture, {cursor::ICON1_CONTROL, cursor::ICON1_POSITION, cursor::ICON1_IMAGE_OFFSET},
                  cursor::ICON1_SURFACE, cursor::ICON1_KEY_COLOR);
    // Drawn last so that it lies over both icons.
    CompositeHardwareCursor(board, picture);
}

void DeclarePointerPlaneRegisters(Board& board) {
    using namespace cursor;
    // Plain rows keep writes to these registers off the undeclared lists. DeclareStorage skips an
    // offset that already has a row or region, so other models' handlers survive.
    for (const DWORD offset :
         {CURSOR_CONTROL, CURSOR_POSITION, CURSOR_IMAGE_OFFSET, CURSOR_BACKGROUND, CURSOR_FOREGROUND,
          ICON1_KEY_CONTROL_OLDER, ICON1_BLEND, ICON1_KEY_COLOR, ICON1_CONTROL, ICON1_SURFACE, ICON1_POSITION,
          ICON1_IMAGE_OFFSET, ICON1_KEY_CONTROL, ICON2_POSITION, ICON2_IMAGE_OFFSET, ICON2_SURFACE, ICON2_CONTROL,
          ICON2_WINDOW_KEY_CONTROL, ICON2_KEY_COLOR, ICON2_KEY_CONTROL, ICON2_WINDOW_KEY_COLOR})
        board.Mmio().DeclareStorage("pointer plane", offset);
}

}  // namespace sim::scanout
