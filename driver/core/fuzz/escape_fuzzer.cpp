// libFuzzer target: ExtEscape on the display's device context with random
// escape codes, buffer sizes, missing buffers and buffer contents, against the
// driver loaded by name on a simulated board with a monitor. Each buffer is a
// heap block of exactly the size the escape names, so the sanitizers report
// any access past it; a failed DEBUGCHK in the driver aborts too.
//
// Left out by design: the requests whose purpose is to write raw registers,
// I2C devices or the reset port (register-access writes, I2C and
// capture-decoder writes, the restart request). They reach any register the
// caller names and would only fuzz the simulated board.
//
// Input layout: byte 0 picks the code (the handled codes, some unhandled
// ones, or a raw code from bytes 5-8); bytes 1-2 and 3-4 the input and output
// sizes (at most 2047 bytes each); byte 9 bit 0 drops the input buffer, bit 1
// the output buffer, bit 2 replaces the request word of the input (the first
// word; the kind word of plane control) with a request the code knows, chosen
// by byte 10; the rest fills the input buffer, then the output buffer.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "driver/core/escape.h"
#include "driver/display/utility_escape.h"
#include "platform/debug.h"
#include "platform/gdi/gdi.h"
#include "platform/registry.h"
#include "sim/board.h"
#include "sim/outputs/crt_monitor.h"

namespace {

constexpr ULONG CODES[] = {
    QUERYESCSUPPORT,      SETPOWERMANAGEMENT,   GETPOWERMANAGEMENT,    IOCTL_POWER_CAPABILITIES,
    IOCTL_POWER_GET,      IOCTL_POWER_SET,      IOCTL_POWER_QUERY,     DxvaEscape,
    OverlayColorEscape,   UtilityEscape,        GammaEscape,           PlaneControlEscape,
    ReadEdidEscape,       ModeTableEscape,      SetDisplayModeEscape,  I2CAccessEscape,
    SkewPatchEscape,      RegisterAccessEscape, CaptureDecoderEscape,  CaptureEscape,
    VideoDecodeEscape,    ModeInfoEscape,       PanelInfoEscape,       OverlayChainEscape,
    SelectVideoPortEscape, CreateD3DMProxyEscape, 0x0, 0x7FF03001,     0x7FF04100,
};
constexpr size_t HEADER_BYTES = 11;

// The requests each code knows, so that inputs reach every one of them.
const std::vector<DWORD>& KnownRequests(ULONG code) {
    static const std::vector<DWORD> none;
    static const std::vector<DWORD> utility = {
        0,  1,  2,  3,  10, 11, 12, 13, 14, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44,
        45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 80, 81, 82, 83, 84, 85, 100, 101, 102};
    static const std::vector<DWORD> gamma = {0, 1, 2};
    static const std::vector<DWORD> registers = {0, 1, 3, 5, 7, 9, 11, 12};
    static const std::vector<DWORD> i2c = {1};
    static const std::vector<DWORD> decoder = {1, 2, 4};
    static const std::vector<DWORD> planes = {1, 2, 3};
    static const std::vector<DWORD> subpictures = {0x5011, 0x5012, 0x5013, 0x5014, 0x5015, 0x5016,
                                                   0x5017, 0x5018, 0x5019, 0x501A, 0x501B};
    static const std::vector<DWORD> codes(std::begin(CODES), std::end(CODES));
    switch (code) {
        case UtilityEscape: return utility;
        case GammaEscape: return gamma;
        case RegisterAccessEscape: return registers;
        case I2CAccessEscape: return i2c;
        case CaptureDecoderEscape: return decoder;
        case PlaneControlEscape: return planes;
        case OverlayChainEscape: return subpictures;
        case QUERYESCSUPPORT: return codes;
        default: return none;
    }
}

// Where a code keeps its request word.
size_t RequestWordOf(ULONG code) {
    return code == PlaneControlEscape ? PLANE_CONTROL_INPUT_WORDS - 1 : 0;
}
constexpr ULONG SIZE_LIMIT = 2048;

HDC Display;

// An EDID base block the monitor answers with.
std::vector<BYTE> MonitorEdid() {
    std::vector<BYTE> edid(128, 0);
    const BYTE header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::memcpy(edid.data(), header, sizeof header);
    edid[18] = 1;
    edid[19] = 3;
    for (int i = 38; i < 54; ++i) edid[i] = 0x01;
    for (int offset : {54, 72, 90, 108}) edid[offset + 3] = 0x10;
    BYTE sum = 0;
    for (int i = 0; i < 127; ++i) sum = static_cast<BYTE>(sum + edid[i]);
    edid[127] = static_cast<BYTE>(0x100 - sum);
    return edid;
}

void CreateKey(const WCHAR* name) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, name, 0, nullptr, 0, 0, nullptr, &key, nullptr) == ERROR_SUCCESS)
        RegCloseKey(key);
}

