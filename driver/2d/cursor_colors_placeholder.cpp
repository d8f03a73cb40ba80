// Placeholder until the pointer planes are built: the cursor colour registers
// are not written, so the plane keeps the colours it has.
#include "driver/2d/cursor_colors.h"

void SetCursorColors(Tamber* /*device*/, DWORD /*background*/, DWORD /*foreground*/) {}
