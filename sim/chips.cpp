#include "sim/chips.h"

#include <cctype>

namespace sim {
namespace {

// Strap bits 12-14 -> MB. RK10 reads the field its own way; code 0 means 32 MB
// everywhere.
constexpr std::array<DWORD, 8> kRk10Sizes = {32, 32, 32, 8, 16, 32, 64, 32};
constexpr std::array<DWORD, 8> kSizes = {32, 8, 16, 32, 64, 128, 256, 512};

constexpr std::array<ChipRow, 8> kChips = {{
    {"RK10", 0x3344, false, kRk10Sizes},
    {"RK20", 0x3157, false, kSizes},
    {"RK30", 0x3225, false, kSizes},
    {"RK40", 0x3343, false, kSizes},
    {"RK50", 0x3371, false, kSizes},
    {"RK60", 0x1122, false, kSizes},
    {"RK70", 0x5122, false, kSizes},
    {"RK80", 0x7122, true, kSizes, true, true},
}};

}  // namespace

const std::array<ChipRow, 8>& ChipTable() { return kChips; }

const ChipRow* FindChip(WORD deviceId) {
    for (const auto& chip : kChips)
        if (chip.deviceId == deviceId) return &chip;
    return nullptr;
}

const ChipRow* FindChip(std::string_view name) {
    for (const auto& chip : kChips) {
        std::string_view own = chip.name;
        if (own.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < own.size() && same; ++i)
            same = std::toupper(static_cast<unsigned char>(name[i])) == own[i];
        if (same) return &chip;
    }
    return nullptr;
}

bool StrapBitsFor(const ChipRow& chip, DWORD bytes, DWORD* bits) {
    for (DWORD code = 1; code < 8; ++code) {
        if (DWORD{chip.strapSizeMb[code]} << 20 == bytes) {
            *bits = code << 12;
            return true;
        }
    }
    return false;
}

}  // namespace sim
