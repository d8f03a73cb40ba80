// The stream half of the controller: one slot per stream descriptor, claimed
// for an output or input stream with a stream tag and a format word, its DMA
// buffer described by a two-entry buffer descriptor list, and the descriptor
// programmed, run, stopped and read back.
#include <cstring>

#include "audio/controller/hd_controller.h"

using namespace hda;

namespace {

constexpr unsigned kResetPolls = 40;
constexpr DWORD kSmallBuffer = 256;  // up to here the halves are not aligned

DWORD FrameBytes(const WAVEFORMATEX& format) { return DWORD{format.wBitsPerSample} / 8 * format.nChannels; }

DWORD High(const PHYSICAL_ADDRESS& address) { return static_cast<DWORD>(address.QuadPart >> 32); }
DWORD Low(const PHYSICAL_ADDRESS& address) { return static_cast<DWORD>(address.QuadPart); }

BdlEntry Entry(uint64_t physical, DWORD length) {
    return {static_cast<uint32_t>(physical), static_cast<uint32_t>(physical >> 32), length, BdlEntry::IOC::Bits(1)};
}

}  // namespace

// Input descriptors first, then output, then bidirectional, as the
// controller numbers them; a controller offering more than the table holds
// gets the first 30.
void CHDController::BuildStreamSlots() {
    EnterCriticalSection(&streamTableLock);
    iss = static_cast<WORD>(iss < kMaxStreams ? iss : kMaxStreams);
    oss = static_cast<WORD>(oss < kMaxStreams - iss ? oss : kMaxStreams - iss);
    bss = static_cast<WORD>(bss < kMaxStreams - iss - oss ? bss : kMaxStreams - iss - oss);
    DWORD n = 0;
    for (DWORD i = 0; i < iss; ++i) slots[n++] = StreamSlot{StreamSlot::kInput};
    for (DWORD i = 0; i < oss; ++i) slots[n++] = StreamSlot{StreamSlot::kOutput};
    for (DWORD i = 0; i < bss; ++i) slots[n++] = StreamSlot{StreamSlot::kBidirectional};
    LeaveCriticalSection(&streamTableLock);
}

// SRST set and seen set, then cleared and seen clear: the descriptor comes
// back with its registers at their reset values.
DWORD CHDController::ResetStream(DWORD index) {
    const ControllerIo io = Io();
    slots[index].programmed = 0;
    auto waitReset = [&](BYTE wanted) {
        StallExecution(1);
        BYTE now = SDnCTL::SRST::Get(io.ReadStream<SDnCTL>(index));
        for (unsigned polls = 0; now != wanted && polls < kResetPolls; ++polls) {
            StallExecution(1);
            now = SDnCTL::SRST::Get(io.ReadStream<SDnCTL>(index));
        }
        return now == wanted;
    };
    BYTE ctl = io.ReadStream<SDnCTL>(index);
    io.WriteStream<SDnCTL>(index, SDnCTL::SRST::Put(SDnCTL::RUN::Put(ctl, 0), 1));
    if (!waitReset(1)) return 1;
    ctl = io.ReadStream<SDnCTL>(index);
    io.WriteStream<SDnCTL>(index, SDnCTL::SRST::Put(SDnCTL::RUN::Put(ctl, 0), 0));
    if (!waitReset(0)) return 1;
    return 0;
}

DWORD CHDController::OpenOutputStream(WAVEFORMATEX* format, BOOL widen, DWORD* index, WORD* formatWord) {
    return ClaimSlot(true, format, widen, index, formatWord);
}

DWORD CHDController::OpenInputStream(WAVEFORMATEX* format, DWORD* index, WORD* formatWord) {
    return ClaimSlot(false, format, FALSE, index, formatWord);
}

