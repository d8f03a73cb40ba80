// The fixed orders in which outputs are switched off and on, with the pad
// power, port source and routing that go with them.
#include <initializer_list>
#include <iterator>

#include "driver/core/hw_globals.h"
#include "driver/core/register_access.h"
#include "driver/core/regs/output_regs.h"
#include "driver/display/display_lock.h"
#include "driver/display/dp.h"
#include "driver/display/dvi.h"
#include "driver/display/lcd.h"
#include "driver/display/output_kinds.h"
#include "driver/display/output_manager.h"
#include "driver/display/panel_scaler.h"
#include "platform/debug.h"

namespace {

// Each instance of the kind that has a record and whose bit is in the mask.
template <typename Visit>
void ForEachInMask(const OutputOperations& kind, DWORD mask, Visit visit) {
    // The count is read once, before any visit, and cut at MAX_OUTPUT_INSTANCES. Mask bits with no
    // instance behind them are passed over, so a caller can hand in ALL_OUTPUTS.
    const DWORD count = kind.count();
    for (DWORD i = 0; i < count && i < MAX_OUTPUT_INSTANCES; ++i) {
        const DWORD bit = InstanceBit(kind.kindBit, i);
        if (mask & bit) visit(i, bit, kind.record(i));
    }
}

// What a power-on enabled, for the routing registers.
struct EnabledOutputs {
    bool integratedTmds = false;      // a DVI of kind 2
    bool integratedHdmi = false;      // a DVI or HDMI of kind 7
    bool integratedPanel = false;     // an LCD of kind 3
    bool dualChannelPanel = false;    // ... with a dual-channel panel
    bool firstDisplayPort = false;    // Dp1
};

// Flags are only ever set here, so the order in which outputs are visited does not change the
// routing. An LCD of another kind leaves the panel flags alone even when it is dual-channel.
void Note(EnabledOutputs& enabled, DWORD kindBit, DWORD instance, BYTE kind) {
    switch (kindBit) {
        case DVI_BIT:
            if (kind == DVI_KIND_INTEGRATED_TMDS) enabled.integratedTmds = true;
            if (kind == DVI_KIND_INTEGRATED_HDMI) enabled.integratedHdmi = true;
            break;
        case HDMI_BIT:
            if (kind == 7) enabled.integratedHdmi = true;
            break;
        case LCD_BIT:
            if (kind == LCD_KIND_INTEGRATED) {
                enabled.integratedPanel = true;
                if (LcdDevices[instance].dualChannel) enabled.dualChannelPanel = true;
            }
            break;
        case DP_BIT:
            if (kind == DP_KIND_DP1) enabled.firstDisplayPort = true;
            break;
    }
}

// Routing depends on the combination of outputs, so it is worked out once from the collected
// flags. With both capability bits (0x6), TMDS plus a dual-channel panel gives
// ROUTING_TMDS_AND_PANEL: the channel count matters only without TMDS.
void WriteRouting(const EnabledOutputs& enabled) {
    BYTE value = 0;
    switch (ChipCaps & 0x6) {
        case 0x2:
            RETAILMSG(1, (u"No support for integrated TMDS only!"));
            break;
        case 0x4:
            value = enabled.dualChannelPanel ? outputs::ROUTING_DUAL_CHANNEL_PANEL : outputs::ROUTING_PANEL;
            break;
        case 0x6:
            if (!enabled.integratedTmds)
                value = enabled.dualChannelPanel ? outputs::ROUTING_DUAL_CHANNEL_PANEL : outputs::ROUTING_PANEL;
            else
                value = enabled.integratedPanel ? outputs::ROUTING_TMDS_AND_PANEL : outputs::ROUTING_TMDS;
            break;
    }
    // Zero means no case chose a routing, and CRD2 then keeps what it held.
    if (value) WriteRegMask(outputs::CRD2, value, outputs::CRD2_ROUTING_MASK);

    // Dp1 wins over integrated HDMI when both were enabled; with neither, CRFF is left alone.
    if (enabled.firstDisplayPort) WriteRegMask(outputs::CRFF, 0, outputs::CRFF_HDMI_LINK);
    else if (enabled.integratedHdmi) WriteRegMask(outputs::CRFF, outputs::CRFF_HDMI_LINK, outputs::CRFF_HDMI_LINK);
}

}  // namespace

