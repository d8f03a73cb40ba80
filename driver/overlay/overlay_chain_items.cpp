// The items of a chain: creating one with its engine object, linking it at
// the head, and the connection words every stage takes from its neighbours.
#include <new>

#include "driver/core/hal_overlay_surface.h"
#include "driver/core/hw_globals.h"
#include "driver/overlay/overlay_chain.h"
#include "driver/overlay/overlay_chain_internal.h"
#include "driver/overlay/overlay_engines.h"
#include "platform/debug.h"

namespace {

// Connection codes of one half of the word.
constexpr DWORD NONE = 0x0201;
// Indexed by the unit's Port: port 0 gives 0x0042, port 1 gives 0x0082.
constexpr DWORD PORT_CODES[2] = {0x0042, 0x0082};

// The item must be a video port, since Engine is cast without a check. A port number above 1
// yields 0, and the caller still writes that 0 into the input half.
DWORD PortCode(const OverlayChainItem* item) {
    const auto* port = static_cast<const VideoPortUnit*>(item->Engine);
    return port->Port < 2 ? PORT_CODES[port->Port] : 0;
}

// Type alone decides what Engine is cast to, so the two must match. Commit items have no
// connection word: they yield null and InsertOverlayChain passes over them.
DWORD* ConnectionOf(OverlayChainItem* item) {
    switch (item->Type) {
        case ITEM_ROTATE_3D: return &static_cast<RotationStageState*>(item->Engine)->Connection;
        case ITEM_HQV: return &static_cast<HqvUnit*>(item->Engine)->Connection;
        case ITEM_VIDEO_WINDOW: return &static_cast<VideoWindowEngine*>(item->Engine)->Connection;
        case ITEM_VIDEO_PORT: return &static_cast<VideoPortUnit*>(item->Engine)->Connection;
        default: return nullptr;
    }
}

// The code is ORed in unmasked, so it has to fit 16 bits or it would spill into the output half.
void SetInput(DWORD* word, DWORD code) {
    *word = (*word & ~CONNECTION_INPUT_MASK) | code;
}

// The shift binds before the OR: word 0x00000012 with code 0x0202 becomes 0x02020012.
void SetOutput(DWORD* word, DWORD code) {
    *word = (*word & CONNECTION_INPUT_MASK) | code << 16;
}

// Accepts null, so the rules below can ask about a neighbour past either end of the chain.
bool Is(const OverlayChainItem* item, DWORD type) {
    return item && item->Type == type;
}

// Where a stage's input comes from; false leaves the input half as it is.
bool InputCode(const OverlayChainItem* item, DWORD* code) {
    const OverlayChainItem* up = item->Upstream;
    // The head has no source, whatever its type. A stage starts out with this code because it is
    // inserted at the head; the next insertion replaces it if the new pair has a rule below.
    if (!up) {
        *code = NONE;
        return true;
    }
    switch (item->Type) {
        case ITEM_ROTATE_3D:
            if (!Is(up, ITEM_HQV_COMMIT) && !Is(up, ITEM_HQV)) return false;
            *code = 0x0011;
            return true;
        case ITEM_HQV:
            if (Is(up, ITEM_ROTATE_3D)) *code = 0x0021;
            else if (Is(up, ITEM_VIDEO_PORT)) *code = PortCode(up);
            else return false;
            return true;
        // The window tells an HQV behind its commit (0x0011) from one linked directly (0x0012); a
        // rotation stage takes 0x0011 for both.
        case ITEM_VIDEO_WINDOW:
            if (Is(up, ITEM_HQV_COMMIT)) *code = 0x0011;
            else if (Is(up, ITEM_ROTATE_3D)) *code = 0x0021;
            else if (Is(up, ITEM_HQV)) *code = 0x0012;
            else if (Is(up, ITEM_VIDEO_PORT)) *code = PortCode(up);
            else return false;
            return true;
        default: return false;
    }
}

// Where a stage sends its output; false leaves the output half as it is.
bool OutputCode(const OverlayChainItem* item, DWORD* code) {
    // A null Downstream matches no rule, so the last stage keeps the output half it had.
    const OverlayChainItem* down = item->Downstream;
    switch (item->Type) {
        case ITEM_ROTATE_3D:
            if (Is(down, ITEM_HQV)) *code = 0x0011;
            else if (Is(down, ITEM_VIDEO_WINDOW)) *code = 0x0201;
            else return false;
            return true;
        // With a commit in between, the stage after it decides the code: HQV, HQV commit, window
        // gives 0x0201, while HQV linked straight to the window gives 0x0202. Testing `down` first
        // keeps the second look from following a null pointer.
        case ITEM_HQV:
            if (Is(down, ITEM_VIDEO_WINDOW)) *code = 0x0202;
            else if (Is(down, ITEM_HQV_COMMIT) && Is(down->Downstream, ITEM_ROTATE_3D)) *code = 0x0021;
            else if (Is(down, ITEM_HQV_COMMIT) && Is(down->Downstream, ITEM_VIDEO_WINDOW)) *code = 0x0201;
            else return false;
            return true;
        case ITEM_VIDEO_PORT:
            if (Is(down, ITEM_HQV)) *code = 0x0012;
            else if (Is(down, ITEM_VIDEO_WINDOW)) *code = 0x0202;
            else return false;
            return true;
        default: return false;
    }
}

// The hint's meaning depends on the type: its low bit picks the preferred rotation stage or HQV
// unit, a video port reads it as a FourCC, and commits ignore it. A window writes its own index
// into it, which steers the stages created after it.
void* CreateEngine(DWORD type, DWORD* hint) {
    switch (type) {
        case ITEM_VIDEO_COMMIT:
        case ITEM_HQV_COMMIT:
        case ITEM_VIDEO_HQV_COMMIT: return CreateCommitObject(ChipId, type);
        case ITEM_ROTATE_3D: {
            RotationStageState* stage = AllocRotationStage(ChipId, *hint & 1);
            return stage ? stage : AllocRotationStage(ChipId, (*hint & 1) ^ 1);
        }
        case ITEM_HQV: return CreateHqvUnit(ChipId, *hint);
        case ITEM_VIDEO_WINDOW: {
            VideoWindowEngine* window = CreateVideoWindowEngine(ChipId);
            if (window) *hint = window->Index;
            return window;
        }
        case ITEM_VIDEO_PORT: return CreateVideoPortUnit(ChipId, *hint);
        default: return nullptr;
    }
}

}  // namespace

