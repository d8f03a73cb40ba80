// The software-rotation refresh: a thread that copies the desktop into the
// rotated frame buffer, started once for the driver's life.
#pragma once

#include "platform/types.h"

// Video-memory offset of the surface the thread copies from.
extern DWORD RotationSourceOffset;

void StartRotationRefresh();
// Ends the thread and waits for it; done when the module unloads. Nothing
// restarts it.
void StopRotationRefresh();
