// The control utility on the board, worked by a script that stands in for
// its user (the commands are listed in the board's usage).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "sim/board.h"
#include "tools/board/output_report.h"

struct ScriptLine {
    int number = 0;
    std::string command;
    std::vector<std::string> args;  // quotes removed
};

// The script's lines, checked: every command known and given what it takes.
// False with "FILE:LINE: what" in *error.
bool ParseUtilityScript(const std::string& path, std::vector<ScriptLine>* lines, std::string* error);

struct SessionEnd {
    bool ok = true;        // every line ran and every expect held
    bool reset = false;    // the machine was reset; the script goes on at `next`
    size_t next = 0;
};

// Runs the script from line index `from` on the board booted now, the
// utility started by its "start" lines. Shots write into context.outDir.
SessionEnd RunUtilityScript(std::FILE* out, sim::Board& board, const std::vector<ScriptLine>& lines, size_t from,
                            const OutputContext& context);
