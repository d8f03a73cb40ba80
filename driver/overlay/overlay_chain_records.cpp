// The two chain records: building a chain into a free one, releasing it,
// and the lookups over the records.
#include "driver/agp/hwm_event.h"
#include "driver/core/driver_config.h"
#include "driver/overlay/overlay_chain.h"
#include "driver/overlay/overlay_chain_internal.h"
#include "platform/debug.h"

// Static storage starts zeroed, so each record begins free. Callers hold pointers into this array,
// and a released record can be handed out again at the same address.
OverlayChain OverlayChains[OVERLAY_CHAIN_COUNT];

namespace {

// The engine that writes an overlay chain's fence.
constexpr DWORD FENCE_ENGINE_OVERLAY = 0x1000000;

// Claims the first record without CHAIN_IN_USE and wipes it, so nothing of an earlier chain
// survives. Null when all are taken.
OverlayChain* AllocOverlayChain() {
    for (OverlayChain& chain : OverlayChains) {
        if (chain.Flags & CHAIN_IN_USE) continue;
        chain = {};
        chain.Flags = CHAIN_IN_USE;
        return &chain;
    }
    return nullptr;
}

// One hint runs through all items, so a window's index chooses the HQV unit or rotation stage
// created after it: window 1 makes unit 1 the first choice. On failure the items already linked
// stay in the chain for the caller to release.
bool BuildItems(OverlayChain* chain, const OverlayChainItemInfo& items) {
    DWORD hint = 0;
    for (DWORD i = 0; i < items.Count && i < MAX_CHAIN_ITEMS; ++i) {
        OverlayChainItem* item = CreateOverlayChainItem(items.Types[i], &hint);
        if (!item) return false;
        InsertOverlayChain(chain, item);
    }
    return true;
}

void Append(OverlayChainInfo* chains, OverlayChain* chain) {
    if (chains->count < OVERLAY_CHAIN_COUNT) chains->chains[chains->count++] = chain;
}

}  // namespace

// Builds one chain, or two in split dual mode, and appends them to `chains` without resetting its
// count. Failure shows only as fewer entries. With all engines free, the second chain of a split
// pair gets window 1, as the first holds window 0.
void BuildOverlayChain(const OverlayChainItemInfo* items, OverlayChainInfo* chains) {
    if (!items || !chains) {
        RETAILMSG(1, (u"BuildOverlayChain, lpOverlayChainItemInfo NULL!!\n"));
        return;
    }
    const DWORD wanted = IsSplitDual() ? 2 : 1;
    for (DWORD n = 0; n < wanted; ++n) {
        OverlayChain* chain = AllocOverlayChain();
        if (!chain) {
            RETAILMSG(1, (u"BuildOverlayChain, lpOverlayChain NULL!!\n"));
            return;
        }
        HwEventTag* tag = nullptr;
        // The fence tag is optional: without one the chain is still built and EventTag stays null.
        if (hwmAllocEvent(&tag) == HWM_OK && tag) {
            tag->engine = FENCE_ENGINE_OVERLAY;
            chain->EventTag = tag;
        }
        if (!BuildItems(chain, *items)) {
            // Frees the tag and the items made so far and makes the record available again; the
            // loop then still tries the next chain.
            ReleaseOverlayChain(chain);
            continue;
        }
        Append(chains, chain);
    }
}

void ReleaseOverlayChain(OverlayChain* chain) {
    if (!chain) {
        RETAILMSG(1, (u"ReleaseOverlayChain, lpOverlayChain NULL!!\n"));
        return;
    }
    if (chain->EventTag) hwmEventFree(chain->EventTag);
    OverlayChainItem* item = chain->Head;
    while (item) {
        // Read before the delete, which takes the link with it. Wiping the record at the end also
        // clears CHAIN_IN_USE, and that is what frees it.
        OverlayChainItem* next = item->Downstream;
        ReleaseChainItemEngine(item);
        delete item;
        item = next;
    }
    *chain = {};
}

void GetActiveOverlayChain(OverlayChainInfo* info) {
    if (!info) {
        RETAILMSG(1, (u"GetActiveOverlayChain, lpOverlayChainInfo NULL!!\n"));
        return;
    }
    info->count = 0;
    for (OverlayChain& chain : OverlayChains)
        if (chain.Flags & CHAIN_IN_USE) Append(info, &chain);
}

// Searches only the chains listed in `info`, not the records themselves, and accepts empty entries
// in the list.
OverlayChain* FindOverlayChain(OverlayChainInfo* info, DWORD windowIndex) {
    if (!info) {
        RETAILMSG(1, (u"FindOverlayChain, lpOverlayChainInfo NULL!!\n"));
        return nullptr;
    }
    for (DWORD i = 0; i < info->count && i < OVERLAY_CHAIN_COUNT; ++i) {
        OverlayChain* chain = info->chains[i];
        if (!chain) continue;
        for (OverlayChainItem* it = chain->Head; it; it = it->Downstream)
            if (it->Type == ITEM_VIDEO_WINDOW && static_cast<VideoWindowEngine*>(it->Engine)->Index == windowIndex)
                return chain;
    }
    return nullptr;
}

// Appends to the list without resetting the count, unlike GetActiveOverlayChain, so the caller
// zeroes it first. Free records need no flag test because their Head is null.
void FindCaptureOverlayChain(OverlayChainInfo* chains, DWORD port) {
    if (!chains) {
        RETAILMSG(1, (u"FindCaptureOverlayChain, lpOverlayChainInfo NULL!!\n"));
        return;
    }
    for (OverlayChain& chain : OverlayChains) {
        const OverlayChainItem* head = chain.Head;
        if (head && head->Type == ITEM_VIDEO_PORT && static_cast<VideoPortUnit*>(head->Engine)->Port == port)
            Append(chains, &chain);
    }
}

// Takes the first chain on this port that has at least three items and tests bit 0x2 of the third
// one's flags. In port, HQV, window that is the window's WINDOW_PORT_INPUT; if the third is an HQV
// it is HQV_OUTPUT_TO_STAGE.
DWORD QueryCaptureDecoderFlag(DWORD path) {
    OverlayChainInfo chains{};
    FindCaptureOverlayChain(&chains, path);
    for (DWORD i = 0; i < chains.count; ++i) {
        const OverlayChainItem* port = chains.chains[i]->Head;
        if (port->Downstream && port->Downstream->Downstream)
            return EngineFlags(port->Downstream->Downstream) & 0x2;
    }
    return 0;
}
