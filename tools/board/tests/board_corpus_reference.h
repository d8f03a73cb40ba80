// What the board corpus tests expect of a monitor, from edid-decode: its
// name, whether it lists a size, the standard timings of a mode row, and the
// digital files of the corpus.
#pragma once

#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "driver/display/tests/edid_corpus.h"
#include "driver/display/tests/edid_decode.h"
#include "tools/board/tests/board_modeline.h"

namespace board_test {

// Mode rows not timed as their size's DMT mode (vesa_reference_test.cpp
// names them), with the standard they follow.
inline const std::map<std::string, std::string> kRowStandards = {
    {"1280x720@60", "--gtf w=1280,h=720,fps=60"},  // GTF, not DMT 0x55
};

// The expected name: edid-decode's last non-empty product name, at most 13
// characters, "UnKnown" without one.
inline std::string ExpectedName(const edid_decode::Report& report) {
    std::string name;
    for (const std::string& n : report.blocks.front().names)
        if (!n.empty()) name = n;
    return name.empty() ? "UnKnown" : name.substr(0, 13);
}

inline bool Lists(const edid_decode::Report& report, unsigned width, unsigned height) {
    if (width == 640 && height == 480) return true;  // the floor of the common-mode search
    for (const edid_decode::Block& b : report.blocks) {
        for (const auto* list : {&b.established, &b.standard, &b.detailed})
            for (const edid_decode::Timing& t : *list)
                if (t.width == width && t.height == height) return true;
        for (const auto& vdb : b.videoData)
            for (const edid_decode::Timing& t : vdb)
                if (t.width == width && t.height == height) return true;
    }
    return false;
}

// The standard timings of a size and refresh: the one the table follows where
// it is not DMT, else the DMT ones without reduced blanking, else CVT and GTF.
inline std::vector<Modeline> StandardModelines(unsigned width, unsigned height, unsigned refresh) {
    const auto own = kRowStandards.find(std::to_string(width) + "x" + std::to_string(height) + "@" + std::to_string(refresh));
    if (own != kRowStandards.end()) {
        if (const auto l = FindModeline(edid_decode::Run("-X " + own->second))) return {*l};
        return {};
    }
    static const std::string dmts = edid_decode::Run("--list-dmts");
    static const std::regex entry(R"(DMT (0x[0-9a-f]+):\s+(\d+)x(\d+)\s+([\d.]+) Hz[^\n]*)");
    std::vector<Modeline> found;
    for (std::sregex_iterator it(dmts.begin(), dmts.end(), entry), end; it != end; ++it) {
        const std::smatch& m = *it;
        if (std::stoul(m[2]) != width || std::stoul(m[3]) != height || std::lround(std::stod(m[4])) != refresh ||
            m[0].str().find("(RB") != std::string::npos)
            continue;
        if (const auto l = FindModeline(edid_decode::Run("-X --dmt " + m[1].str()))) found.push_back(*l);
    }
    if (!found.empty()) return found;
    const std::string size = "w=" + std::to_string(width) + ",h=" + std::to_string(height) + ",fps=" + std::to_string(refresh);
    for (const char* kind : {"--cvt ", "--gtf "})
        if (const auto l = FindModeline(edid_decode::Run(std::string("-X ") + kind + size))) found.push_back(*l);
    return found;
}

inline std::vector<std::string> DigitalFiles() {
    std::vector<std::string> files;
    for (const std::string& f : edid_corpus::Files())
        if (f.substr(f.find_last_of('/') + 1).rfind("d-", 0) == 0) files.push_back(f);
    return files;
}

}  // namespace board_test
