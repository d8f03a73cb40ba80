/*
 * Models the embedded TV encoder's registers as rows in the board's MMIO window and decodes them
 * back into logical fields. The load-sense bits and the totals fault live in the object and are
 * mixed in when a register is read. Driving asks Field, which asks Register, so the decoded state
 * carries the same overrides as a driver read.
 */
#include "sim/outputs/embedded_tv_encoder.h"

#include <string>

#include "driver/core/regs/tv_regs.h"

namespace sim::outputs {

namespace {

constexpr DWORD SENSE_OFFSET = 0xC0E8;
constexpr DWORD SENSE_BITS = 0x70000000;  // fields 81-83
constexpr DWORD TOTALS_OFFSET = 0xC028;

DWORD RangeValue(DWORD reg, const tv::EmbRange& r) {
    return (reg & r.Mask()) >> r.lo;
}

}  // namespace

EmbeddedTvEncoder::EmbeddedTvEncoder(Board& board) : board_(board) {
    for (DWORD i = 0; i < tv::EMB_BLOCK_DWORDS; ++i) {
        const DWORD offset = tv::EMB_BLOCK + 4 * i;
        sim::Register row;
        row.name = "embedded TV " + std::to_string(i);
        row.offset = offset;
        if (offset == SENSE_OFFSET) {
            row.writable = ~SENSE_BITS;
            row.read = [this](DWORD stored) { return (stored & ~SENSE_BITS) | sense_; };
        } else if (offset == TOTALS_OFFSET) {
            row.read = [this](DWORD stored) { return totalsReadZero_ ? 0u : stored; };
        }
        board.Mmio().AddRegister(row);
    }
}

void EmbeddedTvEncoder::SetSense(bool composite, bool luma, bool chroma) {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    // Composite and chroma without luma give 0x50000000.
    sense_ = (composite ? 1u << 28 : 0) | (luma ? 1u << 29 : 0) | (chroma ? 1u << 30 : 0);
}

DWORD EmbeddedTvEncoder::Register(DWORD offset) const {
    // Repeats the overrides of the constructor's read hooks on the latched value; a change to one
    // has to be made in the other.
    const DWORD stored = board_.MmioLatch(offset);
    if (offset == TOTALS_OFFSET && totalsReadZero_) return 0;
    return offset == SENSE_OFFSET ? (stored & ~SENSE_BITS) | sense_ : stored;
}

DWORD EmbeddedTvEncoder::Field(DWORD field) const {
    if (field >= tv::EMB_FIELDS) return 0;
    const tv::EmbField& f = tv::EMB_FIELD[field];
    DWORD value = RangeValue(Register(f.first.offset), f.first);
    // The second range holds the upper part of a split field, and offset 0 means there is none. A
    // 4-bit first part of 0x5 and a second part of 0x3 give 0x35.
    if (f.second.offset) value |= RangeValue(Register(f.second.offset), f.second) << f.first.Width();
    return value;
}

bool EmbeddedTvEncoder::Driving() const {
    return Field(tv::EMB_ENABLE) && Field(tv::EMB_OUTPUT_ON) && Field(tv::EMB_RUN) && !Field(tv::EMB_DAC_POWER_DOWN);
}

void InstallEmbeddedTv(Board& board) {
    if (board.Chip().embeddedTv) board.Attach<EmbeddedTvEncoder>(board);
}

}  // namespace sim::outputs