// The first free descriptor of the stream's direction, else the first free
// bidirectional one.
DWORD CHDController::ClaimSlot(bool output, WAVEFORMATEX* format, BOOL widen, DWORD* index, WORD* formatWord) {
    if (!format || !index || !formatWord) return 11;
    WORD word = 0;
    if (ComputeStreamFormat(format, output ? widen : FALSE, &word) != 0) return 11;

    EnterCriticalSection(&streamTableLock);
    const DWORD first = output ? iss : 0;
    const DWORD count = output ? oss : iss;
    DWORD found = kMaxStreams;
    for (DWORD n = first; n < first + count && found == kMaxStreams; ++n)
        if (!slots[n].claimed) found = n;
    bool bidirectional = false;
    for (DWORD n = DWORD{iss} + oss; n < DWORD{iss} + oss + bss && found == kMaxStreams; ++n)
        if (!slots[n].claimed) found = n, bidirectional = true;
    if (found == kMaxStreams || ResetStream(found) != 0) {
        LeaveCriticalSection(&streamTableLock);
        return 1;
    }
    // Tag 0 means "no stream" on the link: with all 15 in use nothing is claimed.
    const BYTE tag = AllocStreamTag(output ? &outputTagMask : &inputTagMask);
    if (tag == 0) {
        LeaveCriticalSection(&streamTableLock);
        return 1;
    }
    StreamSlot& slot = slots[found];
    if (bidirectional)
        slot.type = output ? StreamSlot::kBidirectionalOutput : StreamSlot::kBidirectionalInput;
    else
        slot.type = output ? StreamSlot::kOutput : StreamSlot::kInput;
    slot.claimed = 1;
    slot.tag = tag;
    slot.format = *format;
    slot.formatWord = word;
    LeaveCriticalSection(&streamTableLock);
    *index = found;
    *formatWord = word;
    return 0;
}

DWORD CHDController::AllocateStreamBuffer(DWORD index, DWORD size, BYTE* tag, DWORD* fifoSize) {
    if (!tag || !fifoSize || index >= kMaxStreams) return 11;
    PHYSICAL_ADDRESS dataPhysical = {}, bdlPhysical = {};
    PVOID data = AllocCommonBuffer(size, &dataPhysical);
    PVOID bdl = data ? AllocCommonBuffer(kBdlBytes, &bdlPhysical) : nullptr;
    if (!data || !bdl) {
        if (data) FreeCommonBuffer(dataPhysical, data);
        return 7;
    }

    EnterCriticalSection(&streamTableLock);
    StreamSlot& slot = slots[index];
    if (!slot.claimed || slot.bufferAllocated) {
        LeaveCriticalSection(&streamTableLock);
        FreeCommonBuffer(bdlPhysical, bdl);
        FreeCommonBuffer(dataPhysical, data);
        return 1;
    }
    slot.bufferAllocated = 1;
    slot.buffer = static_cast<PBYTE>(data);
    slot.bufferPhysical = dataPhysical;
    const DWORD frame = FrameBytes(slot.format);
    slot.bufferSize = size - size % frame;
    slot.bdl = static_cast<PBYTE>(bdl);
    slot.bdlPhysical = bdlPhysical;

    // Two halves, one completion interrupt each. Above 256 bytes the first
    // half is a multiple of 128 bytes, so the second starts aligned.
    const DWORD half = slot.bufferSize <= kSmallBuffer ? slot.bufferSize / 2 : slot.bufferSize / 2 / 128 * 128;
    const uint64_t physical = static_cast<uint64_t>(dataPhysical.QuadPart);
    const BdlEntry entries[2] = {Entry(physical, half), Entry(physical + half, slot.bufferSize - half)};
    std::memcpy(slot.bdl, entries, sizeof entries);

    *tag = slot.tag;
    *fifoSize = Io().ReadStream<SDnFIFOS>(index);
    LeaveCriticalSection(&streamTableLock);
    return 0;
}

DWORD CHDController::GetStreamBuffer(DWORD index, PVOID* buffer, DWORD* size) {
    if (index >= kMaxStreams || !buffer || !size) return 1;
    EnterCriticalSection(&streamTableLock);
    *buffer = slots[index].buffer;
    *size = slots[index].bufferSize;
    LeaveCriticalSection(&streamTableLock);
    return 0;
}

