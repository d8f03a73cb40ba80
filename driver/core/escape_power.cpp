// The power escapes: the display power management of the graphics subsystem
// (on or off) and the power manager's device states D0-D4, all acting on the
// active outputs and kept in PowerState.
#include "driver/core/escape.h"
#include "driver/core/escape_handlers.h"
#include "driver/core/mode_set.h"
#include "driver/display/display_lock.h"
#include "driver/display/output_manager.h"
#include "platform/debug.h"

namespace {

constexpr ULONG POWER_STATE_BYTES = sizeof(DWORD);

// Power changes run under the display-engine lock like a mode set, so a
// switch on another thread never sees PowerState and the outputs disagree.
void PowerOutputs(DWORD state) {
    DisplayEngineLock engineLock;
    if (state == POWER_STATE_ON)
        PowerOnOutputDevices(ActiveDevices);
    else
        PowerOffOutputDevices(ActiveDevices);
    PowerState = state;
}

bool HoldsExactlyOneState(const EscapeBuffer& out) {
    return out.Holds(POWER_STATE_BYTES) && out.Size() == POWER_STATE_BYTES;
}

}  // namespace

int HandleSetPowerManagement(const EscapeBuffer& in) {
    if (!in.Holds(sizeof(PowerManagementRecord)) || in.Word(0) < sizeof(PowerManagementRecord)) {
        RETAILMSG(1, (u"Incorrect set power management parameters\n"));
        return -1;
    }
    const DWORD state = in.Word(2);
    if (state != POWER_STATE_ON && state != POWER_STATE_OFF) return -1;
    PowerOutputs(state);
    return 1;
}

int HandleGetPowerManagement(EscapeBuffer& out) {
    if (!out.Holds(sizeof(PowerManagementRecord))) {
        RETAILMSG(1, (u"Incorrect get power management parameters\n"));
        return -1;
    }
    out.PutWord(0, sizeof(PowerManagementRecord));
    out.PutWord(1, 0);
    out.PutWord(2, PowerState);
    return sizeof(PowerManagementRecord);
}

int HandlePowerCapabilities(EscapeBuffer& out) {
    if (!out.Holds(POWER_CAPABILITIES_BYTES) || out.Size() != POWER_CAPABILITIES_BYTES) {
        RETAILMSG(1, (u"Incorrect QueryPowerCaps parameters\n"));
        return -1;
    }
    out.Fill(0, POWER_CAPABILITIES_BYTES);
    out.PutByte(0, POWER_CAPABILITIES_D0_D4);
    return 1;
}

int HandlePowerQuery(const EscapeBuffer& out) {
    if (!HoldsExactlyOneState(out)) {
        RETAILMSG(1, (u"Incorrect QueryPowerGoodStatus parameters\n"));
        return -1;
    }
    return out.Word(0) <= POWER_D4 ? 1 : -1;
}

int HandlePowerSet(const EscapeBuffer& out) {
    if (!HoldsExactlyOneState(out)) {
        RETAILMSG(1, (u"Incorrect IOCtlQueryPowerTargetStatus parameters\n"));
        return -1;
    }
    const DWORD state = out.Word(0);
    if (state > POWER_D4) {
        RETAILMSG(1, (u"Out of power range in IOCtlQueryPowerGoodStatus parameters\n"));
        return -1;
    }
    PowerOutputs(state == POWER_D0 ? POWER_STATE_ON : POWER_STATE_OFF);
    return 1;
}

int HandlePowerGet(EscapeBuffer& out) {
    if (!HoldsExactlyOneState(out)) {
        RETAILMSG(1, (u"Incorrect IOCtlGetPower parameters\n"));
        return -1;
    }
    // Before the first mode set switched the outputs on they are off: D4.
    out.PutWord(0, PowerState == POWER_STATE_ON ? POWER_D0 : POWER_D4);
    return 1;
}
