// Writing the .reg text format so that the file loads back into the same tree:
// each value takes the readable form (dword, "text", multi_sz) only when that
// form gives back exactly its bytes, and hex(type) otherwise.
#include <cstdio>
#include <fstream>
#include <optional>

#include "platform/registry/encoding.h"
#include "platform/registry/store.h"
#include "platform/text.h"

namespace platform {
namespace {

std::string Quoted(std::u16string_view text) {
    std::string out = "\"";
    for (char c : Narrow(text)) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

// Text that survives a trip through a quoted .reg string.
bool IsPlain(std::u16string_view text) {
    if (text.find_first_of(u"\r\n") != std::u16string_view::npos) return false;
    return Widen(Narrow(text)) == text;
}

// The text of REG_SZ data made of plain text and one terminator.
std::optional<std::u16string> PlainString(const std::vector<BYTE>& data) {
    if (data.size() < 2 || data.size() % 2 != 0) return std::nullopt;
    std::u16string units = registry::UnitsOf(data);
    if (units.back() != 0) return std::nullopt;
    units.pop_back();
    if (units.find(u'\0') != std::u16string::npos || !IsPlain(units)) return std::nullopt;
    return units;
}

// The strings of REG_MULTI_SZ data: non-empty plain strings, each terminated,
// and the closing terminator.
std::optional<std::vector<std::u16string>> PlainStrings(const std::vector<BYTE>& data) {
    if (data.size() < 2 || data.size() % 2 != 0) return std::nullopt;
    std::u16string units = registry::UnitsOf(data);
    if (units.back() != 0) return std::nullopt;
    units.pop_back();
    std::vector<std::u16string> strings;
    size_t start = 0;
    while (start < units.size()) {
        size_t end = units.find(u'\0', start);
        if (end == std::u16string::npos || end == start) return std::nullopt;
        strings.push_back(units.substr(start, end - start));
        if (!IsPlain(strings.back())) return std::nullopt;
        start = end + 1;
    }
    return strings;
}

std::string HexList(const std::vector<BYTE>& data) {
    std::string out;
    char byte[4];
    for (size_t i = 0; i < data.size(); ++i) {
        if (i != 0) out += (i % 24 == 0) ? ",\\\n  " : ",";
        std::snprintf(byte, sizeof byte, "%02x", data[i]);
        out += byte;
    }
    return out;
}

std::string ValueData(const registry::Value& v) {
    char head[32];
    if (v.type == REG_DWORD && v.data.size() == 4) {
        DWORD d = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<DWORD>(v.data[3]) << 24);
        std::snprintf(head, sizeof head, "dword:%08x", d);
        return head;
    }
    if (v.type == REG_SZ) {
        if (auto text = PlainString(v.data)) return Quoted(*text);
    }
    if (v.type == REG_MULTI_SZ) {
        if (auto strings = PlainStrings(v.data)) {
            std::string out = "multi_sz:";
            for (size_t i = 0; i < strings->size(); ++i) {
                if (i != 0) out += ',';
                out += Quoted((*strings)[i]);
            }
            return out;
        }
    }
    if (v.type == REG_BINARY) return "hex:" + HexList(v.data);
    std::snprintf(head, sizeof head, "hex(%x):", v.type);
    return head + HexList(v.data);
}

void WriteKey(const registry::Key& key, std::string& out) {
    bool isRoot = key.path.empty();
    // Appended piece by piece: GCC 12 at -O3 misreads "x" + std::string
    // chains as overlapping copies (-Wrestrict).
    if (!isRoot || !key.values.empty()) {
        out += '[';
        out += registry::RootName(key.root);
        if (!isRoot) {
            out += '\\';
            out += Narrow(key.path);
        }
        out += "]\n";
        for (const registry::Value& v : key.values) {
            out += v.name.empty() ? std::string("@") : Quoted(v.name);
            out += '=';
            out += ValueData(v);
            out += '\n';
        }
        out += '\n';
    }
    for (const auto& subkey : key.subkeys) WriteKey(*subkey, out);
}

}  // namespace

std::string SaveRegText() {
    std::string out = "REGEDIT4\n\n";
    registry::Store& store = registry::TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    for (const auto& root : store.roots) WriteKey(*root, out);
    return out;
}

bool SaveRegFile(const std::string& path, std::string* error) {
    std::string text = SaveRegText();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file || !file.write(text.data(), static_cast<std::streamsize>(text.size())) || !file.flush()) {
        if (error != nullptr) *error = path + ": cannot write the file";
        return false;
    }
    return true;
}

}  // namespace platform
