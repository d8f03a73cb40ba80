// The display engine's share of the device's power handler.
#include "driver/core/engine_queue.h"
#include "driver/core/ext_registers.h"
#include "driver/display/display_engine.h"
#include "driver/display/display_lock.h"
#include "driver/display/gamma.h"
#include "driver/display/output_manager.h"
#include "driver/display/output_settings.h"
#include "platform/debug.h"

void PowerHandler_Display(Tamber* device, int off) {
    DisplayEngineLock lock;
    if (off) {
        RETAILMSG(1, (u"Tamber: PowerHandler_Display:%d,off\r\n", off));
        PowerOffOutputDevices(ALL_OUTPUTS);
        return;
    }
    RETAILMSG(1, (u"Tamber: PowerHandler_Display:%d,on\r\n", off));
    // The chip lost its state: queues, start-up registers and gamma first,
    // then the outputs as they were.
    InitEngineQueue(device);
    InitExtRegisters(device);
    LoadGammaLUT();
    SetActiveOutputDevices(ActiveDevices);
    ApplyTVSettings();
}
