// The panel scaler: which pipe it serves, its horizontal and vertical factors,
// and a pipe timing that keeps a panel's blanking around a smaller mode.
#pragma once

#include "driver/display/pipe_geometry.h"
#include "platform/types.h"

// 0 in a direction means no scaling there.
struct ScalingFactors {
    DWORD horizontal;  // 12 bits
    DWORD vertical;    // 11 bits
};

// Mode 0: the pipe's own timing; 1: scaler off; 2: the panel timing behind the scaler.
void SelectScalerPipe(int pipe, int mode);
void WriteScalingFactor(DWORD factor, int horizontal);
void ProgramPanelScaling(int pipe, int mode, const ScalingFactors* factors);
void CalcScalingFactors(DWORD srcW, DWORD srcH, DWORD dstW, DWORD dstH, ScalingFactors* factors);
// The mode's active size inside the panel's blanking on the pipe, the panel
// timing behind the scaler and the factors between them.
void SetCenteredTiming(int pipe, const TimingWords& mode, const TimingWords& panel);
