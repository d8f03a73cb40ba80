// Every request the utility sends, through ExtEscape on the display driver of
// a simulated RK50 board with one analog monitor: the request number, input
// words and declared output size the escape tap recorded, and what the
// operation made of the answer. Rows of the old numbering are answered by the
// tap with bytes of the test, since this driver answers a request number it
// does not know with 1 and writes nothing.
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "utility/escape/escape_client.h"
#include "utility/tests/utility_fixture.h"

namespace utility_test {
namespace {

constexpr DWORD kPreset = 0xC0FFEE00;  // what the out parameters hold before a call
// Minus one as a DWORD: under the new numbering the resets send it through the set request in
// place of a value.
constexpr DWORD kAll = 0xFFFFFFFF;
constexpr DWORD OLD = 1, NEW = 2;
// Device bits as each numbering lays them out.
constexpr DWORD CRT = 0x1, LCD = 0x2, TV = 0x4, HDMI_NEW = 0x10, HDMI_OLD = 0x400;

// Lays the words end to end in memory order, as an answer buffer would hold them. On a
// little-endian machine {0x002E0035, 0x0031} becomes the bytes 35 00 2E 00 31 00 00 00, the UTF-16
// text "5.1" with its terminator. An empty list gives an empty answer.
std::vector<BYTE> Bytes(std::initializer_list<DWORD> words) {
    std::vector<BYTE> out(words.size() * 4);
    size_t at = 0;
    for (DWORD w : words) std::memcpy(out.data() + 4 * at++, &w, 4);
    return out;
}

// The inverse of Bytes, for reading recorded input. A tail shorter than a word is cut off by the
// division: 10 bytes give two words. The check for empty keeps a possibly null data pointer away
// from memcpy.
std::vector<DWORD> Words(const std::vector<BYTE>& bytes) {
    std::vector<DWORD> out(bytes.size() / 4);
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

// The out parameters an operation may fill.
struct Outs {
    // The preset makes an untouched parameter visible: NewTvAdjustCapsOfACrtFailSilently expects
    // kPreset back in a after the failed call.
    DWORD a = kPreset, b = kPreset, c = kPreset;
};

// One operation, the numbering it speaks, the request it must send and what it must make of the
// answer. Rows are filled by position, so the order of the fields matters, and a row that gives
// its own code has to give calls too.
struct ClientCase {
    const char* name;
    DWORD protocol;
    // Runs the operation, puts what it read into the Outs and returns the operation's own result.
    // It is called inside the test body, after Speak, so DeviceBits is looked up under the row's
    // numbering.
    std::function<bool(Outs&)> run;
    std::vector<DWORD> input;       // the last call's input words
    int outputSize;                 // the last call's declared output size
    // nullopt and Bytes({}) differ: with nullopt the driver itself must answer, with Bytes({}) the
    // tap answers with result 1 and no data, which is enough for the old set and reset requests.
    std::optional<std::vector<BYTE>> tap;  // the tap's answer (result 1); none: the driver answers
    bool returned;
    // As many leading members of Outs are compared as there are entries here. An empty list
    // compares none, so a row for a set checks the request and the result alone.
    std::vector<DWORD> outs;        // a, b, c afterwards, as many as the operation has
    unsigned calls = 1;  // 2: a first call to request 23 answered with the same bytes
    DWORD code = UtilityEscape;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name on a failure
// instead of the raw bytes of the struct.
void PrintTo(const ClientCase& c, std::ostream* os) { *os << c.name; }

// The rows are built before any test has run its SetUp, when these clients do not exist yet. The
// lambdas therefore go through the pointers when called; Clients::SetUp aims them at the current
// fixture's members.
GammaEscapeClient* gGamma = nullptr;
OverlayEscapeClient* gOverlay = nullptr;

const UtilityEscapeClient& Info() { return InfoClient; }

// One row per level for both numberings' get, set and reset.
struct LevelNumbers {
    const char* name;
    TvLevel level;
    DWORD newRange, newGet, newSet, oldGet, oldSet, oldReset;
    DWORD oldCountAt;  // the count old request 98 gives at this level's place
};
// The last column must agree with the answer Bytes({11, 0, 5, 1}) in LevelCases, word by word in
// this order. A level that read brightness's place by mistake would get 10 instead of its own
// range.
const LevelNumbers Levels[] = {
    {"Brightness", TvLevel::Brightness, 39, 40, 41, 78, 79, 80, 11},
    {"Contrast", TvLevel::Contrast, 42, 43, 44, 69, 70, 71, 0},
    {"Color", TvLevel::Color, 45, 46, 47, 72, 73, 74, 5},
    {"Tint", TvLevel::Tint, 48, 49, 50, 75, 76, 77, 1},
};

// Makes eight rows for each of the four levels: range, get, set and reset under both numberings.
// The same lambdas serve both, since the request that goes out depends on what Speak has loaded.
std::vector<ClientCase> LevelCases() {
    std::vector<ClientCase> out;
    for (const LevelNumbers& l : Levels) {
        // The lambdas are stored in the rows and run long after this loop has ended, so they hold
        // the level by value.
        const TvLevel level = l.level;
        auto range = [level](Outs& o) { return TvAdjustClient.GetTvLevelRange(level, TV, &o.a); };
        auto get = [level](Outs& o) { return TvAdjustClient.GetTvLevel(level, TV, &o.a); };
        auto set = [level](Outs&) { return TvAdjustClient.SetTvLevel(level, TV, 3); };
        auto reset = [level](Outs&) { return TvAdjustClient.ResetTvLevel(level, TV); };
        // The old answer holds a count and the range is one less: 11 becomes 10 and 5 becomes 4. A
        // count of 0 stays 0; subtracting one would wrap to 0xFFFFFFFF.
        const DWORD range_of_count = l.oldCountAt ? l.oldCountAt - 1 : 0;
        const std::string n = l.name;
        // The names live as long as the rows.
        static std::deque<std::string> names;
        // A row keeps a bare pointer into its name. Growing a deque at the end leaves its elements
        // where they are, so earlier pointers stay good; a vector could move its strings and leave
        // the pointers dangling.
        auto name = [&](const char* what) { return names.emplace_back(what + n).c_str(); };
        out.push_back({name("NewRangeOf"), NEW, range, {l.newRange, TV}, 4, std::nullopt, true, {0}});
        out.push_back({name("OldRangeIsItsCountLessOneOf"), OLD, range, {98, TV}, 16, Bytes({11, 0, 5, 1}), true,
                       {range_of_count}});
        out.push_back({name("NewGetOf"), NEW, get, {l.newGet, TV}, 4, std::nullopt, true, {0}});
        out.push_back({name("OldGetOf"), OLD, get, {l.oldGet, TV}, 4, Bytes({9}), true, {9}});
        out.push_back({name("NewSetOf"), NEW, set, {l.newSet, TV, 3}, 0, std::nullopt, true, {}});
        out.push_back({name("OldSetOf"), OLD, set, {l.oldSet, TV, 3}, 0, Bytes({}), true, {}});
        out.push_back({name("NewResetSendsMinusOneOf"), NEW, reset, {l.newSet, TV, kAll}, 0, std::nullopt, true, {}});
        out.push_back({name("OldResetIsItsOwnRequestOf"), OLD, reset, {l.oldReset, TV}, 4, Bytes({}), true, {}});
    }
    return out;
}

// Pairs the numberings operation by operation, then adds the level rows. Without a tap the
// expected values are the simulated driver's own, such as CRT for the connected devices. The
// declared size may exceed what the tap supplies: the old chip id asks for 32 bytes, gets 8 and
// keeps the low word 0x3344 of 0xABCD3344.
std::vector<ClientCase> Cases() {
    std::vector<ClientCase> c = {
        // Chip and driver.
        {"NewChipIdIsTheFirstWord", NEW, [](Outs& o) { return Info().GetChipId(&o.a); }, {1}, 8, std::nullopt, true,
         {0x3371}},
        {"OldChipIdIsTheLowWordOf32Bytes", OLD, [](Outs& o) { return Info().GetChipId(&o.a); }, {106, 16}, 32,
         Bytes({0xABCD3344, 0x1122}), true, {0x3344}},
        {"NewVideoMemoryInMegabytes", NEW, [](Outs& o) { return Info().GetVideoMemorySize(&o.a); }, {2}, 4,
         std::nullopt, true, {32}},
        {"OldVideoMemory", OLD, [](Outs& o) { return Info().GetVideoMemorySize(&o.a); }, {36}, 4, Bytes({64}), true,
         {64}},
        {"NewDriverVersionFillsTheCallersBuffer", NEW,
         [](Outs& o) {
             // The buffer of 40 UTF-16 units is 80 bytes, which is the output size the row
             // expects. Its first three characters go into the Outs, so '5', '.' and '1' can be
             // compared as numbers.
             WCHAR text[40];
             const bool ok = Info().GetDriverVersion(text, sizeof text);
             o.a = text[0], o.b = text[1], o.c = text[2];
             return ok;
         },
         {3}, 80, Bytes({0x002E0035, 0x0031}), true, {u'5', u'.', u'1'}},
        {"OldDriverVersionFillsTheCallersBuffer", OLD,
         [](Outs& o) {
             WCHAR text[40];
             const bool ok = Info().GetDriverVersion(text, sizeof text);
             o.a = text[0], o.b = text[1], o.c = text[2];
             return ok;
         },
         {104}, 80, Bytes({0x002E0034, 0x0030}), true, {u'4', u'.', u'0'}},
        // Devices.
        {"NewPresentDevices", NEW, [](Outs& o) { return DeviceConfigClient.GetPresentDevices(&o.a); }, {10}, 4,
         std::nullopt, true, {CRT}},
        {"OldPresentDevicesReadEightBytes", OLD, [](Outs& o) { return DeviceConfigClient.GetPresentDevices(&o.a); },
         {60}, 8, Bytes({0x201, 7}), true, {0x201}},
        {"NewConnectedDevices", NEW, [](Outs& o) { return DeviceConfigClient.GetConnectedDevices(&o.a); }, {11}, 4,
         std::nullopt, true, {CRT}},
        {"OldConnectedDevices", OLD, [](Outs& o) { return DeviceConfigClient.GetConnectedDevices(&o.a); }, {7}, 4,
         Bytes({0x9}), true, {0x9}},
        {"NewDetectSupportedDevices", NEW, [](Outs& o) { return DeviceConfigClient.DetectSupportedDevices(&o.a); },
         {12}, 4, std::nullopt, true, {CRT}},
        {"OldDetectSupportedDevices", OLD, [](Outs& o) { return DeviceConfigClient.DetectSupportedDevices(&o.a); },
         {59}, 4, Bytes({0x3}), true, {0x3}},
        {"NewActiveDevices", NEW, [](Outs& o) { return DeviceConfigClient.GetActiveDevices(&o.a); }, {13}, 4,
         std::nullopt, true, {CRT}},
        {"OldActiveDevicesReadEightBytes", OLD, [](Outs& o) { return DeviceConfigClient.GetActiveDevices(&o.a); },
         {1}, 8, Bytes({0x2, 5}), true, {0x2}},
        {"NewSetActiveDevices", NEW, [](Outs&) { return DeviceConfigClient.SetActiveDevices(CRT); }, {14, CRT}, 0,
         std::nullopt, true, {}},
        {"OldSetActiveDevicesIsTwelveBytes", OLD, [](Outs&) { return DeviceConfigClient.SetActiveDevices(CRT | LCD); },
         {2, CRT | LCD, 0}, 0, Bytes({}), true, {}},
        {"NewRestart", NEW, [](Outs&) { return DeviceConfigClient.RestartSystem(); }, {15}, 0, std::nullopt, true, {}},
        {"OldRestart", OLD, [](Outs&) { return DeviceConfigClient.RestartSystem(); }, {11}, 0, Bytes({}), true, {}},
        // TV adjustments and rotation. A CRT has no TV adjustments: the driver's -1 fails silently.
        {"NewTvAdjustCapsOfACrtFailSilently", NEW, [](Outs& o) { return TvAdjustClient.GetTvAdjustCaps(CRT, &o.a); },
         {30, CRT}, 4, std::nullopt, false, {kPreset}},
        {"OldTvAdjustCaps", OLD, [](Outs& o) { return TvAdjustClient.GetTvAdjustCaps(TV, &o.a); }, {100, TV}, 4,
         Bytes({0x55}), true, {0x55}},
        {"NewRotation", NEW, [](Outs& o) { return TvAdjustClient.GetRotation(&o.a, &o.b); }, {31, 0}, 8, std::nullopt,
         true, {0, 1}},
        {"OldRotation", OLD, [](Outs& o) { return TvAdjustClient.GetRotation(&o.a, &o.b); }, {122, 0}, 8,
         Bytes({3, 0}), true, {3, 0}},
        {"NewSetRotation", NEW, [](Outs&) { return TvAdjustClient.SetRotation(1); }, {32, 0, 1}, 0, std::nullopt, true,
         {}},
        {"OldSetRotation", OLD, [](Outs&) { return TvAdjustClient.SetRotation(2); }, {123, 0, 2}, 0, Bytes({}), true,
         {}},
        {"NewPositionRange", NEW, [](Outs& o) { return TvAdjustClient.GetTvPositionRange(TV, &o.a, &o.b); },
         {33, TV}, 8, Bytes({10, 20}), true, {10, 20}},
        {"OldPositionRangeIsTheRangesOfRequest23", OLD,
         [](Outs& o) { return TvAdjustClient.GetTvPositionRange(TV, &o.a, &o.b); }, {23, TV}, 16,
         Bytes({30, 5, 40, 6}), true, {30, 40}},
        {"NewPosition", NEW, [](Outs& o) { return TvAdjustClient.GetTvPosition(TV, &o.a, &o.b); }, {34, TV}, 8,
         Bytes({7, 8}), true, {7, 8}},
        {"OldPositionIsThePositionsOfRequest23", OLD,
         [](Outs& o) { return TvAdjustClient.GetTvPosition(TV, &o.a, &o.b); }, {23, TV}, 16, Bytes({30, 5, 40, 6}),
         true, {5, 6}},
        {"NewSetPosition", NEW, [](Outs&) { return TvAdjustClient.SetTvPosition(TV, 3, 4); }, {35, TV, 3, 4}, 0,
         std::nullopt, true, {}},
        {"OldSetPositionSendsTheKeptRanges", OLD,
         [](Outs& o) {
             // The old set request carries the ranges as well as the positions, and the client
             // sends the ones it kept from an earlier range query. This first call reads 30 and 40
             // from the first and third words of request 23's answer; the second then sends 24,
             // TV, 30, 3, 40, 4. The row's calls is 2 because both requests are logged.
             TvAdjustClient.GetTvPositionRange(TV, &o.a, &o.b);
             return TvAdjustClient.SetTvPosition(TV, 3, 4);
         },
         {24, TV, 30, 3, 40, 4}, 0, Bytes({30, 5, 40, 6}), true, {}, 2},
        {"NewSizeRange", NEW, [](Outs& o) { return TvAdjustClient.GetTvSizeRange(TV, &o.a, &o.b); }, {36, TV}, 8,
         Bytes({12, 13}), true, {12, 13}},
        {"OldSizeRange", OLD, [](Outs& o) { return TvAdjustClient.GetTvSizeRange(TV, &o.a, &o.b); }, {94, TV}, 8,
         Bytes({12, 13}), true, {12, 13}},
        {"NewSizeIsHorizontalThenVertical", NEW, [](Outs& o) { return TvAdjustClient.GetTvSize(TV, &o.a, &o.b); },
         {37, TV}, 8, Bytes({5, 6}), true, {5, 6}},
        {"OldSizeIsVerticalUnreadHorizontal", OLD, [](Outs& o) { return TvAdjustClient.GetTvSize(TV, &o.a, &o.b); },
         {91, TV}, 12, Bytes({6, 99, 5}), true, {5, 6}},
        {"NewSetSize", NEW, [](Outs&) { return TvAdjustClient.SetTvSize(TV, 5, 6); }, {38, TV, 5, 6}, 0, std::nullopt,
         true, {}},
        {"OldSetSizeIsVerticalZeroHorizontal", OLD, [](Outs&) { return TvAdjustClient.SetTvSize(TV, 5, 6); },
         {92, TV, 6, 0, 5}, 0, Bytes({}), true, {}},
        {"NewResetSize", NEW, [](Outs&) { return TvAdjustClient.ResetTvSize(TV); }, {38, TV, kAll, kAll}, 0,
         std::nullopt, true, {}},
        {"OldResetSize", OLD, [](Outs&) { return TvAdjustClient.ResetTvSize(TV); }, {93, TV}, 12, Bytes({}), true, {}},
        {"NewFlickerFilterRange", NEW, [](Outs& o) { return TvAdjustClient.GetFlickerFilterRange(TV, &o.a); },
         {51, TV}, 4, std::nullopt, true, {0}},
        {"OldFlickerFilterRangeIsTheFirstCountLessOne", OLD,
         [](Outs& o) { return TvAdjustClient.GetFlickerFilterRange(TV, &o.a); }, {99, TV}, 12, Bytes({9, 2, 4}),
         true, {8}},
        {"NewAdaptiveFlickerFilterRange", NEW,
         [](Outs& o) { return TvAdjustClient.GetAdaptiveFlickerFilterRange(TV, &o.a); }, {54, TV}, 4, std::nullopt,
         true, {0}},
        {"OldAdaptiveFlickerFilterRangeIsTheThirdCountLessOne", OLD,
         [](Outs& o) { return TvAdjustClient.GetAdaptiveFlickerFilterRange(TV, &o.a); }, {99, TV}, 12,
         Bytes({9, 2, 4}), true, {3}},
        {"NewFlickerFilter", NEW, [](Outs& o) { return TvAdjustClient.GetFlickerFilter(TV, &o.a, &o.b); }, {52, TV},
         8, std::nullopt, true, {0, 0}},
        {"OldFlickerFilter", OLD, [](Outs& o) { return TvAdjustClient.GetFlickerFilter(TV, &o.a, &o.b); }, {17, TV},
         8, Bytes({1, 7}), true, {1, 7}},
        {"NewSetFlickerFilter", NEW, [](Outs&) { return TvAdjustClient.SetFlickerFilter(TV, 1, 2); }, {53, TV, 1, 2},
         0, std::nullopt, true, {}},
        {"OldSetFlickerFilter", OLD, [](Outs&) { return TvAdjustClient.SetFlickerFilter(TV, 1, 2); }, {18, TV, 1, 2},
         0, Bytes({}), true, {}},
        {"NewResetFlickerFilter", NEW, [](Outs&) { return TvAdjustClient.ResetFlickerFilter(TV); },
         {53, TV, kAll, kAll}, 0, std::nullopt, true, {}},
        {"OldResetFlickerFilter", OLD, [](Outs&) { return TvAdjustClient.ResetFlickerFilter(TV); }, {81, TV}, 8,
         Bytes({}), true, {}},
        {"NewAdaptiveFlickerFilter", NEW,
         [](Outs& o) { return TvAdjustClient.GetAdaptiveFlickerFilter(TV, &o.a, &o.b); }, {55, TV}, 8, std::nullopt,
         true, {0, 0}},
        {"OldAdaptiveFlickerFilter", OLD,
         [](Outs& o) { return TvAdjustClient.GetAdaptiveFlickerFilter(TV, &o.a, &o.b); }, {134, TV}, 8,
         Bytes({1, 3}), true, {1, 3}},
        {"NewSetAdaptiveFlickerFilter", NEW, [](Outs&) { return TvAdjustClient.SetAdaptiveFlickerFilter(TV, 1, 2); },
         {56, TV, 1, 2}, 0, std::nullopt, true, {}},
        {"OldSetAdaptiveFlickerFilter", OLD, [](Outs&) { return TvAdjustClient.SetAdaptiveFlickerFilter(TV, 1, 2); },
         {135, TV, 1, 2}, 0, Bytes({}), true, {}},
        {"NewDotCrawl", NEW, [](Outs& o) { return TvAdjustClient.GetDotCrawl(TV, &o.a); }, {57, TV}, 4, std::nullopt,
         true, {0}},
        {"OldDotCrawlNamesItsAdjustment", OLD, [](Outs& o) { return TvAdjustClient.GetDotCrawl(TV, &o.a); },
         {128, TV, 0x800}, 4, Bytes({1}), true, {1}},
        {"NewSetDotCrawl", NEW, [](Outs&) { return TvAdjustClient.SetDotCrawl(TV, 1); }, {58, TV, 1}, 0, std::nullopt,
         true, {}},
        {"OldSetDotCrawl", OLD, [](Outs&) { return TvAdjustClient.SetDotCrawl(TV, 1); }, {129, TV, 0x800, 1}, 0,
         Bytes({}), true, {}},
        {"NewResetDotCrawl", NEW, [](Outs&) { return TvAdjustClient.ResetDotCrawl(TV); }, {58, TV, kAll}, 0,
         std::nullopt, true, {}},
        {"OldResetDotCrawl", OLD, [](Outs&) { return TvAdjustClient.ResetDotCrawl(TV); }, {130, TV, 0x800}, 0,
         Bytes({}), true, {}},
        // TV standards: the HDMI bit and the 720P bit differ between the numberings.
        {"NewTvTypeCaps", NEW, [](Outs& o) { return TvStandardClient.GetTvTypeCaps(TV, &o.a); }, {80, TV}, 4,
         std::nullopt, true, {0}},
        {"OldTvTypeCaps", OLD, [](Outs& o) { return TvStandardClient.GetTvTypeCaps(TV, &o.a); }, {33, TV}, 4,
         Bytes({0x3}), true, {0x3}},
        {"NewTvTypeOfHdmi", NEW,
         [](Outs& o) { return TvStandardClient.GetTvType(DeviceBits[DEV_HDMI], &o.a); }, {81, HDMI_NEW}, 4,
         std::nullopt, true, {0x1000000}},
        {"OldTvTypeOfHdmi", OLD,
         [](Outs& o) { return TvStandardClient.GetTvType(DeviceBits[DEV_HDMI], &o.a); }, {34, HDMI_OLD}, 4,
         Bytes({0x80000}), true, {0x80000}},
        {"NewSetTvType720p", NEW,
         [](Outs&) { return TvStandardClient.SetTvType(DeviceBits[DEV_HDMI], TvStandardClient.TvTypeBit(TV_720P)); },
         {82, HDMI_NEW, 0x4000}, 0, std::nullopt, true, {}},
        {"OldSetTvType720p", OLD,
         [](Outs&) { return TvStandardClient.SetTvType(DeviceBits[DEV_HDMI], TvStandardClient.TvTypeBit(TV_720P)); },
         {35, HDMI_OLD, 0x80000}, 0, Bytes({}), true, {}},
        {"NewTvOutputCaps", NEW, [](Outs& o) { return TvStandardClient.GetTvOutputCaps(TV, &o.a); }, {83, TV}, 4,
         std::nullopt, true, {0}},
        {"OldTvOutputCaps", OLD, [](Outs& o) { return TvStandardClient.GetTvOutputCaps(TV, &o.a); }, {131, TV}, 4,
         Bytes({15}), true, {15}},
        {"NewTvOutput", NEW, [](Outs& o) { return TvStandardClient.GetTvOutput(TV, &o.a); }, {84, TV}, 4,
         std::nullopt, true, {0}},
        {"OldTvOutput", OLD, [](Outs& o) { return TvStandardClient.GetTvOutput(TV, &o.a); }, {132, TV}, 4,
         Bytes({0x8}), true, {0x8}},
        {"NewSetTvOutput", NEW, [](Outs&) { return TvStandardClient.SetTvOutput(TV, TV_CONNECTOR_SVIDEO); },
         {85, TV, 2}, 0, std::nullopt, true, {}},
        {"OldSetTvOutput", OLD, [](Outs&) { return TvStandardClient.SetTvOutput(TV, TV_CONNECTOR_SVIDEO); },
         {133, TV, 2}, 0, Bytes({}), true, {}},
        // Panels: the driver answers 0 x 0 TFT for a CRT.
        {"NewPanelInfoIsThreeWords", NEW,
         [](Outs& o) {
             // Filled with 0xEEEE first, so the zeros expected for width and height show that the
             // answer was written over it.
             PanelInfo info{0xEEEE, 0xEEEE, 0xEEEE};
             const bool ok = PanelClient.GetPanelInfo(CRT, &info);
             o.a = info.width, o.b = info.height, o.c = info.type;
             return ok;
         },
         {100, CRT}, 6, std::nullopt, true, {0, 0, PANEL_TFT}},
        {"OldPanelInfo", OLD,
         [](Outs& o) {
             // The first DWORD packs the two sizes, 1024 in the low word and 768 in the high one:
             // 0x03000400. The next word, 32, has to come out as PANEL_TFT_NB.
             PanelInfo info{};
             const bool ok = PanelClient.GetPanelInfo(LCD, &info);
             o.a = info.width, o.b = info.height, o.c = info.type;
             return ok;
         },
         {0, LCD}, 6, Bytes({1024 | 768u << 16, 32}), true, {1024, 768, PANEL_TFT_NB}},
        {"NewExpansionOfACrt", NEW, [](Outs& o) { return PanelClient.GetExpansion(CRT, &o.a); }, {101, CRT}, 4,
         std::nullopt, true, {1}},
        {"OldExpansion", OLD, [](Outs& o) { return PanelClient.GetExpansion(LCD, &o.a); }, {3, LCD}, 4, Bytes({3}),
         true, {3}},
        {"NewSetExpansionIsThePanelClientsThirdSlot", NEW, [](Outs&) { return PanelClient.SetExpansion(LCD, 2); },
         {102, LCD, 2}, 0, std::nullopt, true, {}},
        {"OldSetExpansion", OLD, [](Outs&) { return PanelClient.SetExpansion(LCD, 0); }, {4, LCD, 0}, 0, Bytes({}),
         true, {}},
        // Gamma and overlay colour have one numbering and no device field.
        {"GammaIsUsableAbove8Bpp", NEW, [](Outs&) { return gGamma->IsGammaUsable(); }, {0}, 4, std::nullopt, true,
         {}, 1, GammaEscape},
        {"OverlayColorIsNotUsableYet", NEW, [](Outs&) { return gOverlay->IsOverlayColorUsable(); }, {0}, 4,
         std::nullopt, false, {}, 1, OverlayColorEscape},
        {"YuvOverlayActive", NEW, [](Outs& o) { return gOverlay->IsYuvOverlayActive(&o.a); }, {2}, 4, Bytes({1}),
         true, {1}, 1, OverlayColorEscape},
        {"SetOverlayColorInDriverUnits", NEW, [](Outs&) { return gOverlay->SetOverlayColor(750, 10000, 0, 10000); },
         {4, 0, 750, 10000, 0, 10000}, 0, Bytes({}), true, {}, 1, OverlayColorEscape},
        {"OverlayIga", NEW, [](Outs& o) { return gOverlay->GetOverlayIga(&o.a); }, {7}, 4, Bytes({1}), true, {1}, 1,
         OverlayColorEscape},
        {"SetOverlayIga", NEW, [](Outs&) { return gOverlay->SetOverlayIga(1); }, {8, 1}, 0, Bytes({}), true, {}, 1,
         OverlayColorEscape},
    };
    for (ClientCase& level : LevelCases()) c.push_back(std::move(level));
    return c;
}

// Boots a simulated board for each test and makes the two clients that are not globals. What Speak
// changes is global and not put back here, so a test that depends on a numbering calls Speak
// itself.
class Clients : public UtilityBoard, public ::testing::WithParamInterface<ClientCase> {
protected:
    void SetUp() override {
        UtilityBoard::SetUp();
        Boot({.chipId = 0x3371});
        gamma_.emplace();
        overlay_.emplace();
        // The pointers hold for this fixture object alone; the next test's SetUp aims them anew.
        gGamma = &*gamma_;
        gOverlay = &*overlay_;
    }
    // The numbering of a protocol version on every client.
    static void Speak(DWORD version) {
        // Follows WinMain's order: version, device bits, then request numbers. The three must
        // change together, or a row would mix one numbering's requests with the other's device
        // bits, such as 0x10 against 0x400 for HDMI.
        ProtocolVersion = version;
        SetDeviceBits(version);
        for (UtilityEscapeClient* client : {&InfoClient, &DeviceConfigClient, &TvAdjustClient, &TvStandardClient,
                                            &PanelClient})
            client->LoadRequestNumbers();
    }

    // Optional, so that building the fixture does not construct the clients before SetUp has
    // booted the board.
    std::optional<GammaEscapeClient> gamma_;
    std::optional<OverlayEscapeClient> overlay_;
};

TEST_P(Clients, SendTheRequestAndReadTheAnswer) {
    const ClientCase& c = GetParam();
    Speak(c.protocol);
    // The answer is armed for the request number the row expects, with result 1. If the operation
    // sent another number, the comparison of the input below would fail.
    if (c.tap) gdi::ArmEscapeAnswer(static_cast<int>(c.code), c.input[0], 1, *c.tap);
    // The row with two calls expects 24 as its last request, so the range query before it, number
    // 23, needs an answer of its own.
    if (c.tap && c.calls == 2) gdi::ArmEscapeAnswer(static_cast<int>(c.code), 23, 1, *c.tap);
    // Recording starts after Speak and the arming, so the log holds the operation's own calls.
    gdi::SetEscapeRecording(true);
    Outs outs;
    EXPECT_EQ(c.run(outs), c.returned);
    const auto log = gdi::EscapeLog();
    // Asserted rather than expected, because back() on an empty log would be undefined. An extra
    // request is caught here too.
    ASSERT_EQ(log.size(), c.calls);
    const gdi::EscapeCall& call = log.back();
    EXPECT_EQ(call.code, static_cast<int>(c.code));
    EXPECT_EQ(Words(call.input), c.input);
    EXPECT_EQ(call.outputSize, c.outputSize);
    // Fails when an armed answer was not used, or when a row meant for the driver was answered by
    // the tap.
    EXPECT_EQ(call.fromTap, c.tap.has_value());
    const std::vector<DWORD> got = {outs.a, outs.b, outs.c};
    EXPECT_EQ(std::vector<DWORD>(got.begin(), got.begin() + static_cast<long>(c.outs.size())), c.outs);
    EXPECT_TRUE(wt::MessageBoxLog().empty());
}

// GoogleTest makes the row's name part of the test name, so a new row needs a unique name of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(EveryOperation, Clients, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ClientCase>& info) { return std::string(info.param.name); });

// Reuses the board and Speak for tests without a row. They are TEST_F tests on a parameterised
// fixture, so they must not call GetParam.
class ClientFailures : public Clients {};

// The protocol answer's low WORD below 10 is the version; 10 and above, or a
// failed query, give 1. Versions of 1 or less speak the old numbering.
TEST_F(ClientFailures, TheProtocolAnswerSelectsTheNumbering) {
    struct Row {
        std::optional<WORD> answer;  // none: the query fails
        DWORD version;
        DWORD videoMemoryRequest;
    };
    // The edge lies between 9, taken as it is, and 10, which falls back to 1. An answer of 0 stays
    // version 0 yet uses the old request 36, while 2 and 9 use request 2.
    const Row rows[] = {{0, 0, 36}, {1, 1, 36}, {2, 2, 2}, {9, 9, 2}, {10, 1, 36}, {std::nullopt, 1, 36}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.answer ? std::to_string(*r.answer) : "failed");
        // Six bytes: the version in the low WORD, then 0xEEEE as noise in the next. A client that
        // judged the whole DWORD would see 0xEEEE0002 instead of 2 and fall back to version 1.
        if (r.answer) gdi::ArmEscapeAnswer(UtilityEscape, 0, 1, {static_cast<BYTE>(*r.answer), 0, 0xEE, 0xEE, 0, 0});
        else gdi::ArmEscapeAnswer(UtilityEscape, 0, -1, {});
        gdi::SetEscapeRecording(true);
        const DWORD version = UtilityEscapeClient().GetProtocolVersion();
        EXPECT_EQ(version, r.version);
        const auto log = gdi::EscapeLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(Words(log[0].input), (std::vector<DWORD>{0, 0}));
        EXPECT_EQ(log[0].outputSize, 6);
        Speak(version);
        // Switching recording on again starts a new log, as the count of 1 below requires: the
        // version query must not be in it.
        gdi::SetEscapeRecording(true);
        DWORD megabytes = 0;
        // The memory query serves as a probe for the numbering, since it is 36 under the old and 2
        // under the new.
        gdi::ArmEscapeAnswer(UtilityEscape, r.videoMemoryRequest, 1, Bytes({32}));
        EXPECT_TRUE(InfoClient.GetVideoMemorySize(&megabytes));
        ASSERT_EQ(gdi::EscapeLog().size(), 1u);
        EXPECT_EQ(Words(gdi::EscapeLog()[0].input), (std::vector<DWORD>{r.videoMemoryRequest}));
    }
    EXPECT_TRUE(wt::MessageBoxLog().empty());
}

// The real driver speaks the new numbering.
TEST_F(ClientFailures, TheDriverAnswersProtocolTwo) { EXPECT_EQ(UtilityEscapeClient().GetProtocolVersion(), 2u); }

// Result 0 counts as a failed call: the user is told and the answer is ignored. The armed bytes
// hold 64, so an out parameter still at kPreset shows that nothing was taken from them.
TEST_F(ClientFailures, AZeroResultIsToldAndTheOutParameterKeepsItsPreset) {
    Speak(NEW);
    gdi::ArmEscapeAnswer(UtilityEscape, 2, 0, Bytes({64}));
    wt::AnswerMessageBox(IDOK);
    DWORD megabytes = kPreset;
    EXPECT_FALSE(InfoClient.GetVideoMemorySize(&megabytes));
    EXPECT_EQ(megabytes, kPreset);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"msg / Fail to call ExtEscape"}));
}

