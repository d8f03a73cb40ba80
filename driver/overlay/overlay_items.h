// The stages of an overlay chain: the items that link them and the engine
// object behind each item.
#pragma once

#include "driver/3dutils/rotation_stage.h"
#include "driver/overlay/surf_info.h"
#include "platform/types.h"

enum OverlayItemType : DWORD {
    ITEM_VIDEO_COMMIT = 0,      // writes the window's registers
    ITEM_HQV_COMMIT = 1,        // writes the HQV's registers
    ITEM_ROTATE_3D = 2,         // the 3D rotation stage (RotationStageState)
    ITEM_HQV = 3,               // the HQV video processor (HqvUnit)
    ITEM_VIDEO_WINDOW = 4,      // the video window (VideoWindowEngine)
    ITEM_VIDEO_PORT = 5,        // the capture port (VideoPortUnit)
    ITEM_VIDEO_HQV_COMMIT = 6,  // writes the window's and the HQV's registers
};
constexpr DWORD OVERLAY_ITEM_TYPES = 7;

// One stage of a chain. The head is the first stage that sees the picture;
// Downstream leads towards the screen.
struct OverlayChainItem {
    OverlayChainItem* Upstream;
    OverlayChainItem* Downstream;
    DWORD Type;
    void* Engine;
};

// The item types of a chain in creation order; each is inserted at the
// head, so the last one listed is the first stage.
constexpr DWORD MAX_CHAIN_ITEMS = 5;
struct OverlayChainItemInfo {
    DWORD Types[MAX_CHAIN_ITEMS];
    DWORD Count;
};

// Connection words: the low half says where a stage takes its input from,
// the high half where it sends its output.
constexpr DWORD CONNECTION_INPUT_MASK = 0x0000FFFF;
constexpr DWORD CONNECTION_FROM_HQV = 0x10;  // input bit: the HQV feeds this stage

struct HqvUnit {
    DWORD Instance;  // 0 or 1
    DWORD InUse;
    DWORD Connection;
    DWORD Flags;  // HQV_* below
    DWORD OverlayFlags;
    DWORD FieldFlags;
    SurfInfo SourceInfo;
    SurfInfo OutputInfo;  // three stacked buffers in one surface
    DWORD OutputWidth;
    DWORD OutputHeight;
    // A window's source buffer offsets, kept while the window reads the
    // capture port directly.
    DWORD WindowBuffers[3];
};
constexpr DWORD HQV_ENABLED = 0x1;
constexpr DWORD HQV_OUTPUT_TO_STAGE = 0x2;   // output feeds a rotation stage or a decode proxy
constexpr DWORD HQV_OUTPUT_TO_WINDOW = 0x8;  // output to memory, scanned by the window

struct VideoWindowEngine {
    DWORD Index;  // window 0 or 1
    DWORD InUse;
    DWORD Connection;
    DWORD Flags;  // WINDOW_* below
    DWORD OverlayFlags;
    DWORD DestColorKey;
    DWORD SrcColorKeyLow;
    DWORD SrcColorKeyHigh;
    DWORD FieldFlags;
    SurfInfo SourceInfo;  // its buffer count and buffer offsets are the window's source buffers
    // The graphics mask of the plane-control escape.
    DWORD MaskPitchUnits;  // pitch / 16
    DWORD MaskTopLeft;     // left << 16 | top
    DWORD MaskBottomRight; // right << 16 | bottom
    DWORD MaskOffset;
    DWORD MaskPitch;  // bytes
    DWORD MaskControl;
    DWORD KeyWord;
};
constexpr DWORD WINDOW_ENABLED = 0x1;
constexpr DWORD WINDOW_PORT_INPUT = 0x2;  // reads a video port directly
constexpr DWORD WINDOW_ON_IGA1 = 0x8;
constexpr DWORD WINDOW_KEYED = 0x10;  // keyed by the plane-control key word

struct VideoPortUnit {
    DWORD Port;  // 0 for the port named "TV02", 1 for "TV01"
    DWORD InUse;
    DWORD Connection;
    DWORD CaptureBuffers[3];
    DWORD State;  // VIDEO_PORT_* below
    void (*Update)(VideoPortUnit* unit);
    DWORD UpdateCalls;  // how often Update ran
};
constexpr DWORD VIDEO_PORT_IDLE = 0;
constexpr DWORD VIDEO_PORT_START = 1;
constexpr DWORD VIDEO_PORT_STOP = 2;
constexpr DWORD VIDEO_PORT_UPDATE = 3;

// The register-commit stages; only their type matters here.
struct OverlayCommitObject {
    DWORD Type;
    DWORD* ChainShadow;
};

// The flags word of an engine object (HQV, video window), 0 for the others.
DWORD EngineFlags(const OverlayChainItem* item);
