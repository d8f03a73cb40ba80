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

// Icon 1.
constexpr uint32_t ICON1_KEY_COLOR = 0x2EC;
constexpr uint32_t ICON1_CONTROL = 0x2F0;
constexpr uint32_t ICON1_POSITION = 0x2F8;
constexpr uint32_t ICON1_IMAGE_OFFSET = 0x2FC;
constexpr uint32_t ICON1_KEY_CONTROL = 0x120C;

// Icon 2.
constexpr uint32_t ICON2_POSITION = 0x208;
constexpr uint32_t ICON2_IMAGE_OFFSET = 0x20C;
constexpr uint32_t ICON2_CONTROL = 0x260;
constexpr uint32_t ICON2_KEY_COLOR = 0x270;
constexpr uint32_t ICON2_KEY_CONTROL = 0x274;

// Icon control words: enabled, on IGA1 or on IGA2.
constexpr uint32_t ICON_ON_IGA1 = 0x06000001;
constexpr uint32_t ICON_ON_IGA2 = 0x86000001;
constexpr uint32_t ICON_KEY_COLOR = 0x808080;
constexpr uint32_t ICON_KEY_CONTROL = 0x8000FFFF;

}  // namespace cursor
