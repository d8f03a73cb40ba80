// Placeholder until the LCD output is built: InitLvds creates no record (no
// panel is probed or read from the registry), and the mode, enable and disable
// operations program nothing. SetLcdInfo does what an LCD always gets: with no
// sink detection, every record counts as connected and supported; the panel
// fit checks, the port masks and the power-sequence delays are not there yet.
#include "driver/display/lcd.h"

#include "driver/display/output_kinds.h"

LcdDeviceInfo LcdDevices[MAX_OUTPUT_INSTANCES];
DWORD LcdDeviceCount;

void InitLvds() {}

void SetLcdInfo() {
    for (DWORD i = 0; i < LcdDeviceCount; ++i) {
        ConnectedDevices |= InstanceBit(LCD_BIT, i);
        SupportedDevices |= InstanceBit(LCD_BIT, i);
    }
}

void SetLcdMode(DWORD /*mask*/) {}
void EnableLcd(DWORD /*mask*/) {}
void DisableLcd(DWORD /*mask*/) {}

namespace {

DWORD Count() {
    return LcdDeviceCount;
}

OutputRecordView Record(DWORD i) {
    const LcdDeviceInfo& r = LcdDevices[i];
    return {r.kind, r.i2cPort, r.i2cAddress, r.PortPowerMask, r.PortSourceMask, nullptr};
}

}  // namespace

const OutputOperations LcdOperations = {
    LCD_BIT, Count, Record, InitLvds, nullptr, SetLcdInfo, SetLcdMode, EnableLcd, DisableLcd, nullptr,
};
