// The row of the driver's mode table that a board maker writes to the
// registry value "DisplayModeNum" for a start mode.
#pragma once

#include <optional>

#include "tools/board/board_options.h"

// The first row of that size and depth at 60 Hz; nothing for a mode the table
// does not have. The custom row, which the driver fills from a monitor, is
// never named.
std::optional<DWORD> StartModeRow(const ModeChoice& mode);