DWORD CHDController::ProgramStream(DWORD index) {
    if (index >= kMaxStreams) return 11;
    const ControllerIo io = Io();
    // Under the table lock: two streams programmed at once must not lose each
    // other's enable in the read-modify-write of INTCTL.
    EnterCriticalSection(&streamTableLock);
    StreamSlot& slot = slots[index];
    BYTE ctl2 = SDnCTL2::STRM::Put(io.ReadStream<SDnCTL2>(index), slot.tag);
    if (slot.type == StreamSlot::kBidirectionalOutput) ctl2 = SDnCTL2::DIR::Put(ctl2, 1);
    if (slot.type == StreamSlot::kBidirectionalInput) ctl2 = SDnCTL2::DIR::Put(ctl2, 0);
    io.WriteStream<SDnCTL2>(index, ctl2);
    io.WriteStream<SDnCTL>(index, SDnCTL::FEIE::Put(io.ReadStream<SDnCTL>(index), 1));
    io.WriteStream<SDnCTL>(index, SDnCTL::DEIE::Put(io.ReadStream<SDnCTL>(index), 1));
    io.Write<INTCTL>(io.Read<INTCTL>() | 1u << index);
    io.WriteStream<SDnCTL>(index, SDnCTL::IOCE::Put(io.ReadStream<SDnCTL>(index), 1));
    io.WriteStream<SDnCBL>(index, slot.bufferSize);
    io.WriteStream<SDnFMT>(index, slot.formatWord);
    io.WriteStream<SDnBDPU>(index, High(slot.bdlPhysical));
    io.WriteStream<SDnBDPL>(index, Low(slot.bdlPhysical));
    io.WriteStreamLowByte<SDnLVI>(index, 1);
    slot.programmed = 1;
    LeaveCriticalSection(&streamTableLock);
    return 0;
}

DWORD CHDController::SetStreamRun(DWORD index, DWORD run) {
    if (index >= kMaxStreams) return 11;
    return SetStreamRunBit(index, run) != 0 ? 1 : 0;
}

DWORD CHDController::GetLinkPosition(DWORD index, DWORD* position) {
    if (index >= kMaxStreams || !position) return 11;
    EnterCriticalSection(&positionLock);
    // An unclaimed slot has no format, so no frame size to round by.
    const DWORD frame = slots[index].claimed ? FrameBytes(slots[index].format) : 0;
    if (frame == 0) {
        LeaveCriticalSection(&positionLock);
        return 11;
    }
    const DWORD lpib = Io().ReadStream<SDnLPIB>(index);
    LeaveCriticalSection(&positionLock);
    *position = lpib - lpib % frame;
    return 0;
}

DWORD CHDController::SetStreamCallback(DWORD index, StreamCallback callback, PVOID argument) {
    if (index >= kMaxStreams) return 11;
    EnterCriticalSection(&streamTableLock);
    slots[index].callback = callback;
    slots[index].callbackArgument = callback ? argument : nullptr;
    LeaveCriticalSection(&streamTableLock);
    return 0;
}

// The descriptor is left as it is: the stream stopped it before closing.
DWORD CHDController::CloseStream(DWORD index) {
    if (index >= kMaxStreams) return 11;
    EnterCriticalSection(&streamTableLock);
    StreamSlot& slot = slots[index];
    if (!slot.claimed) {
        LeaveCriticalSection(&streamTableLock);
        return 0;
    }
    const bool output = slot.type == StreamSlot::kOutput || slot.type == StreamSlot::kBidirectionalOutput;
    FreeStreamTag(output ? &outputTagMask : &inputTagMask, slot.tag);
    const bool hadBuffer = slot.bufferAllocated;
    const PHYSICAL_ADDRESS bufferPhysical = slot.bufferPhysical, bdlPhysical = slot.bdlPhysical;
    PBYTE buffer = slot.buffer, bdl = slot.bdl;
    const BYTE type = slot.type == StreamSlot::kBidirectionalInput || slot.type == StreamSlot::kBidirectionalOutput
                          ? BYTE{StreamSlot::kBidirectional}
                          : slot.type;
    slot = StreamSlot{type};
    LeaveCriticalSection(&streamTableLock);
    if (hadBuffer) {
        FreeCommonBuffer(bufferPhysical, buffer);
        FreeCommonBuffer(bdlPhysical, bdl);
    }
    return 0;
}
