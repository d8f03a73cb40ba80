// A board for the output adjustments as the control utility makes them: the
// driver loaded by name and started as the graphics subsystem starts it, its
// outputs' sinks on the simulated board, and UtilityEscape requests sent with
// ExtEscape on a "DISPLAY" device context. The driver's own state is out of
// reach (it lives in the loaded module); what counts is what the encoders,
// the pipes and the registry hold.
#pragma once

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/core/escape.h"
#include "driver/display/tests/output_board.h"
#include "driver/display/tests/tv_board.h"
#include "driver/display/utility_escape.h"
#include "platform/gdi/gdi.h"
#include "platform/registry.h"
#include "sim/board.h"
#include "sim/i2c/i2c_buses.h"
#include "sim/i2c/tv_encoders.h"
#include "sim/outputs/embedded_tv_encoder.h"
#include "sim/outputs/tv_set.h"

namespace adjust_test {

using output_test::kDriverKey;
using tv_test::Row16;
using tv_test::SetDword;

constexpr DWORD kReset = 0xFFFFFFFF;
constexpr DWORD TV1 = 0x4, TV2 = 0x400;

inline std::string Ascii(const char16_t* name) {
    std::string out;
    for (; *name; ++name) out += static_cast<char>(*name);
    return out;
}

inline std::optional<DWORD> Saved(const char16_t* name) {
    return platform::GetRegistryDword(kDriverKey, name);
}

class AdjustRig {
public:
    explicit AdjustRig(WORD chip, std::map<std::string, DWORD> options = {})
        : board_(std::make_unique<sim::Board>(sim::BoardConfig{.chipId = chip, .options = std::move(options)})) {
        board_->Install();
        // A 480-line composite TV unless a test says otherwise.
        for (const char16_t* name : {u"TVStandard", u"TVSignalType", u"EmbTVStandard", u"EmbTVSignalType"})
            SetDword(name, 1);
    }
    // The driver stays loaded, as the graphics subsystem keeps it.
    ~AdjustRig() {
        if (dc_) DeleteDC(dc_);
    }
    AdjustRig(const AdjustRig&) = delete;
    AdjustRig& operator=(const AdjustRig&) = delete;

    sim::i2c::TvEncoder& AddEncoder(BYTE port, BYTE id) {
        auto& encoder = board_->Find<sim::i2c::I2CBuses>()->Port(port)->Attach<sim::i2c::TvEncoder>(id);
        encoder.SetTvPresent(true);
        return encoder;
    }
    sim::outputs::TvSet& AttachTv(sim::i2c::TvEncoder& encoder, DWORD standard = 1) {
        return board_->Attach<sim::outputs::TvSet>(*board_, encoder, standard);
    }
    sim::outputs::EmbeddedTvEncoder& Embedded() { return *board_->Find<sim::outputs::EmbeddedTvEncoder>(); }
    sim::outputs::TvSet& AttachEmbeddedTv(DWORD standard = 1) {
        Embedded().SetTvPresent(true);
        return board_->Attach<sim::outputs::TvSet>(*board_, Embedded(), standard);
    }

    // Loads the driver and sets the mode of the row with `device` switched on.
    bool Start(DWORD modeRow, DWORD device) {
        SetDword(u"DisplayModeNum", modeRow);
        SetDword(u"DisplayDevice", device);
        // What a start-up creates lives as long as the module by design and
        // is not given back when a test unloads it.
#if defined(__SANITIZE_ADDRESS__)
        __lsan::ScopedDisabler keep;
#endif
        started_ = gdi::StartDisplay(u"Orvasta.dll", 1, 0);
        if (started_) dc_ = CreateDC(u"DISPLAY", nullptr, nullptr, nullptr);
        return started_ && dc_;
    }
    // Unloads the driver; the board and the registry stay. What the module
    // made while it ran goes with it.
    void Stop() {
        if (dc_) DeleteDC(dc_);
        dc_ = nullptr;
        if (started_) gdi::StopDisplay();
        started_ = false;
    }

    // One request as the utility sends it: {number, device, values...}; the
    // answer's words into `answer` (as many as it holds).
    int Utility(const std::vector<DWORD>& in, std::vector<DWORD>* answer = nullptr) {
        std::vector<DWORD> input = in;
        input.resize(std::max<size_t>(input.size(), 4));
        return ExtEscape(dc_, static_cast<int>(UtilityEscape), static_cast<int>(input.size() * sizeof(DWORD)),
                         reinterpret_cast<LPCSTR>(input.data()),
                         answer ? static_cast<int>(answer->size() * sizeof(DWORD)) : 0,
                         answer ? reinterpret_cast<LPSTR>(answer->data()) : nullptr);
    }
    // The answer of a get request: `words` words, prefilled so that a word
    // the driver leaves shows.
    std::vector<DWORD> Ask(DWORD request, DWORD dev, size_t words = 1) {
        std::vector<DWORD> answer(words, 0xEEEEEEEE);
        EXPECT_EQ(Utility({request, dev}, &answer), 1) << "request " << request;
        return answer;
    }

    sim::Board& Board() { return *board_; }

private:
    std::unique_ptr<sim::Board> board_;
    bool started_ = false;
    HDC dc_ = nullptr;
};

}  // namespace adjust_test
