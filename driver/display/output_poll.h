// The output poll thread: every 5 seconds it looks for plug changes on the
// HDMI, DVI and DisplayPort outputs and brings a newly plugged sink up.
#pragma once

#include "platform/types.h"

// Starts the thread once; later calls find it running.
void StartOutputPollThread();
// One pass of the thread after its sleep, under the display-engine lock.
void OutputPollPass();
