#include "edid_decode.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>

namespace edid_decode {

bool Available() {
    return access(kProgram, X_OK) == 0;
}

std::string Run(const std::string& arguments) {
    std::string command = std::string(kProgram) + " " + arguments + " 2>/dev/null";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

bool ParseTiming(const std::string& line, Timing* timing) {
    static const std::regex pattern(R"(:\s+(\d+)x(\d+)(i?)\s+([0-9.]+|inf) Hz)");
    static const std::regex vicPattern(R"(^\s*VIC\s+(\d+):)");
    std::smatch m;
    if (!std::regex_search(line, m, pattern)) return false;
    *timing = {};
    timing->width = std::stoul(m[1]);
    timing->height = std::stoul(m[2]);
    timing->interlaced = m[3] == "i";
    timing->refreshHz = m[4] == "inf" ? HUGE_VAL : std::stod(m[4]);
    std::smatch v;
    if (std::regex_search(line, v, vicPattern)) timing->vic = std::stoul(v[1]);
    timing->native = line.find("(native)") != std::string::npos;
    return true;
}

namespace {

int Indent(const std::string& line) {
    return static_cast<int>(line.find_first_not_of(' '));
}

bool StartsWith(const std::string& s, const std::string& prefix, size_t at = 0) {
    return s.compare(at, prefix.size(), prefix) == 0;
}

}  // namespace

Report ParseReport(const std::string& text) {
    static const std::regex blockHeader(R"(^Block (\d+), (.*):$)");
    static const std::regex versionLine(R"(EDID Structure Version & Revision: (\d+)\.(\d+))");
    static const std::regex nameLine(R"(Display Product Name: '(.*)'$)");
    Report report;
    Block* block = nullptr;
    std::string section;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_match(line, m, blockHeader)) {
            report.blocks.push_back({});
            block = &report.blocks.back();
            block->index = std::stoi(m[1]);
            block->kind = m[2];
            section.clear();
            continue;
        }
        if (block == nullptr || line.empty()) continue;
        const int indent = Indent(line);
        if (indent == 2) {
            section = line.substr(2);
            if (section == "Video Data Block:") block->videoData.emplace_back();
            if (std::regex_search(line, m, versionLine)) {
                report.version = std::stoi(m[1]);
                report.revision = std::stoi(m[2]);
            } else if (StartsWith(section, "Extension blocks: ")) {
                report.extensionBlocks = std::stoi(section.substr(18));
            } else if (StartsWith(section, "Revision: ")) {
                block->ceaRevision = std::stoi(section.substr(10));
            } else if (StartsWith(section, "Native detailed modes: ")) {
                block->nativeDetailedModes = std::stoi(section.substr(23));
            }
            continue;
        }
        if (block->index == 0 && (line.find("First detailed timing is the preferred timing") != std::string::npos ||
                                  line.find("First detailed timing includes the native") != std::string::npos))
            report.preferredTiming = true;
        if (std::regex_search(line, m, nameLine)) block->names.push_back(m[1]);
        if (indent != 4) continue;
        std::vector<Timing>* list = nullptr;
        if (section == "Established Timings I & II:") list = &block->established;
        else if (section == "Standard Timings:") list = &block->standard;
        else if (section == "Detailed Timing Descriptors:" && StartsWith(line, "DTD", 4)) list = &block->detailed;
        else if (section == "Video Data Block:") list = &block->videoData.back();
        if (list == nullptr) continue;
        Timing timing;
        if (ParseTiming(line, &timing)) list->push_back(timing);
        else block->unreadLines.push_back(line);
    }
    return report;
}

}  // namespace edid_decode
