// The pointer's planes in the register window: the hardware cursor and the
// two icon planes. Layout only.
#pragma once

#include <cstdint>

namespace cursor {

// Hardware cursor: control (bit 0 enable, bit 31 IGA2, bits 10-30 the
// 1024-aligned image offset), position (x << 16 | y), offset into the image.
constexpr uint32_t CURSOR_CONTROL = 0x2D0;
constexpr uint32_t CURSOR_POSITION = 0x2D4;
constexpr uint32_t CURSOR_IMAGE_OFFSET = 0x2D8;
constexpr uint32_t CURSOR_ENABLE = 0x1;
constexpr uint32_t CURSOR_ON_IGA2 = 0x80000000;
constexpr uint32_t CURSOR_IMAGE_ALIGNMENT = 1024;
constexpr uint32_t CURSOR_IMAGE_START_MASK = 0x7FFFFC00;  // bits 10-30
// The two colours of the hardware cursor: 10 bits per component, red in
// bits 20-29, green in 10-19, blue in 0-9.
constexpr uint32_t CURSOR_BACKGROUND = 0x2DC;
constexpr uint32_t CURSOR_FOREGROUND = 0x2E0;
constexpr unsigned CURSOR_COLOR_RED_SHIFT = 20;
constexpr unsigned CURSOR_COLOR_GREEN_SHIFT = 10;
constexpr unsigned CURSOR_COLOR_BLUE_SHIFT = 0;
constexpr uint32_t CURSOR_COLOR_COMPONENT_MASK = 0x3FF;

// Position and image-offset words of every plane: x in bits 16-31, y in 0-15.
constexpr unsigned PLANE_X_SHIFT = 16;
constexpr uint32_t PLANE_Y_MASK = 0xFFFF;

// The hardware cursor's image: 64 rows of 16 bytes, the XOR plane in bytes
// 0-7 of a row and the AND plane in bytes 8-15; pixel k of a row is bit
// 7 - (k mod 8) of byte k / 8 of its plane.
constexpr uint32_t POINTER_IMAGE_SIZE = 64;  // pixels on a side, every plane
constexpr uint32_t CURSOR_IMAGE_BYTES = 1024;
constexpr uint32_t CURSOR_IMAGE_ROW_BYTES = 16;
constexpr uint32_t CURSOR_IMAGE_XOR_BYTE = 0;
constexpr uint32_t CURSOR_IMAGE_AND_BYTE = 8;
// An icon's image: 64 x 64 pixels x-8-8-8, rows 256 bytes apart; pixels whose
// colour equals the plane's key colour are transparent.
constexpr uint32_t ICON_IMAGE_ROW_BYTES = 256;
constexpr uint32_t ICON_COLOR_MASK = 0x00FFFFFF;

// Icon 1. Control bit 0 enables it and bit 31 puts it on IGA2, as for icon 2.
constexpr uint32_t ICON1_KEY_CONTROL_OLDER = 0x2E4;  // the chips whose CursorPlaneCaps is 0x80000002
constexpr uint32_t ICON1_BLEND = 0x2E8;
constexpr uint32_t ICON1_KEY_COLOR = 0x2EC;
constexpr uint32_t ICON1_CONTROL = 0x2F0;
constexpr uint32_t ICON1_SURFACE = 0x2F4;  // video-memory offset of the icon image
constexpr uint32_t ICON1_POSITION = 0x2F8;
constexpr uint32_t ICON1_IMAGE_OFFSET = 0x2FC;
constexpr uint32_t ICON1_KEY_CONTROL = 0x120C;

// Icon 2.
constexpr uint32_t ICON2_POSITION = 0x208;
constexpr uint32_t ICON2_IMAGE_OFFSET = 0x20C;
constexpr uint32_t ICON2_SURFACE = 0x224;
constexpr uint32_t ICON2_CONTROL = 0x260;
constexpr uint32_t ICON2_WINDOW_KEY_CONTROL = 0x268;
constexpr uint32_t ICON2_KEY_COLOR = 0x270;
constexpr uint32_t ICON2_KEY_CONTROL = 0x274;
constexpr uint32_t ICON2_WINDOW_KEY_COLOR = 0x278;

// Icon control words: enabled, on IGA1 or on IGA2.
constexpr uint32_t ICON_ENABLE = 0x1;
constexpr uint32_t ICON_ON_IGA2_BIT = 0x80000000;
constexpr uint32_t ICON_ON_IGA1 = 0x06000001;
constexpr uint32_t ICON_ON_IGA2 = 0x86000001;
constexpr uint32_t ICON1_ON_IGA1 = 0x06000003;
constexpr uint32_t ICON1_BLEND_WORD = 0x0D000D0F;
// Icon 2 beside a video window: constant parts and the parts of the overlay
// chain's key-control and key-colour words that are kept.
constexpr uint32_t ICON2_WINDOW_KEY_CONTROL_BASE = 0x000E0000;
constexpr uint32_t ICON2_WINDOW_KEY_CONTROL_KEPT = 0xFF80FFFF;
constexpr uint32_t ICON2_WINDOW_KEY_COLOR_BASE = 0x0E0F0000;
constexpr uint32_t ICON2_WINDOW_KEY_COLOR_KEPT = 0x8000FFFF;
constexpr uint32_t ICON_KEY_COLOR = 0x808080;
constexpr uint32_t ICON_KEY_CONTROL = 0x8000FFFF;

}  // namespace cursor
