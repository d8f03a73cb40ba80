// The software-rotation refresh: a thread that copies the desktop into the
// rotated frame buffer, started once for the driver's life.
#pragma once

#include "platform/types.h"

// Video-memory offset of the surface the thread copies from.
extern DWORD RotationSourceOffset;

// The thread's period in ms: one display refresh at the fastest of the mode
// and the two pipes (1000 when none has a refresh).
DWORD RotationRefreshPeriod();

void StartRotationRefresh();
// Ends the thread and waits for it; done when the module unloads. Nothing
// restarts it.
void StopRotationRefresh();
