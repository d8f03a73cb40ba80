// The Display page's pictures: the device buttons (60 x 41) of each kind
// switched on, off and selected, the mask over a disconnected device, and
// the settings windows' 35 x 35 pictures. A device picture leaves out
// kDevicePictureKey; the selection ring, the mask and the settings pictures
// leave out kMaskKey.
#pragma once

#include <vector>

#include "platform/windowing/windowing.h"

constexpr COLORREF kDevicePictureKey = RGB(192, 192, 192);
constexpr COLORREF kMaskKey = RGB(128, 0, 128);
constexpr int kDevicePictureWidth = 60, kDevicePictureHeight = 41;
constexpr int kSettingsPictureSize = 35;

std::vector<windowing::Picture> DisplayPageBitmaps();
