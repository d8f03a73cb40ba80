// Placeholder until the external TMDS transmitter routines are built: no
// register script is written, and no sink is ever sensed behind a transmitter.
#include "driver/display/tmds_transmitter.h"

DWORD ProbeTmdsReceiver(DWORD /*mask*/) {
    return 0;
}

void InitTmdsTransmitter(DWORD /*mask*/) {}
void SetTmdsTransmitterMode(DWORD /*mask*/, DWORD /*mode*/) {}
void WakeTmdsTransmitter(DWORD /*mask*/) {}
void SleepTmdsTransmitter(DWORD /*mask*/) {}
