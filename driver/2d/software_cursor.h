// The software cursor as the blit front end sees it: the state of each
// device object's cursor, and switching it off around a blit that touches it.
#pragma once

#include "platform/types.h"

class Tamber;

struct SoftwareCursorState {
    DWORD shown;
    DWORD hidden;
    RECTL rect;       // where the cursor is drawn
    DWORD excluded;   // switched off for the current blit
};

SoftwareCursorState& SoftwareCursorOf(Tamber* device);
void CursorOn(Tamber* device);
void CursorOff(Tamber* device);
