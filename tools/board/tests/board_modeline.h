// What the board corpus tests read from the board program's report and from
// edid-decode: a command's whole output, and the first X modeline in it.
#pragma once

#include <cstdio>
#include <optional>
#include <regex>
#include <string>

namespace board_test {

inline std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

struct Modeline {
    double clockMHz = 0;
    unsigned h[4] = {};  // active, sync start, sync end, total
    unsigned v[4] = {};
    bool hNegative = false, vNegative = false;  // false where the line names no polarity
};

inline std::optional<Modeline> FindModeline(const std::string& text) {
    static const std::regex line(
        R"re(Modeline "[^"]*" ([\d.]+)  (\d+) (\d+) (\d+) (\d+)  (\d+) (\d+) (\d+) (\d+)(?:  ([+-])HSync ([+-])VSync)?)re");
    std::smatch m;
    if (!std::regex_search(text, m, line)) return std::nullopt;
    Modeline l;
    l.clockMHz = std::stod(m[1]);
    for (int i = 0; i < 4; ++i) {
        l.h[i] = static_cast<unsigned>(std::stoul(m[2 + i]));
        l.v[i] = static_cast<unsigned>(std::stoul(m[6 + i]));
    }
    l.hNegative = m[10] == "-";
    l.vNegative = m[11] == "-";
    return l;
}

}  // namespace board_test
