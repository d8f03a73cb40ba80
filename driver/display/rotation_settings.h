// The screen rotation as the control utility sees it: the angle in effect,
// the angle stored for the next start, and the transforms that turn the
// outputs' horizontal and vertical settings into screen orientation.
// Angles are RotationDegree codes: 0, 1 = 90, 2 = 180, 3 = 270 degrees.
#pragma once

#include "platform/types.h"

constexpr DWORD ROTATION_ANGLES = 4;

// {angle of device object 0, 1}.
void GetRotation(DWORD out[2]);
// Stores an angle of 0-3 as "RotationDegree" for the next start; false for
// any other value, which changes nothing.
bool SetRotation(DWORD angle);
// The angle in effect: device object 0's, 0 without one.
DWORD ScreenRotation();

// {h, v} exchanged for 90 and 270 degrees.
void SwapForRotation(DWORD angle, DWORD pair[2]);
// A position answered in output orientation, with the range {rh, rv} as the
// range request answers it (already in screen orientation), into screen
// orientation; RotatePositionIn is its inverse for a position to set.
void RotatePositionOut(DWORD angle, DWORD pair[2], const DWORD range[2]);
void RotatePositionIn(DWORD angle, DWORD pair[2], const DWORD range[2]);
