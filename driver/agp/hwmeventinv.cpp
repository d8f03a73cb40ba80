// The fence mechanism of RK50-RK80: sixteen tags, each with a 32-bit word in
// a shadow region of uncached system memory that the engine writes.
#include <cstdint>
#include <new>

#include "driver/agp/cm.h"
#include "driver/agp/command_chips.h"
#include "driver/agp/hwm_event.h"
#include "driver/agp/regs/regulator_regs.h"
#include "driver/agp/regs/run_format.h"
#include "driver/core/hw_globals.h"
#include "platform/debug.h"
#include "platform/memory.h"

namespace {

// Tracks each tag by a number that the engine writes to memory on reaching the tag's fence. Issue
// advances the tag's sequence and queues a fence carrying it; Query compares the word in memory
// with the tag's counters and reads no engine register. Alloc and Free share the inUse table and
// rely on the caller holding the context lock. A tag's index also selects its inUse entry and its
// shadow word, so the three must stay in step.
constexpr DWORD ISSUE_BOUND = 608;
constexpr DWORD NOOP_STREAMS_BEHIND_FENCE = 17;
constexpr DWORD SHADOW_ALIGNMENT_MASK = 15;

volatile DWORD* ShadowWord(const HwShadowRegion& shadow, DWORD index) { return shadow.address + 4 * index; }

DWORD Alloc(HwEventTag** out) {
    // A context exists only once complete (hwmInitEvents frees a partial one).
    HwEventContext* context = HwEventContextInstance;
    HwShadowRegion& shadow = *context->shadow;
    for (DWORD i = 0; i < HWM_TAG_COUNT; ++i) {
        if (shadow.inUse[i]) continue;
        // Shadow word and counters restart at 0 together, so a new tag queries as done until its
        // first issue; a leftover 5 in the word would make it query as not done.
        shadow.inUse[i] = 1;
        *ShadowWord(shadow, i) = 0;
        HwEventTag& tag = context->tags[i];
        ++tag.references;
        tag.lastValue = tag.sequence = tag.issued = tag.done = 0;
        *out = &tag;
        return HWM_OK;
    }
    RETAILMSG(1, (u"Tamber : Resource not available for async-query events!\r\n"));
    return HWM_NO_TAG;
}

void Free(HwEventTag* tag) {
    HwEventContext* context = HwEventContextInstance;
    if (tag->index >= HWM_TAG_COUNT) return;
    context->shadow->inUse[tag->index] = 0;
    if (tag->references) --tag->references;
    if (!tag->references) tag->lastValue = tag->sequence = tag->issued = tag->done = 0;
}

// Adds zero to three words; p must already be 4-byte aligned or the loop would never end.
void PadTo16(DWORD*& p) {
    while (reinterpret_cast<uintptr_t>(p) % 16) *p++ = runs::PAD;
}

void PutRegulatorHeader(DWORD*& p, DWORD param) {
    *p++ = runs::REGULATOR_STREAM;
    *p++ = runs::REGULATOR_STREAM_SET;
    *p++ = param;
    *p++ = runs::PAD;
}

// RK80: one fence run read by the engine named in the tag.
void PutEngineFence(DWORD*& p, const HwEventTag& tag, DWORD address, DWORD sequence) {
    // An engine not in the table keeps the OTHER row. Sequence 0x12345678 and address 0x0ABCD030
    // are packed as 0x78 in the top byte of the second word, then 0x03123456, then 0xABCD; address
    // bits 0-3 are dropped.
    runs::FenceEngine row = runs::FENCE_ENGINE_OTHER;
    for (const runs::FenceEngine& known : runs::FENCE_ENGINES)
        if (known.engine == tag.engine) row = known;
    *p++ = row.code;
    *p++ = (sequence & 0xFF) << 24 | row.x;
    *p++ = sequence >> 8 | (address & 0xFF0) << 20;
    *p++ = address >> 12;
}

// RK50-RK70: a fence stream of the regulator, then no-op streams so the
// regulator's fetch moves on past the fence before it pauses.
void PutRegulatorFence(DWORD*& p, DWORD address, DWORD sequence) {
    PutRegulatorHeader(p, regulator::PARAM_FENCE);
    // Both forms end with the word holding the write trigger, which also carries sequence bits
    // 24-31 in its bits 8-15; the Regulator50 form adds address bits 24-31 in bits 0-7.
    if (CommandChip().fence == FenceForm::Regulator50) {
        *p++ = 0xCC00000F;
        *p++ = regulator::Word(regulator::FENCE50_ADDRESS_LO, address);
        *p++ = regulator::Word(regulator::FENCE50_SEQUENCE_LO, sequence);
        *p++ = regulator::Word(regulator::FENCE50_WRITE, regulator::FENCE50_WRITE_TRIGGER << 16) |
               (sequence >> 24) << 8 | address >> 24;
    } else {
        *p++ = regulator::Word(regulator::FENCE_ADDRESS_HI, address >> 24);
        *p++ = regulator::Word(regulator::FENCE_ADDRESS_LO, address & 0xFFFFF0);
        *p++ = regulator::Word(regulator::FENCE_SEQUENCE_LO, sequence);
        *p++ = regulator::Word(regulator::FENCE_WRITE, regulator::FENCE_WRITE_TRIGGER << 16) | (sequence >> 24) << 8;
    }
    for (DWORD i = 0; i < NOOP_STREAMS_BEHIND_FENCE; ++i) {
        PadTo16(p);
        PutRegulatorHeader(p, regulator::PARAM_NOOP);
        *p++ = runs::FENCE_FILL;
    }
}

void Issue(HwEventTag* tag) {
    HwEventContext* context = HwEventContextInstance;
    if (tag->index >= HWM_TAG_COUNT) return;
    // The bound covers the longest run: up to 12 bytes of leading padding, 32 for regulator header
    // and fence, 16 no-op streams of 32 bytes with padding and a last one of 20, 576 in all.
    DWORD* const run = cmRequestBuffer(CmdManagerInstance, runs::PORT_STREAM, ISSUE_BOUND, 1);
    if (!run) return;
    // Advanced only after the request succeeded, so a failed one does not leave queries waiting
    // for a fence that was never queued.
    tag->sequence += 1;
    tag->issued = tag->sequence;
    const DWORD address = context->shadow->physical + 16 * tag->index;
    DWORD* p = run;
    PadTo16(p);
    if (CommandChip().fence == FenceForm::Engine)
        PutEngineFence(p, *tag, address, tag->sequence);
    else
        PutRegulatorFence(p, address, tag->sequence);
    cmReleaseBuffer(CmdManagerInstance, static_cast<DWORD>(reinterpret_cast<BYTE*>(p) - reinterpret_cast<BYTE*>(run)) & ~3u, 1);
}

// S < V only after the 32-bit sequence wrapped.
void Query(HwEventTag* tag) {
    HwEventContext* context = HwEventContextInstance;
    if (tag->index >= HWM_TAG_COUNT) return;
    const DWORD value = *ShadowWord(*context->shadow, tag->index);
    tag->lastValue = value;
    const DWORD s = tag->sequence;
    const DWORD issued = tag->issued;
    // Issue sets sequence and issued to the same number, so after it done is 1 exactly when the
    // word equals that number: with both at 7, a word of 6 gives 0 and 7 gives 1. Sequence 2
    // against 0xFFFFFFFE takes the first branch and gives 0.
    if (s < value)
        tag->done = s < issued && issued <= value ? 1 : 0;
    else
        tag->done = value < issued && issued <= s ? 0 : 1;
}

}  // namespace