DWORD WordAt(const std::vector<BYTE>& bytes, size_t index) {
    DWORD word = 0;
    if ((index + 1) * sizeof word <= bytes.size()) std::memcpy(&word, bytes.data() + index * sizeof word, sizeof word);
    return word;
}

// The requests that write raw registers, I2C devices or the reset port.
bool WritesRawHardware(ULONG code, const std::vector<BYTE>& in, bool inPresent) {
    if (!inPresent || in.size() < sizeof(DWORD)) return false;
    const DWORD first = WordAt(in, 0);
    switch (code) {
        case RegisterAccessEscape:
            return first == REGISTER_ACCESS_WRITE_CR || first == REGISTER_ACCESS_WRITE_SR ||
                   first == REGISTER_ACCESS_WRITE_MMIO || first == REGISTER_ACCESS_WRITE_I2C31 ||
                   first == REGISTER_ACCESS_WRITE_I2C2C;
        case I2CAccessEscape: return first == I2C_ACCESS_WRITE;
        case CaptureDecoderEscape: return first == CAPTURE_DECODER_WRITE;
        case UtilityEscape: return first == RestartRequest;
        default: return false;
    }
}

// A request that makes a Direct3D Mobile proxy: the object belongs to its
// caller, who destroys it through the object's own table, which only the
// driver's tests play.
bool MakesAProxy(ULONG code, ULONG inSize, bool inPresent) {
    return code == CreateD3DMProxyEscape && inPresent && inSize >= sizeof(void*);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Every code with each request it knows, at the sizes its records take and
// around them: the inputs that reach each handler.
std::vector<std::vector<BYTE>> KnownRequestInputs() {
    constexpr std::pair<WORD, WORD> SIZES[] = {{0, 0},   {4, 0},   {8, 4},       {12, 8},
                                               {16, 16}, {28, 24}, {1032, 1024}, {2047, 2047}};
    std::vector<std::vector<BYTE>> inputs;
    for (size_t c = 0; c < std::size(CODES); ++c) {
        const size_t requests = std::max<size_t>(KnownRequests(CODES[c]).size(), 1);
        for (size_t r = 0; r < requests; ++r) {
            for (const auto& [inSize, outSize] : SIZES) {
                std::vector<BYTE> input(HEADER_BYTES + inSize + outSize, 0);
                input[0] = static_cast<BYTE>(c);
                input[1] = static_cast<BYTE>(inSize);
                input[2] = static_cast<BYTE>(inSize >> 8);
                input[3] = static_cast<BYTE>(outSize);
                input[4] = static_cast<BYTE>(outSize >> 8);
                input[9] = 4;
                input[10] = static_cast<BYTE>(r);
                inputs.push_back(std::move(input));
            }
        }
    }
    return inputs;
}

// The test gives the fuzzer a seed folder and a dictionary to fill before it
// reads them: the known requests as inputs, and every escape code and request
// word as a dictionary entry, so mutation starts from requests that reach the
// handlers instead of finding each code and size by chance.
void WriteSeeds(const char* folder, const std::vector<std::vector<BYTE>>& inputs) {
    std::filesystem::create_directories(folder);
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::ofstream file(std::string(folder) + "/known-" + std::to_string(i), std::ios::binary);
        file.write(reinterpret_cast<const char*>(inputs[i].data()), static_cast<std::streamsize>(inputs[i].size()));
    }
}

