// The command line of the board program.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

// The monitor of one output: the built-in one (the CRT only), one with the
// EDID of a file, or none.
struct MonitorChoice {
    enum Kind { BuiltIn, File, None };
    Kind kind = BuiltIn;
    std::string edidFile;  // for File
};

struct BoardOptions;

// Rows of the driver's panel table a panel can be chosen from.
constexpr DWORD BOARD_PANEL_ROWS = 22;

// What --monitor KIND=VALUE can attach: one row per kind of output. A kind may
// be given once; a row's parse takes the text after '=' into the options.
struct MonitorKind {
    const char* name;  // before '='
    const char* form;  // as the usage and the error name it, e.g. "crt=FILE.bin|none"
    bool (*parse)(const std::string& value, BoardOptions* options);
};
extern const MonitorKind MonitorKinds[];
extern const size_t MonitorKindCount;

// A mode asked for as width x height x bits per pixel.
struct ModeChoice {
    DWORD width = 0;
    DWORD height = 0;
    DWORD bpp = 0;
};

struct BoardOptions {
    std::string chip = "RK80";
    DWORD videoMemoryMb = 32;
    DWORD monitors = 1;
    std::vector<std::string> regFiles;  // loaded in order, before anything starts
    // The board's own registry (tools/board/default_registry.h), left out
    // when fragments or a mode are given, or --reg none.
    bool defaultRegistry = true;
    MonitorChoice crt;                  // --monitor crt=...
    std::optional<DWORD> lcdRow;        // --monitor lcd=ROW: a panel of that panel-table row
    MonitorChoice dvi{MonitorChoice::None, ""};  // --monitor dvi=...
    std::optional<DWORD> tvStandard;    // --monitor tv=STANDARD: a TV of that standard
    MonitorChoice hdmi{MonitorChoice::None, ""};  // --monitor hdmi=...
    MonitorChoice dp{MonitorChoice::None, ""};    // --monitor dp=...
    std::optional<ModeChoice> mode;     // none: the driver's own start mode
    std::string outDir = "shots";
    bool windowDemo = false;  // a dialog over the scene (tools/board/window_demo.h)
    // Audio (tools/board/board_audio.h): a WAV file to play on wave device 0
    // or to record in the format and length of, on a codec model.
    std::string playFile;
    std::string recordFile;
    DWORD codec = 0;
    std::string utilityScript;  // --utility: the control utility run by this script
    bool help = false;
};

// The options, or nothing with the reason in *error.
std::optional<BoardOptions> ParseBoardOptions(const std::vector<std::string>& args, std::string* error);

extern const char BoardUsage[];
