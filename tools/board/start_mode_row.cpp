/*
 * Searches the mode table upwards from row 0, stopping before the custom row; the matching index
 * itself is the result.
 */
#include "tools/board/start_mode_row.h"

#include "driver/display/mode_table.h"

std::optional<DWORD> StartModeRow(const ModeChoice& mode) {
    for (DWORD i = 0; i < CUSTOM_MODE_ROW; ++i) {
        const ModeTimingRow& row = ModeTimingTable[i];
        if (row.width == mode.width && row.height == mode.height && row.bpp == mode.bpp && row.refresh == 60)
            return i;
    }
    return std::nullopt;
}
