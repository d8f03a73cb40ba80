/*
 * Turns the board program's argument list into a BoardOptions, or into nothing plus one message
 * saying what was refused. ParseBoardOptions walks the arguments once from left to right,
 * splitting off flags without a value first and then pairing each other option with the argument
 * after it. A --monitor value goes on through a table of output kinds, whose rows hold the
 * function that checks the text and stores it; the same table supplies the wording of the error.
 * The small parsers check text and ranges only, so a file named here is not opened until later
 * code uses it.
 */
#include "tools/board/board_options.h"

#include <cstdlib>
#include <iterator>
#include <set>

// The limits are written out by hand in this text: the 0 to 21 of lcd, the TV codes, the 0 to 13
// of --codec and the defaults. A change to a parser below or to a default in BoardOptions has to
// be repeated here.
const char BoardUsage[] =
    "usage: board [--chip RK10..RK80] [--memory MB] [--monitors 1|2] [--monitor KIND=VALUE]...\n"
    "             [--mode WxHxBPP] [--reg FILE.reg]... [--out DIR] [--window-demo]\n"
    "             [--play FILE.wav | --record FILE.wav] [--codec N] [--utility SCRIPT] [--help]\n"
    "\n"
    "Boots a simulated board with the chosen display chip and an analog monitor on\n"
    "its DAC, loads the display driver Orvasta on it as the graphics subsystem\n"
    "would, sets the mode, draws a test scene through the driver and writes what\n"
    "each monitor shows as a PNG. It prints the PCI functions, the memory size,\n"
    "the driver's debug output, what the chip was given and, for each output, the\n"
    "monitor the driver found and the timing the monitor receives.\n"
    "\n"
    "  --chip NAME     display chip (default RK80)\n"
    "  --memory MB     video memory behind the frame-buffer BAR (default 32)\n"
    "  --monitors N    monitors the graphics subsystem announces (default 1)\n"
    "  --monitor M     a monitor on one output, once per output:\n"
    "                  crt=FILE.bin  the analog monitor with that EDID\n"
    "                  crt=none      no analog monitor (also plain none);\n"
    "                                default a built-in 1024x768 \"BOARD CRT\"\n"
    "                  lcd=ROW       a flat panel of that panel-table row (0 to\n"
    "                                21) on a mobile board; none by default\n"
    "                  dvi=FILE.bin  a digital monitor with that EDID, behind\n"
    "                                the integrated TMDS encoder (RK20, RK30)\n"
    "                                or a TMDS transmitter on I2C port 0x31;\n"
    "                                dvi=none (the default) none\n"
    "                  tv=STANDARD   a TV of that standard (1 480-line, 2\n"
    "                                576-line, or the driver's other codes 4,\n"
    "                                8, 16, 32, 64, 4096, 8192, 16384, 32768,\n"
    "                                65536), composite, behind the chip's\n"
    "                                embedded encoder (RK20, RK30) or a TV\n"
    "                                encoder on I2C port 0x2C; none by default\n"
    "                  hdmi=FILE.bin an HDMI monitor with that EDID, behind\n"
    "                                the integrated HDMI encoder (RK80) or an\n"
    "                                HDMI transmitter on I2C port 0x25, its\n"
    "                                connector's HDMI and DVI outputs both\n"
    "                                asked for; hdmi=none (the default) none\n"
    "                  dp=FILE.bin   a DisplayPort monitor with that EDID on\n"
    "                                Dp1 (chips with DisplayPort: RK80), 2.7\n"
    "                                Gb/s on four lanes; dp=none (the\n"
    "                                default) none\n"
    "                  The outputs given a monitor become \"DisplayDevice\"\n"
    "                  unless a --reg fragment sets it.\n"
    "  --mode WxHxBPP  start mode, e.g. 1024x768x16 (60 Hz), in place of the\n"
    "                  board's default registry\n"
    "  --reg FILE      a registry fragment (.reg text) loaded before the start;\n"
    "                  may be given more than once. The fragments given take\n"
    "                  the place of the board's default registry, which sets\n"
    "                  the mode by EDID: the monitor's preferred timing at\n"
    "                  16 bpp (the built-in monitor's 1024x768)\n"
    "  --reg none      no registry fragment at all: the driver's plain start\n"
    "                  mode, 640x480 at 16 bpp\n"
    "  --out DIR       folder for the pictures, e.g. DIR/crt1.png, DIR/lcd1.png,\n"
    "                  DIR/tv1.png\n"
    "                  (default shots)\n"
    "  --window-demo   once the scene is drawn, opens a small dialog over it,\n"
    "                  clicks its checkbox, moves its trackbar, writes the\n"
    "                  dialog alone to DIR/demo-window.png and closes it; the\n"
    "                  monitor's picture then shows the dialog over the scene\n"
    "  --play FILE     also puts the HD Audio controller with a codec on the\n"
    "                  board, loads the audio driver Sonoria and plays the WAV\n"
    "                  file on wave device 0; writes what each DAC and S/PDIF\n"
    "                  converter NN (node id in hex) received to DIR/dac-NN.wav,\n"
    "                  with a picture of its waveform, DIR/dac-NN.png\n"
    "  --record FILE   the same, recording from the input the record selector\n"
    "                  reads, which carries the file's samples, in the file's\n"
    "                  format for its length: DIR/recorded.wav and .png\n"
    "                  WAV files: PCM of 8, 16 or 24 bits, plain or extensible,\n"
    "                  1 to 8 channels\n"
    "  --codec N       the codec model, 0 to 13 (default 0)\n"
    "  --utility SCRIPT  once the scene is drawn, runs the control utility\n"
    "                  Moncalo with SCRIPT acting as its user (utility/scripts/\n"
    "                  holds some); see \"Utility scripts\" below\n"
    "  --help          this text\n"
    "\n"
    "Utility scripts: one command a line; '#' (not before a digit) starts a\n"
    "comment. While the utility waits (its sheet, a dialog or a message box\n"
    "open) each turn runs the next line. A TARGET is \"TEXT\" (the first\n"
    "window of that text, in the topmost window first) or #ID (a control of\n"
    "the innermost dialog, sheet page first, at any depth); a window shown\n"
    "comes before a hidden one.\n"
    "  start                  runs the utility (WinMain) until it ends\n"
    "  tab N|\"TITLE\"          shows a page of the sheet\n"
    "  click TARGET           presses a button\n"
    "  type TARGET \"TEXT\"     types into an edit\n"
    "  select TARGET N        chooses item N of a combobox\n"
    "  drag TARGET POS        drags a trackbar's thumb to POS\n"
    "  step TARGET +1|-1      one page step of a trackbar\n"
    "  scroll TARGET h|v CODE [POS]  a window scroll bar's SB_ code (number)\n"
    "  ok | cancel | apply    the sheet's (or dialog's) OK, Cancel, Apply\n"
    "  caption-ok | caption-close  the caption's OK and close boxes\n"
    "  answer ok|yes|no       the answer to the next message box\n"
    "  wait MS                lets MS virtual milliseconds pass\n"
    "  restart                the utility asks the driver to restart the\n"
    "                         machine (the reset port 0xCF9): the utility ends,\n"
    "                         the board boots again from the registry image in\n"
    "                         \"\\Hard Disk\" and the script goes on\n"
    "  shot NAME              writes DIR/NAME-<window>.png for every visible\n"
    "                         top-level window and DIR/NAME-<output>.png for\n"
    "                         every monitor's picture\n"
    "  shot NAME TARGET       writes DIR/NAME.png of that window's client area\n"
    "  expect window \"TITLE\"  a top-level window of that title is open\n"
    "  expect top \"TITLE\"     the topmost visible window has that title\n"
    "  expect text \"TEXT\"     a window shows that text\n"
    "  expect tabs \"T1\" ...   the sheet's tab titles, in order\n"
    "  expect state TARGET checked|unchecked|enabled|disabled|visible|hidden\n"
    "  expect selection TARGET N  a combobox's selected item (-1: none)\n"
    "  expect position TARGET N   a trackbar's position\n"
    "  expect registry \"KEY\" \"NAME\" VALUE|missing  a DWORD (decimal) or\n"
    "                         \"TEXT\" under HKEY_LOCAL_MACHINE\n"
    "Every message box is printed with its caption, text and answer. The exit\n"
    "status is 0 when the script ran through and every expect held.\n";

