// What the utility's gamma and overlay requests carried, read from the escape
// tap, and the registry strings it wrote.
#pragma once

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/registry.h"
#include "utility/escape/layouts.h"

namespace utility_test {

struct SentRamp {
    DWORD flag;
    std::array<DWORD, 256> entries;  // 0x00RRGGBB
    int result;
};

inline std::vector<SentRamp> RampsSent() {
    std::vector<SentRamp> out;
    for (const auto& call : gdi::EscapeLog()) {
        if (call.code != static_cast<int>(GammaEscape) || call.input.size() != 1032) continue;
        DWORD words[258];
        std::memcpy(words, call.input.data(), sizeof words);
        if (words[0] != 2) continue;
        SentRamp ramp{words[1], {}, call.result};
        std::memcpy(ramp.entries.data(), words + 2, sizeof ramp.entries);
        out.push_back(ramp);
    }
    return out;
}

// {brightness, contrast, hue, saturation} of each SetOverlayColor.
inline std::vector<std::array<int32_t, 4>> OverlayColorsSent() {
    std::vector<std::array<int32_t, 4>> out;
    for (const auto& call : gdi::EscapeLog()) {
        if (call.code != static_cast<int>(OverlayColorEscape) || call.input.size() != 24) continue;
        int32_t words[6];
        std::memcpy(words, call.input.data(), sizeof words);
        if (words[0] == 4 && words[1] == 0) out.push_back({words[2], words[3], words[4], words[5]});
    }
    return out;
}

// A string value's bytes exactly as stored; none when missing.
inline std::optional<std::vector<BYTE>> StoredBytes(std::u16string_view key, std::u16string_view name) {
    const auto value = platform::GetRegistryValue(key, name);
    if (!value) return std::nullopt;
    return value->second;
}

// The bytes a REG_SZ of `text` holds: the characters and one terminator.
inline std::vector<BYTE> StringBytes(std::u16string_view text) {
    std::vector<BYTE> bytes((text.size() + 1) * 2, 0);
    std::memcpy(bytes.data(), text.data(), text.size() * 2);
    return bytes;
}

inline DWORD Packed(int red, int green, int blue) {
    return static_cast<DWORD>(red) << 16 | static_cast<DWORD>(green) << 8 | static_cast<DWORD>(blue);
}

}  // namespace utility_test
