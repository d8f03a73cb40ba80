/*
 * Turns elapsed running time into bytes moved between system memory and a stream's buffers. Run
 * decodes the format, checks the descriptor list and keeps its own copy; Move then walks that
 * copy, and Stop pauses it without losing the place. The entry index and the offset within it
 * survive from one Run to the next if the list is unchanged, while the time and byte counters
 * restart together. The MicrosecondsFor functions invert the arithmetic in Move, so a caller can
 * advance exactly to a chosen byte; they need a Run that succeeded first.
 */
#include "sim/hda/stream_dma.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace sim::hda {
namespace {

using u128 = unsigned __int128;

std::string Hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

bool DecodeStreamFormat(WORD word, StreamFormat* format, std::string* why) {
    if (word & 0x8000) {
        *why = "a non-PCM format word";
        return false;
    }
    // Word 0x0017 decodes to 48000 / 1 Hz, 2-byte containers and 8 channels, so a frame is 16
    // bytes. The divisor stays separate because a rate such as 44100 / 8 is not a whole number.
    const DWORD base = (word & 0x4000) ? 44100 : 48000;
    const DWORD multiplier = ((word >> 11) & 7) + 1;
    const DWORD divisor = ((word >> 8) & 7) + 1;
    if (multiplier > 4) {
        *why = "a reserved rate multiplier";
        return false;
    }
    static constexpr unsigned kContainers[8] = {1, 2, 4, 4, 4, 0, 0, 0};
    const unsigned container = kContainers[(word >> 4) & 7];
    if (container == 0) {
        *why = "a reserved sample size";
        return false;
    }
    *format = {base * multiplier, divisor, container, (word & 0xFu) + 1};
    return true;
}

bool StreamDma::Run(const PhysicalArena& memory, uint64_t bdl, unsigned lvi, DWORD cbl, WORD format,
                    const FlagSink& flag) {
    // Cleared before the checks, so each failing return leaves the engine stopped.
    active_ = false;
    runMicroseconds_ = movedBytes_ = 0;
    std::string why;
    if (!DecodeStreamFormat(format, &format_, &why)) {
        flag("runs with " + why + " (" + Hex(format) + ")");
        return false;
    }
    if (lvi < 1) flag("runs with LVI 0: the list needs at least two entries");
    const DWORD listBytes = (lvi + 1) * sizeof(::hda::BdlEntry);
    if (bdl > 0xFFFFFFFFu || !memory.IsAllocated(static_cast<DWORD>(bdl), listBytes)) {
        flag("runs with a descriptor list outside allocated RAM at " + Hex(bdl));
        return false;
    }
    std::vector<::hda::BdlEntry> list(lvi + 1);
    memory.Read(static_cast<DWORD>(bdl), list.data(), listBytes);
    uint64_t sum = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const uint64_t address = uint64_t{list[i].addressHigh} << 32 | list[i].addressLow;
        const std::string which = "BDL entry " + std::to_string(i);
        // Move relies on this: with no empty entries, each pass of its loop moves at least one
        // byte.
        if (list[i].length == 0) {
            flag(which + " has length 0");
            return false;
        }
        if (address % ::hda::kBdlBufferAlignment != 0) flag(which + " at " + Hex(address) + " is not 128-byte aligned");
        if (address > 0xFFFFFFFFu || !memory.IsAllocated(static_cast<DWORD>(address), list[i].length)) {
            flag(which + " lies outside allocated RAM at " + Hex(address));
            return false;
        }
        sum += list[i].length;
    }
    if (sum != cbl) flag("CBL " + std::to_string(cbl) + " is not the sum of the entry lengths, " + std::to_string(sum));
    // The sizes are compared first, which keeps memcmp within list_. Reset empties list_, so the
    // Run after it starts at entry 0 even with the same list.
    const bool same = list.size() == list_.size() &&
                      std::memcmp(list.data(), list_.data(), listBytes) == 0 && cbl == cbl_;
    if (!same) {
        // A new list starts from its beginning; the same one resumes.
        list_ = std::move(list);
        cbl_ = cbl;
        entry_ = 0;
        offset_ = 0;
    }
    active_ = true;
    return true;
}

void StreamDma::Reset() {
    active_ = false;
    list_.clear();
    cbl_ = 0;
    entry_ = 0;
    offset_ = 0;
    runMicroseconds_ = movedBytes_ = 0;
}

uint64_t StreamDma::MicrosecondsFor(uint64_t bytes) const {
    // bytes moved after t µs = floor(t * rate * frame / 1e6); the smallest t
    // that reaches movedBytes_ + bytes.
    const u128 perSecond = u128{format_.rateNumerator} * format_.FrameBytes();
    const u128 target = u128{movedBytes_ + bytes} * format_.rateDenominator * 1000000u;
    // Rounds up to the first microsecond that reaches the target. At 192000 bytes per second the
    // first byte needs 5.2 µs and gives 6, since Move has still moved 0 bytes at 5.
    const uint64_t at = static_cast<uint64_t>((target + perSecond - 1) / perSecond);
    return at > runMicroseconds_ ? at - runMicroseconds_ : 0;
}

uint64_t StreamDma::MicrosecondsToEntryEnd() const { return MicrosecondsFor(list_[entry_].length - offset_); }

StreamDma::Moved StreamDma::Move(PhysicalArena& memory, uint64_t microseconds, DWORD* lpib, const FlagSink& flag) {
    Moved moved;
    if (!active_) return moved;
    runMicroseconds_ += microseconds;
    // Computed from the whole running time, not just this step, so fractions of a byte carry over.
    // At 192000 bytes per second, two steps of 5 µs move 0 bytes and then 1, for 1.92 due.
    const u128 due = u128{runMicroseconds_} * format_.rateNumerator * format_.FrameBytes() /
                     (u128{format_.rateDenominator} * 1000000u);
    uint64_t bytes = static_cast<uint64_t>(due) - movedBytes_;
    while (bytes > 0) {
        const ::hda::BdlEntry& entry = list_[entry_];
        // A chunk stops at the end of its entry, because the next entry's buffer may lie
        // elsewhere.
        const DWORD chunk = static_cast<DWORD>(std::min<uint64_t>(bytes, entry.length - offset_));
        const DWORD at = entry.addressLow + offset_;
        // Checked again for each chunk, since memory allocated at Run may have been released by
        // now.
        BYTE* data = memory.IsAllocated(at, chunk) ? memory.At(at, chunk) : nullptr;
        if (!data) {
            flag("DMA at " + Hex(at) + " outside allocated RAM");
            active_ = false;
            moved.failed = true;
            return moved;
        }
        if (output) {
            played.insert(played.end(), data, data + chunk);
        } else {
            if (input)
                input(captured, data, chunk);
            else
                std::memset(data, 0, chunk);
            // Counts silence too, so a model attached later gets the stream's true offset. Neither
            // Run nor Reset sets it back.
            captured += chunk;
        }
        offset_ += chunk;
        movedBytes_ += chunk;
        bytes -= chunk;
        *lpib = cbl_ ? static_cast<DWORD>((uint64_t{*lpib} + chunk) % cbl_) : 0;
        if (offset_ == entry.length) {
            // Several IOC entries ending in one Move are reported as a single completion.
            if (::hda::BdlEntry::IOC::Get(entry.flags)) moved.completed = true;
            entry_ = (entry_ + 1) % list_.size();
            offset_ = 0;
        }
    }
    return moved;
}

}  // namespace sim::hda
