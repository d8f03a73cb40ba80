// File version blocks: made by the project per board path, copied out as
// bytes in our own layout and read back by VerQueryValueW, which never reads
// past the bytes it was given.
#include <cstring>
#include <map>

#include "platform/error.h"
#include "platform/text.h"
#include "platform/windowing/window_internal.h"

namespace windowing::internal {

namespace {

// Layout: Header, then for each string: WORD name length, the name, WORD
// value length (terminator included), the value; all in WCHARs.
constexpr DWORD kMagic = 0x53524556;  // "VERS"
// The fields add up to 16 bytes and each text adds an even number, so every count and character in
// the block sits at an even offset.
struct Header {
    DWORD magic;
    DWORD size;  // bytes of the block that are really there
    WORD language;
    WORD codePage;
    WORD count;
    WORD reserved;
};

std::map<std::u16string, windowing::VersionBlock> gBlocks;  // by upper-case board path

// Folds only a to z, so paths that differ in the case of any other letter are different files.
// Storing, removing and finding must all go through here to meet on the same key.
std::u16string Key(std::u16string_view path) {
    std::u16string key(path);
    for (char16_t& c : key)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    return key;
}

// Leaves room for the header, appends the strings and fills the header in last, since the total
// size is known only then. One string "A" = "1" gives 16 + (2 + 2) + (2 + 4) = 26 bytes.
std::vector<BYTE> Serialise(const windowing::VersionBlock& block) {
    std::vector<BYTE> out(sizeof(Header));
    auto put = [&](const std::u16string& text, bool terminated) {
        const WORD n = static_cast<WORD>(text.size() + (terminated ? 1 : 0));
        out.insert(out.end(), reinterpret_cast<const BYTE*>(&n), reinterpret_cast<const BYTE*>(&n) + 2);
        out.insert(out.end(), reinterpret_cast<const BYTE*>(text.data()),
                   reinterpret_cast<const BYTE*>(text.data() + text.size()));
        if (terminated) out.insert(out.end(), {0, 0});
    };
    for (const auto& [name, value] : block.strings) put(name, false), put(value, true);
    const Header h{kMagic, static_cast<DWORD>(out.size()), block.language, block.codePage,
                   static_cast<WORD>(block.strings.size()), 0};
    std::memcpy(out.data(), &h, sizeof h);
    return out;
}

// The pointer leads into gBlocks and holds only until that entry is removed or the map is cleared.
const windowing::VersionBlock* Find(LPCWSTR file) {
    if (!file) return nullptr;
    auto it = gBlocks.find(Key(file));
    return it == gBlocks.end() ? nullptr : &it->second;
}

// Padded to four digits each: 0x0409 and 0x04B0 give "040904b0".
std::u16string HexPair(WORD language, WORD codePage) {
    return platform::FormatWide(u"%04x%04x", language, codePage);
}

}  // namespace

void ResetVersions() { gBlocks.clear(); }

}  // namespace windowing::internal

using namespace windowing::internal;

namespace windowing {

// A second block for the same path replaces the first.
void SetFileVersion(std::u16string boardPath, VersionBlock block) { gBlocks[Key(boardPath)] = std::move(block); }
void RemoveFileVersion(std::u16string_view boardPath) { gBlocks.erase(Key(boardPath)); }

}  // namespace windowing

DWORD GetFileVersionInfoSizeW(LPCWSTR file, DWORD* handle) {
    if (handle) *handle = 0;
    const windowing::VersionBlock* block = Find(file);
    if (!block) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    return static_cast<DWORD>(Serialise(*block).size());
}

BOOL GetFileVersionInfoW(LPCWSTR file, DWORD, DWORD size, void* data) {
    const windowing::VersionBlock* block = Find(file);
    // An unknown file is reported ahead of a bad buffer; a null buffer counts as one that is too
    // small.
    if (!block || !data || size < sizeof(Header)) {
        SetLastError(block ? ERROR_INSUFFICIENT_BUFFER : ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    std::vector<BYTE> bytes = Serialise(*block);
    const DWORD n = std::min(size, static_cast<DWORD>(bytes.size()));
    Header h;
    std::memcpy(&h, bytes.data(), sizeof h);
    // The copy's header must carry the cut size, because VerQueryValueW takes its limit from
    // there. The string count stays that of the whole block.
    h.size = n;
    std::memcpy(bytes.data(), &h, sizeof h);
    std::memcpy(data, bytes.data(), n);
    return TRUE;
}

BOOL VerQueryValueW(const void* blockBytes, LPCWSTR subBlock, void** buffer, UINT* length) {
    if (!blockBytes || !subBlock || !buffer || !length) return FALSE;
    Header h;
    // Reads a whole header before anything is checked, so the caller's block must hold at least 16
    // bytes.
    std::memcpy(&h, blockBytes, sizeof h);
    if (h.magic != kMagic || h.size < sizeof h) return FALSE;
    // Results point into the caller's block, not to copies, and last as long as it does.
    auto* base = static_cast<BYTE*>(const_cast<void*>(blockBytes));
    const std::u16string_view wanted(subBlock);
    if (SameNoCase(wanted, u"\\VarFileInfo\\Translation")) {
        *buffer = base + offsetof(Header, language);
        *length = 4;
        return TRUE;
    }
    const std::u16string prefix = u"\\StringFileInfo\\" + HexPair(h.language, h.codePage) + u"\\";
    // A path that ends right after the prefix names no string and is refused.
    if (wanted.size() <= prefix.size() || !SameNoCase(wanted.substr(0, prefix.size()), prefix)) return FALSE;
    const std::u16string_view name = wanted.substr(prefix.size());
    size_t at = sizeof h;
    // Reads one counted text at `at`; false past the bytes that are there.
    auto text = [&](std::u16string_view* out, size_t* start) {
        WORD n;
        if (at + 2 > h.size) return false;
        std::memcpy(&n, base + at, 2);
        // With the 26-byte example cut to 24, the name ends at 20, but the value needs 20 + 2 + 4
        // = 26, so the query fails.
        if (at + 2 + 2 * static_cast<size_t>(n) > h.size) return false;
        *start = at + 2;
        *out = std::u16string_view(reinterpret_cast<const char16_t*>(base + at + 2), n);
        at += 2 + 2 * static_cast<size_t>(n);
        return true;
    };
    for (WORD i = 0; i < h.count; ++i) {
        std::u16string_view key, value;
        size_t keyAt = 0, valueAt = 0;
        // Both texts are read before the name is compared, so a mismatch leaves `at` on the next
        // pair.
        if (!text(&key, &keyAt) || !text(&value, &valueAt)) return FALSE;
        // With duplicate names the first one wins.
        if (SameNoCase(key, name)) {
            *buffer = base + valueAt;
            *length = static_cast<UINT>(value.size());
            return TRUE;
        }
    }
    return FALSE;
}