namespace {

// Decimal only: a user's "010" is ten, not octal eight.
bool ParseNumber(const std::string& text, DWORD* value) {
    // strtoul by itself would skip leading blanks and accept a sign, turning "-1" into a huge
    // value. Letting only digits through rules that out, and the empty string with it. *value is
    // written only on success, and range limits are left to the caller.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(text.c_str(), &end, 10);
    if (*end != 0 || parsed > 0xFFFFFFFFul) return false;
    *value = static_cast<DWORD>(parsed);
    return true;
}

// "1024x768x16": three decimal numbers joined by 'x'.
bool ParseMode(const std::string& text, ModeChoice* mode) {
    // Pointers in the order the text gives the fields, so that one loop can fill all three. A
    // failure part way leaves the earlier fields written, so the caller must drop the mode when
    // this returns false.
    DWORD* fields[] = {&mode->width, &mode->height, &mode->bpp};
    size_t from = 0;
    for (size_t i = 0; i < 3; ++i) {
        // The first two fields end at the next 'x', the last one at the end of the text. For
        // "1024x768x16" the pairs from and to are 0 and 4, 5 and 8, 9 and 11. A fourth part is not
        // cut off but lands in the last field: "1024x768x16x2" gives "16x2", which the digit check
        // refuses.
        const size_t to = i < 2 ? text.find('x', from) : text.size();
        // The first test catches a missing 'x', the second an empty field, as in "x768x16" or
        // "1024x768x".
        if (to == std::string::npos || to == from) return false;
        const std::string digits = text.substr(from, to - from);
        // Five digits reach 99999 at most, so the conversion below cannot overflow.
        if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
        *fields[i] = static_cast<DWORD>(std::strtoul(digits.c_str(), nullptr, 10));
        if (*fields[i] == 0) return false;
        from = to + 1;
    }
    return true;
}

// The built-in monitor has no spelling here: BuiltIn is the default of BoardOptions and stays only
// when no crt value is given. The word "none" is taken as the choice, so a file of exactly that
// name needs a path in front of it.
bool ParseCrtMonitor(const std::string& value, BoardOptions* options) {
    if (value.empty()) return false;
    options->crt.kind = value == "none" ? MonitorChoice::None : MonitorChoice::File;
    options->crt.edidFile = value == "none" ? "" : value;
    return true;
}

bool ParseLcdPanel(const std::string& value, BoardOptions* options) {
    // At most two digits, so the conversion cannot overflow; "07" is row 7, while "007" is refused
    // for its length.
    if (value.empty() || value.size() > 2 || value.find_first_not_of("0123456789") != std::string::npos) return false;
    const DWORD row = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10));
    // AttachLcdPanel indexes the driver's panel table with this number without a check of its own,
    // so the bound has to be kept here.
    if (row >= BOARD_PANEL_ROWS) return false;
    options->lcdRow = row;
    return true;
}

