// The two constant tables every mixer line and control is made from: a
// line's channel count, types, names and flags, and a control's type and
// name. The builder picks rows by the names below.
#pragma once

#include <array>

#include "platform/types.h"

struct MixerLineTemplateRow {
    DWORD channels;
    DWORD componentType;
    DWORD targetType;
    LPCWSTR name;
    LPCWSTR shortName;
    DWORD lineFlags;
};

struct MixerControlTemplateRow {
    DWORD controlType;
    LPCWSTR name;
};

enum MixerLineRow : unsigned {
    kCdLine,
    kMicrophoneLine,
    kLineInLine,
    kFrontMicLine,
    kStereoMixerLine,
    kFrontSpeakerLine,
    kCenterLfeLine,
    kSideLine,
    kRearLine,
    kFrontHpLine,
    kMasterVolumeLine,
    kRecordingControlLine,
    kMultipleChannelLine,
    kSecondPlayLine,
    kSecondCaptLine,
    kMixerLineRows,
};

enum MixerControlRow : unsigned {
    kCdVolume,
    kCdMute,
    kMicInVolume,
    kMicInMute,
    kLineInVolume,
    kLineInMute,
    kFrontMicVolume,
    kFrontMicMute,
    kStereoMixerVolume,
    kFrontVolume,
    kFrontMute,
    kCenterLfeVolume,
    kCenterLfeMute,
    kSideVolume,
    kSideMute,
    kRearVolume,
    kRearMute,
    kFrontHpVolume,
    kFrontHpMute,
    kMasterVolume,
    kMasterMute,
    kRecordSelect,
    kRecordMute,
    kSecondCaptFrontMicVolume,
    kSecondCaptFrontMicMute,
    kMixerControlRows,
};

extern const std::array<MixerLineTemplateRow, kMixerLineRows> MixerLineTemplate;
extern const std::array<MixerControlTemplateRow, kMixerControlRows> MixerControlTemplate;
