// Pad power, port source and the IGA2 restart: the registers that connect an
// output port to its pipe.
#include "driver/core/register_access.h"
#include "driver/core/regs/output_regs.h"
#include "driver/display/output_manager.h"

void SetPortPower(DWORD powerMask, int on) {
    for (const outputs::PadPowerRow& row : outputs::PAD_POWER)
        if (powerMask & row.maskBit) WriteRegMask(row.reg, on == 1 ? row.bits : 0, row.bits);
}

void SetPortSource(DWORD sourceMask, int pipe) {
    for (const outputs::PortSourceRow& row : outputs::PORT_SOURCE)
        if (sourceMask & row.maskBit) WriteRegMask(row.reg, pipe == 2 ? row.bit : 0, row.bit);
}

void ResetIGA2() {
    WriteRegMask(outputs::CR6A, 0, outputs::CR6A_IGA2_RUN);
    WriteRegMask(outputs::CR6A, outputs::CR6A_IGA2_RESET, outputs::CR6A_IGA2_RESET);
    WriteRegMask(outputs::CR6A, outputs::CR6A_IGA2_RUN, outputs::CR6A_IGA2_RUN);
}