// Shared by the dvi, hdmi and dp rows, which differ only in the field of BoardOptions they fill.
// Their fields start as None, so "none" merely states the default, but it still counts as that
// kind being given.
bool ParseDigitalMonitor(const std::string& value, MonitorChoice* choice) {
    if (value.empty()) return false;
    choice->kind = value == "none" ? MonitorChoice::None : MonitorChoice::File;
    choice->edidFile = value == "none" ? "" : value;
    return true;
}

// The standard codes the driver's TV settings take.
bool ParseTvStandard(const std::string& value, BoardOptions* options) {
    DWORD standard = 0;
    if (!ParseNumber(value, &standard)) return false;
    // Each code is a single bit and must match exactly: 3, which would be 1 and 2 together, is
    // refused, and so is 128, which lies in the gap between 64 and 0x1000 (4096).
    for (DWORD known : {1u, 2u, 4u, 8u, 16u, 32u, 64u, 0x1000u, 0x2000u, 0x4000u, 0x8000u, 0x10000u}) {
        if (standard != known) continue;
        options->tvStandard = standard;
        return true;
    }
    return false;
}

// The table needs functions of one signature taking the whole BoardOptions; this one and the next
// two only pick the field for the shared parser.
bool ParseDviMonitor(const std::string& value, BoardOptions* options) {
    return ParseDigitalMonitor(value, &options->dvi);
}

