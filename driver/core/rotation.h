// Screen rotation set-up of each device object.
#pragma once

#include "platform/types.h"

class Tamber;

// Takes RotationDegree, decides hardware or software rotation, sets
// EngineBusyMask and installs the chip's 2D routine set and line routine.
DWORD SetupRotation(Tamber* device);
