/*
 * Lists the EDID images on disk, loads one whole and derives its test name.
 */
#include "edid_corpus.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace edid_corpus {

std::vector<std::string> Files() {
    std::vector<std::string> out;
    std::error_code error;
    // A folder that cannot be opened gives an empty list, not an exception.
    for (const auto& entry : std::filesystem::directory_iterator(ORVASTA_EDID_CORPUS, error))
        if (entry.path().extension() == ".bin") out.push_back(entry.path().string());
    // Directory order is unspecified; the read test picks ports by index.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<uint8_t> Read(const std::string& path) {
    // An unopenable file reads as empty.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string TestName(const std::string& path) {
    std::string name = std::filesystem::path(path).stem().string();
    // gtest parameter names allow no dashes.
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

}  // namespace edid_corpus
