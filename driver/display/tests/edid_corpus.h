// The EDID images of real monitors the tests run over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace edid_corpus {

// Paths of every *.bin in the corpus folder, sorted.
std::vector<std::string> Files();
std::vector<uint8_t> Read(const std::string& path);
// A test-name-safe form of the file's name ("d-00ab.bin" -> "d_00ab").
std::string TestName(const std::string& path);

}  // namespace edid_corpus