// Makes the engine before the item, so a failure there leaves nothing to undo. The item comes back
// unlinked; InsertOverlayChain puts it into a chain.
OverlayChainItem* CreateOverlayChainItem(DWORD type, DWORD* hint) {
    DWORD noHint = 0;
    void* engine = CreateEngine(type, hint ? hint : &noHint);
    if (!engine) return nullptr;
    auto* item = new (std::nothrow) OverlayChainItem{};
    if (!item) {
        // A stack item carries the type and engine to the common release path, so a failed
        // allocation does not leave the engine held.
        OverlayChainItem orphan{nullptr, nullptr, type, engine};
        ReleaseChainItemEngine(&orphan);
        return nullptr;
    }
    item->Type = type;
    item->Engine = engine;
    return item;
}

void ReleaseChainItemEngine(OverlayChainItem* item) {
    switch (item->Type) {
        case ITEM_VIDEO_COMMIT:
        case ITEM_HQV_COMMIT:
        case ITEM_VIDEO_HQV_COMMIT: DestroyCommitObject(static_cast<OverlayCommitObject*>(item->Engine)); break;
        case ITEM_ROTATE_3D: {
            auto* stage = static_cast<RotationStageState*>(item->Engine);
            FreeRotationStageBuffers(stage);
            FreeRotationStage(stage);
            break;
        }
        case ITEM_HQV: {
            auto* unit = static_cast<HqvUnit*>(item->Engine);
            // The buffers go first: ReleaseHqvUnit zeroes the unit, and the OutputInfo.Surface
            // pointer with it.
            FreeHqvOutputBuffers(unit);
            ReleaseHqvUnit(unit);
            break;
        }
        case ITEM_VIDEO_WINDOW: ReleaseVideoWindowEngine(static_cast<VideoWindowEngine*>(item->Engine)); break;
        case ITEM_VIDEO_PORT: ReleaseVideoPortUnit(static_cast<VideoPortUnit*>(item->Engine)); break;
        default: break;
    }
    item->Engine = nullptr;
}

// Links the item in front of the current head, then derives the connection words along the whole
// chain. Only the new head and the old one have a changed neighbour; for the others the same codes
// come out again. Inserting a window, then an HQV, leaves the HQV's word at 0x02020201 and the
// window's input half at 0x0012.
DWORD InsertOverlayChain(OverlayChain* chain, OverlayChainItem* item) {
    if (!chain || !item) {
        RETAILMSG(1, (u"InsertOverlayChain, NULL pointer parameter found!!\n"));
        return 0;
    }
    item->Upstream = nullptr;
    item->Downstream = chain->Head;
    if (chain->Head) chain->Head->Upstream = item;
    chain->Head = item;
    ++chain->ItemCount;
    for (OverlayChainItem* it = chain->Head; it; it = it->Downstream) {
        DWORD* word = ConnectionOf(it);
        if (!word) continue;
        DWORD code = 0;
        if (InputCode(it, &code)) SetInput(word, code);
        if (OutputCode(it, &code)) SetOutput(word, code);
    }
    return 1;
}

// Returns the engine of the first match from the head, not the item; the caller casts it to the
// class that belongs to the type it asked for.
void* SeekItem(OverlayChain* chain, DWORD type) {
    if (!chain) {
        RETAILMSG(1, (u"SeekItem, lpOverlayChain NULL!!\n"));
        return nullptr;
    }
    for (OverlayChainItem* it = chain->Head; it; it = it->Downstream)
        if (it->Type == type) return it->Engine;
    return nullptr;
}

DWORD EngineFlags(const OverlayChainItem* item) {
    if (!item || !item->Engine) return 0;
    if (item->Type == ITEM_HQV) return static_cast<const HqvUnit*>(item->Engine)->Flags;
    if (item->Type == ITEM_VIDEO_WINDOW) return static_cast<const VideoWindowEngine*>(item->Engine)->Flags;
    return 0;
}
