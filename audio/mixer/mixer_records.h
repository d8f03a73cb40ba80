// What the driver keeps of its mixer: one record per line and per control,
// built once from the codec's paths, and one record per open mixer handle.
// The mixer messages answer from these records; control values themselves
// live in the codec's amplifier caches.
#pragma once

#include "platform/mmsystem.h"
#include "platform/types.h"

// Line ids: the high byte names the kind of line, the low byte 0x80 plus the
// kind of destination it belongs to (the kind, not the destination's index:
// an absent destination does not renumber the others' ids).
namespace mixer_line {
inline constexpr BYTE kLineIn = 0x85;
inline constexpr BYTE kMicrophone = 0x86;
inline constexpr BYTE kCd = 0x87;
inline constexpr BYTE kStereoMixer = 0x88;
inline constexpr BYTE kFrontSpeaker = 0x89;
inline constexpr BYTE kCenterLfe = 0x8A;
inline constexpr BYTE kRear = 0x8B;
inline constexpr BYTE kSide = 0x8C;
inline constexpr BYTE kFrontHp = 0x8D;
inline constexpr BYTE kFrontMic = 0x8E;
inline constexpr BYTE kDestination = 0xFF;

inline constexpr BYTE kPlayback = 0x80;
inline constexpr BYTE kRecording = 0x81;
inline constexpr BYTE kMultichannel = 0x82;
inline constexpr BYTE kSecondPlay = 0x83;
inline constexpr BYTE kSecondCapture = 0x84;

constexpr WORD Id(BYTE kind, BYTE destinationKind) { return static_cast<WORD>(kind << 8 | destinationKind); }
}  // namespace mixer_line

// The source index of a destination's own line.
inline constexpr BYTE kDestinationSourceIndex = 255;

struct MixerLineRecord {
    WORD lineId;
    BYTE destination;      // index of its destination (a destination line's own index)
    BYTE source;           // index within the destination; 255 for the destination line
    BYTE connections;      // a destination line's source count; 0 for a source
    BYTE connectionIndex;  // position in the connection list of the widget that mixes or selects it
    BYTE channels;
    BYTE controls;
    DWORD componentType;
    DWORD targetType;
    LPCWSTR shortName;
    LPCWSTR name;
    DWORD lineFlags;
};

struct MixerControlRecord {
    WORD lineId;
    DWORD controlType;
    LPCWSTR name;
    BYTE nodeId;    // the widget whose amplifier or selector it drives
    BYTE ampIndex;  // input-amplifier index on that widget; 0 for an output amplifier
    DWORD ampSide;  // 1 output amplifier, 0 input amplifier
    WORD steps;     // cSteps of a volume; the item count of the multiplexer
};

// One open mixer handle, newest first.
struct MixerHandle {
    HMIXER hmx;
    DRVCALLBACK callback;  // null when the open asked for none
    MixerHandle* next;
};
