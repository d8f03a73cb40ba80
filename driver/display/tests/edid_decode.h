// Runs edid-decode, the independent reference, and reads its report: the
// parts of it that MonitorInfo keeps.
#pragma once

#include <string>
#include <vector>

namespace edid_decode {

constexpr const char* kProgram = "/usr/bin/edid-decode";

bool Available();
// The program's standard output for the arguments (shell-quoted by the caller).
std::string Run(const std::string& arguments);

// One timing line: "DMT 0x04:   640x480    59.940476 Hz ...", "VIC  16: ...", "DTD 1: ...".
struct Timing {
    unsigned width = 0;
    unsigned height = 0;  // frame height; edid-decode marks interlaced sizes with "i"
    bool interlaced = false;
    double refreshHz = 0;  // infinite for a timing with zero totals
    unsigned vic = 0;  // for VIC lines
    bool native = false;
};
// False when the line carries no "WxH ... Hz" timing.
bool ParseTiming(const std::string& line, Timing* timing);

struct Block {
    int index = 0;
    std::string kind;  // "Base EDID", "CTA-861 Extension Block", ...
    int ceaRevision = 0;
    int nativeDetailedModes = 0;
    std::vector<Timing> established;
    std::vector<Timing> standard;
    std::vector<Timing> detailed;
    std::vector<std::vector<Timing>> videoData;  // the VICs of each Video Data Block
    std::vector<std::string> names;
    std::vector<std::string> unreadLines;  // timing-section lines this reader could not take
};

struct Report {
    int version = 0;
    int revision = 0;
    int extensionBlocks = 0;
    bool preferredTiming = false;
    std::vector<Block> blocks;
};
Report ParseReport(const std::string& text);

}  // namespace edid_decode
