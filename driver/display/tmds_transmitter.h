// Register scripts of the external TMDS/HDMI transmitter behind HDMI and DVI
// outputs of kind 3, reached by DeviceMask through the device-level I2C; the
// probe alone talks to an explicit port and address. I2C errors are not
// reported: a transmitter that does not answer reads 0xFF and the tests below
// fail on that.
#pragma once

#include "platform/types.h"

// 1 when this transmitter answers at the address on the port: register 0x00
// ignores a write of 0x55 and holds a value below 0x20, and register 0xC9
// keeps what is written. Registers 0x00 and 0xC9 get their old values back.
DWORD ProbeTmdsTransmitter(BYTE port, BYTE address);
// The start-up script, then 100000 delay reads.
void InitTmdsTransmitter(DWORD mask);
// Mode 1: HDMI use; mode 2: DVI use; other modes nothing.
void SetTmdsTransmitterMode(DWORD mask, DWORD mode);
// Modes 1 and 2: the transmitter powered down.
void PowerDownTmdsTransmitter(DWORD mask, DWORD mode);
// The receiver-sense set-up.
void SetTmdsReceiverDetect(DWORD mask);
// 1 when the transmitter senses a sink behind it; bounded by 400 reads of its
// sense bit.
DWORD ProbeTmdsReceiver(DWORD mask);
// Mode 2: 1 when the transmitter is powered and an EDID or a receiver answers;
// mode 1 also needs an HDMI sink (a CEA-861 revision 3 extension with the HDMI
// vendor block). EDID bytes come one at a time over the output's DDC port.
DWORD IsHdmiSinkAttached(DWORD mask, DWORD mode);
void WakeTmdsTransmitter(DWORD mask);
void SleepTmdsTransmitter(DWORD mask);