// Each output is disabled first while its pad and source bits are only collected; the shared
// registers change after the last one is off.
void PowerOffOutputDevices(DWORD mask) {
    DisplayEngineLock lock;
    DWORD power = 0;
    DWORD source = 0;
    // An integrated panel on the pads of group 0x8 keeps the integrated TMDS
    // encoder's pads powered: they are the same pads.
    bool panelKeepsPads = false;

    // LCDs must go first: the DVI pass below needs panelKeepsPads already decided.
    ForEachInMask(LcdOperations, mask, [&](DWORD, DWORD bit, const OutputRecordView& r) {
        if (r.kind == LCD_KIND_INTEGRATED) {
            if (r.PortPowerMask & 0x8) panelKeepsPads = true;
        } else if (!(ActiveDevices & bit) && !(ChipCaps & 0x4)) {
            // Only an external panel outside ActiveDevices gives up its pads here.
            // SetActiveOutputDevices stores the new set before calling, so a panel that stays
            // active adds nothing to the power-off mask.
            power |= r.PortPowerMask;
        }
        source |= r.PortSourceMask;
        DisableLcd(bit);
    });
    ForEachInMask(DviOperations, mask, [&](DWORD, DWORD bit, const OutputRecordView& r) {
        if (!(panelKeepsPads && r.kind == DVI_KIND_INTEGRATED_TMDS)) power |= r.PortPowerMask;
        source |= r.PortSourceMask;
        DisableDvi(bit);
    });
    for (const OutputOperations* kind : {&HdmiOperations, &TvOperations, &DpOperations}) {
        ForEachInMask(*kind, mask, [&](DWORD, DWORD bit, const OutputRecordView& r) {
            power |= r.PortPowerMask;
            source |= r.PortSourceMask;
            kind->disable(bit);
        });
    }
    // A CRT adds neither pad nor source bits; its DAC is taken off IGA2 instead.
    ForEachInMask(CrtOperations, mask, [&](DWORD, DWORD bit, const OutputRecordView&) {
        CrtOperations.disable(bit);
        WriteRegMask(outputs::SR16, 0, outputs::SR16_DAC_FROM_IGA2);
    });

    SetPortPower(power, 0);
    // Pipe 1 clears the source bits. PowerOnOutputDevices relies on this, as it writes a source
    // only for outputs on IGA2.
    SetPortSource(source, 1);
    WriteRegMask(outputs::CR33, 0, outputs::CR33_BIT6);
    WriteRegMask(outputs::CR67, 0, outputs::CR67_BIT5);
    // Two zero factors take the early exit in ProgramPanelScaling, which turns the scaler off.
    // Pipe 2 comes last, so chips with ChipCaps 0x110 are left with the scaler off IGA1.
    const ScalingFactors none{0, 0};
    ProgramPanelScaling(1, 0, &none);
    ProgramPanelScaling(2, 0, &none);
}

// Needs IGA2Devices settled and the modes programmed beforehand. Both masks grow from output to
// output, so pads already on are simply written on again.
void PowerOnOutputDevices(DWORD mask) {
    DisplayEngineLock lock;
    DWORD power = 0;
    DWORD source = 0;
    EnabledOutputs enabled;
    for (const OutputOperations* kind :
         {&CrtOperations, &DviOperations, &HdmiOperations, &LcdOperations, &TvOperations, &DpOperations}) {
        ForEachInMask(*kind, mask, [&](DWORD instance, DWORD bit, const OutputRecordView& r) {
            power |= r.PortPowerMask;
            SetPortPower(power, 1);
            // The source is chosen before IGA2 restarts, and the pipe's output-off bit is cleared
            // before the output itself is enabled.
            if (bit & IGA2Devices) {
                source |= r.PortSourceMask;
                SetPortSource(source, 2);
                ResetIGA2();
                WriteRegMask(outputs::CR91, 0, outputs::CR91_IGA2_OUTPUT_OFF);
            }
            kind->enable(bit);
            Note(enabled, kind->kindBit, instance, r.kind);
        });
    }
    WriteRouting(enabled);
}
