// What the adjustments dialog knows of one device's output adjustments: for
// each group whether the driver offers it, its range and its value. The
// dialog keeps two: what the driver holds now and what was last saved.
#pragma once

#include "platform/types.h"

// Minimums are always 0; every field is a 32-bit word.
struct TvAdjustState {
    struct Arrows {
        DWORD supported = 0;
        DWORD verticalMax = 0, verticalMin = 0, verticalValue = 0;
        DWORD upEnabled = 0, downEnabled = 0;
        DWORD horizontalMax = 0, horizontalMin = 0, horizontalValue = 0;
        DWORD leftEnabled = 0, rightEnabled = 0;
    };
    struct Filters {
        DWORD flickerSupported = 0, adaptiveSupported = 0;
        DWORD flickerMax = 0, flickerMin = 0, flickerValue = 0, flickerOn = 0;
        DWORD adaptiveMax = 0, adaptiveMin = 0, adaptiveValue = 0, adaptiveOn = 0;
    };
    struct DotCrawl {
        DWORD supported = 0;
        DWORD value = 0;
    };
    struct Level {
        DWORD max = 0, min = 0, value = 0, ticFrequency = 0;
    };
    struct Levels {
        // Brightness, contrast, colour, tint: the order of TvLevel.
        DWORD supported[4] = {};
        Level level[4] = {};
    };

    Arrows size;
    Arrows position;
    Filters filters;
    DotCrawl dotCrawl;
    Levels levels;
};

// The state before anything is read: nothing supported, values and level
// maxima 0, the two position values 5.
TvAdjustState FreshTvAdjustState();

// Whether a supported group's current value differs from the saved one.
bool TvAdjustChanged(const TvAdjustState& current, const TvAdjustState& saved);