bool ParseHdmiMonitor(const std::string& value, BoardOptions* options) {
    return ParseDigitalMonitor(value, &options->hdmi);
}

bool ParseDpMonitor(const std::string& value, BoardOptions* options) {
    return ParseDigitalMonitor(value, &options->dp);
}

// All forms a --monitor value may take, for the error message.
std::string MonitorForms() {
    // Built from the table, so a new row shows up in the error message without a change here. The
    // closing "or none" stands for the plain form that ParseMonitor accepts.
    std::string forms;
    for (size_t i = 0; i < MonitorKindCount; ++i) forms += std::string(i ? ", " : "") + MonitorKinds[i].form;
    return forms + " or none";
}

// KIND=VALUE through the kind's row; a kind given before is refused.
bool ParseMonitor(const std::string& text, BoardOptions* options, std::set<std::string>* given,
                  std::string* error) {
    // Plain "none" is rewritten before the split, so it also counts as the crt kind: "--monitor
    // none" followed by "--monitor crt=a.bin" is refused as given twice.
    const std::string choice = text == "none" ? "crt=none" : text;
    // Only the first '=' splits, so a file name may hold more of them: "dvi=a=b.bin" gives the
    // file "a=b.bin". Without any '=' the loop below does not run and the general message is the
    // answer.
    const size_t equals = choice.find('=');
    const std::string kind = choice.substr(0, equals);
    for (size_t i = 0; equals != std::string::npos && i < MonitorKindCount; ++i) {
        const MonitorKind& row = MonitorKinds[i];
        if (kind != row.name) continue;
        // insert reports false when the kind is already in the set. The kind is noted before its
        // value is checked, which does no harm because a bad value ends the whole parse.
        if (!given->insert(kind).second) {
            *error = "--monitor " + kind + " is given twice; one monitor per output";
            return false;
        }
        if (row.parse(choice.substr(equals + 1), options)) return true;
        // The kind was found but its value refused; no other row can match, so it shares the
        // message for an unknown kind.
        break;
    }
    *error = "--monitor takes " + MonitorForms();
    return false;
}

// Has to agree with the chain of branches in ParseBoardOptions. A name added here without a branch
// there would fall through to the last one and be read as --monitors.
bool TakesValue(const std::string& arg) {
    for (const char* name : {"--chip", "--memory", "--monitors", "--monitor", "--mode", "--reg", "--out", "--play",
                             "--record", "--codec", "--utility"})
        if (arg == name) return true;
    return false;
}

}  // namespace

// The row order is the order of the forms in the error message. The extern declarations in the
// header give these const objects external linkage, which a const at namespace scope would
// otherwise not have.
const MonitorKind MonitorKinds[] = {
    {"crt", "crt=FILE.bin|none", ParseCrtMonitor},
    {"lcd", "lcd=ROW (a panel-table row, 0 to 21)", ParseLcdPanel},
    {"dvi", "dvi=FILE.bin|none", ParseDviMonitor},
    {"tv", "tv=STANDARD (1, 2, 4, 8, 16, 32, 64, 4096, 8192, 16384, 32768 or 65536)", ParseTvStandard},
    {"hdmi", "hdmi=FILE.bin|none", ParseHdmiMonitor},
    {"dp", "dp=FILE.bin|none", ParseDpMonitor},
};
// Counted here because the header declares the array without a size, so other files cannot work it
// out.
const size_t MonitorKindCount = std::size(MonitorKinds);