// On failure the parts already built stay in the context for Destroy to free; the context must
// arrive zeroed so that unset pointers are null.
bool hwmInitFenceInSystem(HwEventContext* context) {
    context->FenceInSystem = 1;
    context->tags = new (std::nothrow) HwEventTag[HWM_TAG_COUNT]{};
    if (!context->tags) {
        RETAILMSG(1, (u"Tamber : Allocate event tags failed\r\n"));
        return false;
    }
    for (DWORD i = 0; i < HWM_TAG_COUNT; ++i) {
        context->tags[i].magic = HWM_TAG_MAGIC;
        context->tags[i].index = i;
    }
    context->shadow = new (std::nothrow) HwShadowRegion{};
    if (!context->shadow) {
        RETAILMSG(1, (u"Tamber : Allocate shadow region manager failed!\r\n"));
        return false;
    }
    ULONG physical = 0;
    // The alignment matters because PutEngineFence cannot carry address bits 0-3.
    context->shadow->address = static_cast<DWORD*>(
        AllocPhysMem(HWM_SHADOW_BYTES, PAGE_READWRITE | PAGE_NOCACHE, SHADOW_ALIGNMENT_MASK, 0, &physical));
    if (!context->shadow->address) {
        RETAILMSG(1, (u"Tamber : Allocate shadow region buffer failed\r\n"));
        return false;
    }
    context->shadow->physical = physical;
    for (DWORD i = 0; i < HWM_SHADOW_BYTES / 4; ++i) context->shadow->address[i] = 0;
    context->alloc = Alloc;
    context->free = Free;
    context->issue = Issue;
    context->query = Query;
    return true;
}

// The tags are left to Destroy. With the RK20 mechanism shadow is null and nothing happens.
void hwmReleaseFenceInSystem(HwEventContext* context) {
    if (!context->shadow) return;
    if (context->shadow->address) FreePhysMem(context->shadow->address);
    delete context->shadow;
    context->shadow = nullptr;
}
