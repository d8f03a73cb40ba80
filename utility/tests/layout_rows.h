// The layout tables of the utility's tests: each row one window as DumpTree
// shows it, looked for among the lines of the whole tree.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/windowing/testing/windowing_testing.h"
#include "platform/windowing/windowing.h"

namespace utility_test {

// One window as DumpTree shows it.
struct Row {
    const char* cls;
    int id;
    std::string text;
    DWORD style, ex;
    RECT rect;  // in the parent's client
    bool visible, enabled;
    std::string extra = "";  // checked, a list's items and selection, or a bar's range and position
};

inline std::string Hex(DWORD v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

inline std::string Line(const Row& r) {
    std::string s = std::string(r.cls) + " id=" + std::to_string(r.id) + " \"" + r.text + "\" style=" + Hex(r.style) +
                    " ex=" + Hex(r.ex) + " rect=(" + std::to_string(r.rect.left) + "," + std::to_string(r.rect.top) +
                    ")-(" + std::to_string(r.rect.right) + "," + std::to_string(r.rect.bottom) + ")" +
                    (r.visible ? " visible" : " hidden") + (r.enabled ? " enabled" : " disabled");
    return r.extra.empty() ? s : s + " " + r.extra;
}

// The tree's lines without their indent and without the focus mark, which
// moves as a test clicks.
inline std::vector<std::string> DumpLines() {
    std::vector<std::string> lines;
    std::istringstream in(windowing::testing::DumpTree());
    for (std::string line; std::getline(in, line);) {
        line.erase(0, line.find_first_not_of(' '));
        if (const size_t focus = line.find(" focus"); focus != std::string::npos) line.erase(focus, 6);
        lines.push_back(line);
    }
    return lines;
}

inline void ExpectLaidOut(const std::vector<Row>& rows, const std::string& when) {
    const std::vector<std::string> lines = DumpLines();
    for (const Row& r : rows)
        EXPECT_NE(std::find(lines.begin(), lines.end(), Line(r)), lines.end())
            << when << ": no window\n  " << Line(r) << "\nin\n" << windowing::testing::DumpTree();
}

}  // namespace utility_test