// Stops at the first bad argument and returns nothing, so half-filled options never reach the
// caller; that is why the branches may parse straight into options before checking the range. When
// an option is repeated, --reg adds to its list, --play, --record and a monitor kind are refused,
// and the others keep the last value.
std::optional<BoardOptions> ParseBoardOptions(const std::vector<std::string>& args, std::string* error) {
    BoardOptions options;
    std::set<std::string> monitorsGiven;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after --help, so a bad argument later in the list still gives an
            // error instead of the options.
            options.help = true;
            continue;
        }
        if (arg == "--window-demo") {
            options.windowDemo = true;
            continue;
        }
        if (!TakesValue(arg)) {
            *error = "unknown option " + arg;
            return std::nullopt;
        }
        // Checked before the index moves on, since the value is read from the next element.
        if (i + 1 == args.size()) {
            *error = arg + " needs a value";
            return std::nullopt;
        }
        // The next argument is taken as it stands, even if it looks like an option: "--out --help"
        // names a folder "--help". Moving i here keeps the loop from reading the value again as an
        // option.
        const std::string& value = args[++i];
        if (arg == "--chip") {
            options.chip = value;
        } else if (arg == "--reg") {
            // Cleared for "none" too, which is how "--reg none" leaves no registry at all. It adds
            // nothing to the list and removes nothing from it, so fragments given before or after
            // it are still loaded.
            options.defaultRegistry = false;
            if (value != "none") options.regFiles.push_back(value);
        } else if (arg == "--out") {
            options.outDir = value;
        } else if (arg == "--play" || arg == "--record") {
            // One test covers a second --play, a second --record and a mix of the two, since a
            // non-empty name in either field means audio was already asked for.
            if (!options.playFile.empty() || !options.recordFile.empty()) {
                *error = "--play and --record are given once, and not together";
                return std::nullopt;
            }
            (arg == "--play" ? options.playFile : options.recordFile) = value;
        } else if (arg == "--codec") {
            if (!ParseNumber(value, &options.codec) || options.codec > 13) {
                *error = "--codec takes a codec model from 0 to 13";
                return std::nullopt;
            }
        } else if (arg == "--utility") {
            options.utilityScript = value;
        } else if (arg == "--monitor") {
            // ParseMonitor has already put the reason in *error. The set of kinds lives outside
            // the loop so that it can see repeats across separate --monitor options.
            if (!ParseMonitor(value, &options, &monitorsGiven, error)) return std::nullopt;
        } else if (arg == "--mode") {
            ModeChoice mode;
            if (!ParseMode(value, &mode)) {
                *error = "--mode takes WIDTHxHEIGHTxBPP, e.g. 1024x768x16";
                return std::nullopt;
            }
            options.mode = mode;
            // The default registry sets a mode of its own, so it is left out when one is asked
            // for. Fragments from --reg are kept alongside the mode.
            options.defaultRegistry = false;
        } else if (arg == "--memory") {
            // The number is parsed first, so the range tests see the new value and not the default
            // of 32.
            if (!ParseNumber(value, &options.videoMemoryMb) || options.videoMemoryMb == 0 ||
                options.videoMemoryMb > 512) {
                *error = "--memory takes a size in MB from 1 to 512";
                return std::nullopt;
            }
        } else if (!ParseNumber(value, &options.monitors) || options.monitors < 1 || options.monitors > 2) {
            *error = "--monitors takes 1 or 2";
            return std::nullopt;
        }
    }
    return options;
}
