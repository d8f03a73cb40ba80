/*
 * Rebuilds the address and sequence of a fence from the pieces the driver sends. RegulatorFence
 * gathers them over several sub-commands and passes the result to the sink, while
 * DecodeEngineFence unpacks a complete four-word run and leaves the write to its caller.
 */
#include "sim/agp/fence_writeback.h"

#include "driver/agp/regs/regulator_regs.h"
#include "driver/agp/regs/run_format.h"

namespace sim::agp {

void RegulatorFence::Word(DWORD word) {
    const DWORD code = regulator::CodeOf(word);
    const DWORD argument = regulator::ArgumentOf(word);
    const DWORD trigger = (argument >> 16) & 0xFF;
    const DWORD sequenceHigh = (argument >> 8) & 0xFF;
    if (rk50_) {
        if (code == regulator::FENCE50_ADDRESS_LO) addressLow_ = argument;
        if (code == regulator::FENCE50_SEQUENCE_LO) sequenceLow_ = argument;
        // The write word brings the top bytes of address and sequence itself; the low 24 bits come
        // from the latches, which keep their values after the write.
        if (code == regulator::FENCE50_WRITE && trigger == regulator::FENCE50_WRITE_TRIGGER)
            sink_.WriteFence((argument & 0xFF) << 24 | addressLow_, sequenceLow_ | sequenceHigh << 24);
        return;
    }
    if (code == regulator::FENCE_ADDRESS_HI) addressHigh_ = argument & 0xFF;
    if (code == regulator::FENCE_ADDRESS_LO) addressLow_ = argument & 0xFFFFF0;
    if (code == regulator::FENCE_SEQUENCE_LO) sequenceLow_ = argument;
    if (code == regulator::FENCE_WRITE && trigger == regulator::FENCE_WRITE_TRIGGER)
        sink_.WriteFence(addressHigh_ << 24 | addressLow_, sequenceLow_ | sequenceHigh << 24);
}

namespace {

const runs::FenceEngine* FindCode(DWORD word) {
    for (const runs::FenceEngine& row : runs::FENCE_ENGINES)
        if (row.code == word) return &row;
    return word == runs::FENCE_ENGINE_OTHER.code ? &runs::FENCE_ENGINE_OTHER : nullptr;
}

}  // namespace

bool IsEngineFenceCode(DWORD word) { return FindCode(word) != nullptr; }

// For sequence 0x12345678 at 0xABCDE120, word 1 has 0x78 in its top byte, word 2 is 0x12123456 and
// word 3 is 0xABCDE. Address bits 0-3 are not carried, so a fence address is a multiple of 16.
bool DecodeEngineFence(const DWORD (&words)[4], DWORD* address, DWORD* sequence) {
    const runs::FenceEngine* row = FindCode(words[0]);
    if (!row || (words[1] & 0xFFFFFF) != row->x) return false;
    *sequence = words[1] >> 24 | (words[2] & 0xFFFFFF) << 8;
    *address = words[3] << 12 | (words[2] >> 24) << 4;
    return true;
}

}  // namespace sim::agp