void WriteDictionary(const char* path) {
    std::ofstream file(path);
    auto entry = [&](DWORD word) {
        char text[32];
        std::snprintf(text, sizeof text, "\"\\x%02X\\x%02X\\x%02X\\x%02X\"\n", word & 0xFF, (word >> 8) & 0xFF,
                      (word >> 16) & 0xFF, word >> 24);
        file << text;
    };
    for (ULONG code : CODES) {
        entry(code);
        for (DWORD request : KnownRequests(code)) entry(request);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::SetDebugBreakHandler([](const std::string& reason) {
        std::fprintf(stderr, "debugger break: %s\n", reason.c_str());
        std::abort();
    });
    static sim::Board board(sim::BoardConfig{.chipId = 0x3371});
    board.Install();
    board.Attach<sim::outputs::CrtMonitor>(board, 0x31, MonitorEdid());
    CreateKey(u"Drivers\\Display\\Tamber");
    CreateKey(u"Drivers\\Display\\Tamber\\Gamma");
    if (!gdi::StartDisplay(u"Orvasta.dll", 1, 0)) {
        std::fprintf(stderr, "the display driver did not start\n");
        std::abort();
    }
    Display = CreateDC(u"DISPLAY", nullptr, nullptr, nullptr);
    if (!Display) std::abort();
    const std::vector<std::vector<BYTE>> known = KnownRequestInputs();
    if (const char* folder = std::getenv("ORVASTA_FUZZ_SEED_DIR")) WriteSeeds(folder, known);
    if (const char* path = std::getenv("ORVASTA_FUZZ_DICT")) WriteDictionary(path);
    // Each handler runs under the sanitizers however the run's inputs fall.
    for (const std::vector<BYTE>& input : known) LLVMFuzzerTestOneInput(input.data(), input.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < HEADER_BYTES) return 0;
    ULONG code = CODES[data[0] % std::size(CODES)];
    if (data[0] >= 0xF0) std::memcpy(&code, data + 5, sizeof code);
    const ULONG inSize = (data[1] | data[2] << 8) % SIZE_LIMIT;
    const ULONG outSize = (data[3] | data[4] << 8) % SIZE_LIMIT;
    const bool inPresent = !(data[9] & 1);
    const bool outPresent = !(data[9] & 2);

    const BYTE* contents = data + HEADER_BYTES;
    const size_t contentBytes = size - HEADER_BYTES;
    std::vector<BYTE> in(inSize, 0);
    std::copy_n(contents, std::min<size_t>(inSize, contentBytes), in.begin());
    std::vector<BYTE> out(outSize, 0xA5);
    if (contentBytes > inSize)
        std::copy_n(contents + inSize, std::min<size_t>(outSize, contentBytes - inSize), out.begin());
    const std::vector<DWORD>& known = KnownRequests(code);
    const size_t requestWord = RequestWordOf(code);
    if ((data[9] & 4) && !known.empty() && (requestWord + 1) * sizeof(DWORD) <= inSize) {
        const DWORD request = known[data[10] % known.size()];
        std::memcpy(in.data() + requestWord * sizeof(DWORD), &request, sizeof request);
    }
    if (WritesRawHardware(code, in, inPresent) || MakesAProxy(code, inSize, inPresent)) return 0;

    // Blocks of exactly the named sizes, so a read or write past them is reported.
    BYTE* input = inPresent ? new BYTE[inSize] : nullptr;
    BYTE* output = outPresent ? new BYTE[outSize] : nullptr;
    if (input) std::copy(in.begin(), in.end(), input);
    if (output) std::copy(out.begin(), out.end(), output);
    ExtEscape(Display, static_cast<int>(code), static_cast<int>(inSize), reinterpret_cast<LPCSTR>(input),
              static_cast<int>(outSize), reinterpret_cast<LPSTR>(output));
    delete[] input;
    delete[] output;
    return 0;
}
