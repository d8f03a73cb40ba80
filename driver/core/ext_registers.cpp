#include "driver/core/ext_registers.h"

#include "driver/core/chip_table.h"
#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/core/register_access.h"
#include "driver/core/regs/register_field.h"
#include "driver/core/regs/vga_ports.h"
#include "driver/core/start_register_tables.h"
#include "driver/display/crtc_timing.h"

namespace {

using vga::CR;
using vga::SR;

// Where each FIFO value goes, lowest bits first. The fields follow the order
// the values are written: IGA1 depth, threshold, high threshold, expire, then
// the same for IGA2.
constexpr RegisterFieldList FifoFields[8] = {
    {1, {{SR(0x17), 0, 7}}},
    {3, {{SR(0x16), 0, 5}, {SR(0x16), 7, 7}, {SR(0x57), 2, 2}}},
    {2, {{SR(0x18), 0, 5}, {SR(0x18), 7, 7}}},
    {1, {{SR(0x22), 0, 4}}},
    {3, {{CR(0x68), 4, 7}, {CR(0x94), 7, 7}, {CR(0x95), 7, 7}}},
    {2, {{CR(0x68), 0, 3}, {CR(0x95), 4, 6}}},
    {2, {{CR(0x92), 0, 3}, {CR(0x95), 0, 2}}},
    {1, {{CR(0x94), 0, 6}}},
};

void WriteFifoValue(DWORD which, DWORD value) {
    WriteRegisterFields(value, FifoFields[which].count, FifoFields[which].fields);
}

}  // namespace

void InitDisplayFifo() {
    const ChipProfile* chip = CurrentChipProfile();
    const FifoSettings none{};
    const FifoSettings& iga1 = chip ? chip->fifo[0] : none;
    const FifoSettings& iga2 = chip ? chip->fifo[1] : none;
    // IGA1 counts its depth in pairs of entries, IGA2 in groups of eight;
    // both register "depth - 1".
    WriteFifoValue(0, iga1.depth / 2 - 1);
    WriteFifoValue(1, iga1.threshold / 4);
    WriteFifoValue(2, iga1.highThreshold / 4);
    WriteFifoValue(3, iga1.expire / 4);
    WriteFifoValue(4, iga2.depth / 8 - 1);
    WriteFifoValue(5, iga2.threshold / 4);
    WriteFifoValue(6, iga2.highThreshold / 4);
    WriteFifoValue(7, iga2.expire / 4);
}

DWORD InitExtRegisters(Tamber* /*device*/) {
    WritePortByte(vga::VIDEO_ENABLE, 1);
    ApplyRegisterTable(CommonStartRegisters, COMMON_START_ROW_COUNT);
    if (const ChipProfile* chip = CurrentChipProfile()) ApplyRegisterTable(chip->initRows, chip->initRowCount);
    if (ChipId == CHIP_RK80)
        WriteRegMask(SR(0x78), ReadDriverDword(u"ComPortSwitch") ? 0x80 : 0x00, 0x80);
    InitDisplayFifo();
    SetDefaultCRTCRegisters();
    // Colour addressing: the CRTC answers at 0x3D4/0x3D5.
    WritePortByte(vga::MISC_OUTPUT_WRITE, ReadPortByte(vga::MISC_OUTPUT_READ) | 1);
    return 1;
}
