// Register scripts of the external TMDS/HDMI transmitter behind HDMI and DVI
// outputs of kind 3, reached by DeviceMask through the device-level I2C.
#pragma once

#include "platform/types.h"

// 1 when the transmitter senses a sink behind it.
DWORD ProbeTmdsReceiver(DWORD mask);
void InitTmdsTransmitter(DWORD mask);
// Mode 1: HDMI use; mode 2: DVI use.
void SetTmdsTransmitterMode(DWORD mask, DWORD mode);
void WakeTmdsTransmitter(DWORD mask);
void SleepTmdsTransmitter(DWORD mask);
