// Inside the registry stand-in: wide text as value bytes (UTF-16LE).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace platform::registry {

// The text's UTF-16LE bytes, without a terminator.
inline void AppendWideBytes(std::vector<BYTE>& bytes, std::u16string_view text) {
    for (WCHAR c : text) {
        bytes.push_back(static_cast<BYTE>(c & 0xFF));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
}

// REG_SZ data: the text and its terminator.
inline std::vector<BYTE> StringBytes(std::u16string_view text) {
    std::vector<BYTE> bytes;
    AppendWideBytes(bytes, text);
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// The UTF-16 units of value bytes; an odd last byte is dropped.
inline std::u16string UnitsOf(const std::vector<BYTE>& bytes) {
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<WCHAR>(bytes[i] | (bytes[i + 1] << 8)));
    return units;
}

}  // namespace platform::registry
