// What the driver tells DirectDraw about itself: the HAL information record
// of HALInit and the GetDriverInfo answers.
#pragma once

#include "platform/ddraw.h"

// The frame buffer's virtual address and the video-memory size DirectDraw
// was given: fetched from device object 0 at the first HALInit and kept.
extern ULONG_PTR gpVidMem;
extern DWORD HalVideoMemorySize;

// HALInit's work: BuildHalInfo then BuildKernelCaps; 1. The reset flag and
// the mode index are not used.
BOOL HalInitialize(DDHALINFO* lpddhi, BOOL reset, DWORD modeIndex);
void BuildHalInfo(DDHALINFO* lpddhi);
void BuildKernelCaps(DDCAPS* caps);
// The chip's list of non-RGB formats and its length.
const DDHAL_FOURCCFORMAT* GetFourCCList(DWORD* count);
DWORD HalGetDriverInfo(DDHAL_GETDRIVERINFODATA* pd);
// 1 when the two GUIDs are byte-equal.
DWORD GuidEquals(const GUID* a, const GUID* b);
