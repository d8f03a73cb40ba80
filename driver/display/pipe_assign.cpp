// Which pipe drives each active output, and which pipe shows the desktop of
// device object 0. An output is on IGA2 exactly when its bit is in
// IGA2Devices; putting an output on IGA1 ORs in the complement of its bit, so
// the bits of inactive outputs are often set as well.
#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/core/shrink.h"
#include "driver/display/output_manager.h"
#include "driver/display/tv.h"

namespace {

// The active instances of a kind, lowest instance first.
struct ActiveOfKind {
    DWORD first = 0;  // bit of the lowest active instance, 0 when none
    DWORD all = 0;
    DWORD count = 0;
};

ActiveOfKind Active(DWORD kindBit) {
    ActiveOfKind a;
    for (DWORD i = 0; i < MAX_OUTPUT_INSTANCES; ++i) {
        const DWORD bit = InstanceBit(kindBit, i);
        if (!(ActiveDevices & bit)) continue;
        if (!a.first) a.first = bit;
        a.all |= bit;
        ++a.count;
    }
    return a;
}

void OnIGA1(DWORD bit) {
    IGA2Devices |= ~bit;
}

// The first active TV of the embedded encoder, or 0.
DWORD FirstActiveEmbeddedTv() {
    for (DWORD i = 0; i < TvDeviceCount; ++i) {
        const DWORD bit = InstanceBit(TV_BIT, i);
        if ((ActiveDevices & bit) && TvDevices[i].kind == TV_KIND_EMBEDDED) return bit;
    }
    return 0;
}

// A digital output shares the pipes with an embedded TV: the TV takes IGA1.
void DigitalWithEmbeddedTv(const ActiveOfKind& digital) {
    const DWORD tv = FirstActiveEmbeddedTv();
    OnIGA1(tv ? tv : digital.first);
}

void AssignLcds(const ActiveOfKind& lcd) {
    if (lcd.count == 1 || PipeMode == 4) {
        IGA2Devices |= lcd.first;
    } else if (ChipCaps & 0x100) {
        OnIGA1(lcd.first);
    } else {
        IGA2Devices |= lcd.all;
        if (GetShrinkDevice(lcd.first)) {
            IGA2Devices &= ~lcd.first;
        } else {
            const DWORD others = lcd.all & ~lcd.first;
            for (DWORD i = 0; i < MAX_OUTPUT_INSTANCES; ++i) {
                const DWORD bit = InstanceBit(LCD_BIT, i);
                if ((others & bit) && GetShrinkDevice(bit)) {
                    IGA2Devices &= ~others;
                    break;
                }
            }
        }
    }
}

void AssignHdmis(const ActiveOfKind& hdmi) {
    if (hdmi.count == 1) IGA2Devices |= hdmi.first;
    else if (ChipCaps & 0x8000) OnIGA1(hdmi.first);
    else if (PipeMode == 4) IGA2Devices |= hdmi.first;
    else IGA2Devices |= hdmi.all;
}

// True when the mask holds outputs of that kind only.
bool OnlyOfKind(DWORD mask, DWORD kindBit) {
    return mask != 0 && (mask & ~AllInstances(kindBit)) == 0;
}

}  // namespace

void AssignOutputPipes() {
    IGA2Devices = 0;
    // The first rule whose kind has an active output decides alone.
    if (const ActiveOfKind crt = Active(CRT_BIT); crt.count) {
        OnIGA1(crt.first);
    } else if (const ActiveOfKind dvi = Active(DVI_BIT); dvi.count) {
        DigitalWithEmbeddedTv(dvi);
    } else if (const ActiveOfKind dp = Active(DP_BIT); dp.count) {
        DigitalWithEmbeddedTv(dp);
    } else if (const ActiveOfKind lcd = Active(LCD_BIT); lcd.count) {
        AssignLcds(lcd);
    } else if (const ActiveOfKind tv = Active(TV_BIT); tv.count) {
        const DWORD embedded = FirstActiveEmbeddedTv();
        OnIGA1(embedded ? embedded : tv.first);
    } else if (const ActiveOfKind hdmi = Active(HDMI_BIT); hdmi.count) {
        AssignHdmis(hdmi);
    }
}

void SelectPrimaryPipe() {
    PrimaryOnIGA1 = 1;
    const DWORD count = CountActiveDevices();
    if (count == 1) {
        if (ActiveDevices & IGA2Devices) PrimaryOnIGA1 = 0;
        return;
    }
    if (PipeMode != 4) return;
    if (OnlyOfKind(ActiveDevices, LCD_BIT) && !(ChipCaps & 0x100)) PrimaryOnIGA1 = 0;
    if (OnlyOfKind(ActiveDevices, HDMI_BIT) && !(ChipCaps & 0x8000)) PrimaryOnIGA1 = 0;
    if (SwitchDisplayOrder) PrimaryOnIGA1 = !PrimaryOnIGA1;
}

DWORD IGAFromDeviceMask(DWORD mask) {
    return (mask & IGA2Devices) ? 2 : 1;
}

DWORD DeviceIndexFromMask(DWORD mask) {
    for (DWORD i = 0; i < MAX_OUTPUT_INSTANCES; ++i)
        if ((mask >> (8 * i)) & OUTPUT_KIND_BITS) return i;
    return 0;
}
