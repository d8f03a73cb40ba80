/*
 * Runs the external edid-decode program through a shell pipe and turns its text report into
 * structs. Run collects the output as one string; ParseReport then walks it line by line,
 * remembering the current block and the current heading at indent two. Lines at indent four under
 * a timing heading go to ParseTiming, and those it cannot take are kept beside the parsed ones.
 * Empty output gives a report without blocks.
 */
#include "edid_decode.h"

#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace edid_decode {

// Tests execute permission and does not start the program. Run returns an empty string when the
// program is missing, so this check tells that apart from an empty report.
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
    // Waits for the child to end. Its exit status is not passed on, so a failed run gives whatever
    // it printed before.
    pclose(pipe);
    return out;
}

namespace {

// `at` may equal s.size(), where a non-empty prefix simply does not match; a larger value makes
// compare throw std::out_of_range.
bool StartsWith(const std::string& s, const std::string& prefix, size_t at = 0) {
    return s.compare(at, prefix.size(), prefix) == 0;
}

int Indent(const std::string& line) {
    return static_cast<int>(line.find_first_not_of(' '));
}

size_t SkipSpaces(const std::string& s, size_t at) {
    while (at < s.size() && s[at] == ' ') ++at;
    return at;
}

// Reads decimal digits at `at`; false when there are none.
bool Number(const std::string& s, size_t* at, unsigned* value) {
    size_t end = *at;
    while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
    // Failure leaves `at` and `value` untouched, so a caller's default survives.
    if (end == *at) return false;
    *value = static_cast<unsigned>(std::stoul(s.substr(*at, end - *at)));
    *at = end;
    return true;
}

// ": <W>x<H>[i] <rate|inf> Hz" after the colon at `colon`.
bool TimingAfter(const std::string& line, size_t colon, Timing* t) {
    size_t at = SkipSpaces(line, colon + 1);
    if (!Number(line, &at, &t->width) || at >= line.size() || line[at] != 'x') return false;
    ++at;
    if (!Number(line, &at, &t->height)) return false;
    t->interlaced = at < line.size() && line[at] == 'i';
    if (t->interlaced) ++at;
    at = SkipSpaces(line, at);
    size_t end = at;
    while (end < line.size() && (std::isdigit(static_cast<unsigned char>(line[end])) || line[end] == '.')) ++end;
    if (end == at) {
        // A timing with zero totals has "inf" in place of digits; it is kept as an infinite rate,
        // not rejected.
        if (!StartsWith(line, "inf", at)) return false;
        t->refreshHz = HUGE_VAL;
        end = at + 3;
    } else {
        t->refreshHz = std::stod(line.substr(at, end - at));
    }
    return StartsWith(line, " Hz", end);
}

}  // namespace

bool ParseTiming(const std::string& line, Timing* timing) {
    // Tries the colons from left to right, since one inside a label need not be followed by a
    // size. The first with a complete timing wins.
    for (size_t colon = line.find(':'); colon != std::string::npos; colon = line.find(':', colon + 1)) {
        // A fresh Timing per colon keeps fields of a half-read attempt out of the result; the
        // caller's struct is written on success alone.
        Timing t;
        if (!TimingAfter(line, colon, &t)) continue;
        const size_t first = SkipSpaces(line, 0);
        if (StartsWith(line, "VIC", first)) {
            size_t at = SkipSpaces(line, first + 3);
            Number(line, &at, &t.vic);
        }
        t.native = line.find("(native)") != std::string::npos;
        *timing = t;
        return true;
    }
    return false;
}

Report ParseReport(const std::string& text) {
    static const std::string versionLabel = "EDID Structure Version & Revision: ";
    static const std::string nameLabel = "Display Product Name: '";
    Report report;
    Block* block = nullptr;
    std::string section;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (StartsWith(line, "Block ") && line.back() == ':') {
            const size_t comma = line.find(", ");
            if (comma == std::string::npos) continue;
            report.blocks.push_back({});
            // push_back may move the blocks, so the pointer is taken again right after it.
            block = &report.blocks.back();
            block->index = std::stoi(line.substr(6, comma - 6));
            // For "Block 1, CTA-861 Extension Block:" the comma is at 7, so the kind starts at 9
            // and runs 33 - 7 - 3 = 23 characters, without the final colon.
            block->kind = line.substr(comma + 2, line.size() - comma - 3);
            section.clear();
            continue;
        }
        if (block == nullptr || line.empty()) continue;
        const int indent = Indent(line);
        if (indent == 2) {
            section = line.substr(2);
            // Opening the list at the heading is what makes videoData.back() valid for the lines
            // below it; section.clear() at a new block keeps that true.
            if (section == "Video Data Block:") block->videoData.emplace_back();
            if (StartsWith(section, versionLabel)) {
                std::sscanf(section.c_str() + versionLabel.size(), "%d.%d", &report.version, &report.revision);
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
        const size_t name = line.find(nameLabel);
        if (name != std::string::npos && line.back() == '\'')
            block->names.push_back(line.substr(name + nameLabel.size(), line.size() - name - nameLabel.size() - 1));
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