// Result -1 is a failure too but brings no message box, unlike 0. The armed words 2 and 0 must
// reach neither out parameter. WinMain relies on the false to fall back to orientation 0.
TEST_F(ClientFailures, AMinusOneResultFailsSilentlyAndTheOutParametersKeepTheirPresets) {
    Speak(NEW);
    gdi::ArmEscapeAnswer(UtilityEscape, 31, -1, Bytes({2, 0}));
    DWORD orientation = kPreset, flag = kPreset;
    EXPECT_FALSE(TvAdjustClient.GetRotation(&orientation, &flag));
    EXPECT_EQ(orientation, kPreset);
    EXPECT_EQ(flag, kPreset);
    EXPECT_TRUE(wt::MessageBoxLog().empty());
}

// The null pointer is caught before anything is sent: the call answers false and the log stays
// empty.
TEST_F(ClientFailures, PanelInfoWithoutABufferReachesNoDriver) {
    Speak(NEW);
    gdi::SetEscapeRecording(true);
    EXPECT_FALSE(PanelClient.GetPanelInfo(LCD, nullptr));
    EXPECT_TRUE(gdi::EscapeLog().empty());
}

// Only the low byte of each entry counts: 200, 100 and 50 make 0x00C86432.
TEST_F(ClientFailures, TheGammaRampPacksTheLowBytes) {
    WORD red[256], green[256], blue[256];
    // Entry i gets i in both bytes, so 0x7F becomes 0x7F7F; the high byte must vanish in the
    // packing.
    for (int i = 0; i < 256; ++i) red[i] = green[i] = blue[i] = static_cast<WORD>(0x100 * i + i);
    // The high bytes 01, FF and 01 differ from the low ones C8, 64 and 32, so packing the wrong
    // byte, or letting a high byte spill into a neighbour, would not give 0x00C86432.
    red[0] = 0x01C8, green[0] = 0xFF64, blue[0] = 0x0132;
    gdi::SetEscapeRecording(true);
    gGamma->SetGammaRamp(red, green, blue, 0);
    const auto log = gdi::EscapeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].code, static_cast<int>(GammaEscape));
    const std::vector<DWORD> words = Words(log[0].input);
    // Two leading words, the request number 2 and a 0, then 256 packed entries. Entry i is word 2
    // + i, which puts the last, 255, at 257.
    ASSERT_EQ(words.size(), 258u);
    EXPECT_EQ(words[0], 2u);
    EXPECT_EQ(words[1], 0u);
    EXPECT_EQ(words[2], 0x00C86432u);
    EXPECT_EQ(words[2 + 0x7F], 0x007F7F7Fu);
    EXPECT_EQ(words[257], 0x00FFFFFFu);
}

// Needs no board, as the name comes from the number alone. 0x7123, one above a known chip, gives
// "Unknown", so a neighbouring id is not taken for the known one; 0 gives the same.
TEST(ChipTypeName, NamesEveryChipOfTheTable) {
    const std::pair<DWORD, const char*> rows[] = {
        {0x1122, "Zentrel QZ IGP"},      {0x3118, "Ostrana Pro IGP"},    {0x3343, "Ostrana Pro IGP"},
        {0x3344, "Ostrana Pro IGP"},     {0x3122, "Ostrana IGP"},        {0x3157, "Ostrana Pro II IGP"},
        {0x3225, "Ostrana Pro II IGP"},  {0x3371, "Zentrel QX IGP"},     {0x5122, "Zentrel QK IGP"},
        {0x7122, "Tamber Zentrel HD IGP"}, {0x7123, "Unknown"},          {0, "Unknown"},
    };
    for (const auto& [chip, name] : rows) EXPECT_EQ(platform::Narrow(GetChipTypeName(chip)), name) << chip;
}

}  // namespace
}  // namespace utility_test
