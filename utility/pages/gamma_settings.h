// The gamma adjustment's one record: a gamma, brightness and contrast factor
// per colour channel, the chosen channel and calibration picture, and the
// three ramps computed from the factors; its text form (the scheme string the
// registry keeps) and the ramp computation. Nothing here touches windows or
// the registry.
#pragma once

#include <string>

#include "platform/types.h"

constexpr int kLinkRgbChannel = 3;

struct GammaSettings {
    int32_t channel;  // 0 red, 1 green, 2 blue, 3 Link RGB
    int32_t picture;  // calibration picture 0 to 11
    float gamma[3];
    float brightness[3];
    float contrast[3];
    WORD ramp[3][256];  // each entry 0 to 255
};

// All nine factors 1.0, picture 0, channel Link RGB; the ramps the identity.
GammaSettings DefaultGammaSettings();

// "GR:%.2f GG:%.2f GB:%.2f BR:%.2f BG:%.2f BB:%.2f CR:%.2f CG:%.2f CB:%.2f
// Piv:256 Cali:%d Type:%d".
std::u16string FormatGammaScheme(const GammaSettings& settings);
// Reads a scheme string into the factors, picture and channel; a field after
// the first mismatch keeps its value. The factors are clamped; picture and
// channel are taken as read. The ramps are left alone.
void ParseGammaScheme(const WCHAR* text, GammaSettings* settings);

// 0.1 below 0.1 and for NaN, 2.0 above 2.0.
float ClampFactor(float v);
int32_t ComputeRampEntry(int i, float g, float b, float k);
void ComputeChannelRamp(WORD ramp[256], float g, float b, float k);
void ComputeGammaRamp(GammaSettings* settings);
// The largest of the three, and 0 when all are below 0.
float LargestFactor(float a, float b, float c);
// Every factor kind takes the largest of its three channels; ramps recomputed.
void LinkRgb(GammaSettings* settings);

// The trackbars show factors as hundredths, from 10 to 200; a factor is
// stored from a position p as p * 0.01.
float FactorOfPosition(int position);
int PositionOfFactor(float factor);
