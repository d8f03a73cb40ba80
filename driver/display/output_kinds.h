// The operation set every output kind supplies (CRT, LCD, TV, DVI, HDMI, DP)
// and the common view of its records. The output manager walks the kinds in
// its fixed orders through these sets only; each kind's file defines its set,
// so a kind plugs in by providing its file, without a change to the manager.
#pragma once

#include "driver/display/monitor_info.h"
#include "platform/types.h"

// What every output record carries, whatever its kind: the common header
// (kind, I2C port, I2C address), the two port masks and, for the kinds that
// read EDID, the monitor information.
struct OutputRecordView {
    BYTE kind;
    BYTE i2cPort;
    BYTE i2cAddress;
    DWORD PortPowerMask;   // pad-power groups the output needs
    DWORD PortSourceMask;  // port-source bits set while IGA2 drives it
    MonitorInfo* monitor;  // null for LCD and TV
};

struct OutputOperations {
    DWORD kindBit;                               // the kind's bit in DeviceMask byte 0
    DWORD (*count)();                            // records of the kind
    OutputRecordView (*record)(DWORD instance);  // instance < count()
    void (*create)();                            // InitCrt, InitLvds, InitTv, InitDvi, InitHdmi, InitDp
    // Sink detection of the output of the bit; CRT and DP sense every
    // instance at once and ignore it. Null for LCD and TV.
    void (*detect)(DWORD bit);
    void (*setup)();                             // SetCrtInfo ...: the settings for the current mode
    void (*programMode)(DWORD bit);              // SetCrtMode ...: the pipe for the current mode
    void (*enable)(DWORD bit);
    void (*disable)(DWORD bit);
    void (*saveMonitorName)(DWORD bit);          // the monitor-name registry value; null for LCD and TV
};

extern const OutputOperations CrtOperations;
extern const OutputOperations LcdOperations;
extern const OutputOperations TvOperations;
extern const OutputOperations DviOperations;
extern const OutputOperations HdmiOperations;
extern const OutputOperations DpOperations;

// The set of a kind bit (0x01 ... 0x20); null for anything else.
const OutputOperations* OperationsOfKind(DWORD kindBit);
