#include "driver/core/regs/crtc_regs.h"
#include <vector>
#include "sim/board.h"
