// The adjustments dialog on the simulated board, through the real driver: a
// TV behind one of the encoder kinds that have adjustments (or an LCD whose
// desktop is shrunk onto a larger panel), the utility's escape clients set
// up as its start-up sets them (the board's analog monitor stays plugged in), and the dialog run over an owner window of
// the utility's own class while a script acts in it.
#pragma once

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver/core/hw_globals.h"
#include "sim/i2c/i2c_buses.h"
#include "sim/i2c/tv_encoders.h"
#include "sim/outputs/embedded_tv_encoder.h"
#include "sim/outputs/lcd_panel.h"
#include "sim/outputs/tv_set.h"
#include "utility/escape/escape_client.h"
#include "utility/pages/tv_adjust_dialog.h"
#include "utility/resources.h"
#include "utility/tests/utility_fixture.h"

namespace utility_test {

constexpr DWORD kTv1 = 0x4, kTv2 = 0x400, kLcd1 = 0x2;

// The display a dialog adjusts.
struct TvRow {
    const char* name;
    WORD chip;
    BYTE encoderId;  // 0: the chip's embedded encoder
    DWORD standard;  // TV-type bit as the driver stores it
    DWORD dev;
};
inline void PrintTo(const TvRow& row, std::ostream* os) { *os << row.name; }

inline const TvRow kKind2 = {"Kind2", CHIP_RK70, sim::i2c::TvEncoder::kIdKind2, 1, kTv1};
inline const TvRow kKind3 = {"Kind3", CHIP_RK70, sim::i2c::TvEncoder::kIdKind3And4, 1, kTv1};
inline const TvRow kKind4 = {"Kind4", CHIP_RK70, sim::i2c::TvEncoder::kIdKind3And4, 1, kTv2};
inline const TvRow kTe10 = {"Te10", CHIP_RK70, sim::i2c::TvEncoder::kIdTe10, 1, kTv1};
inline const TvRow kEmbeddedSd = {"EmbeddedSd", CHIP_RK30, 0, 1, kTv1};
inline const TvRow kEmbeddedHd = {"EmbeddedHd", CHIP_RK30, 0, 0x4000, kTv1};

// The embedded encoder's scaler steps this many lines per size level.
constexpr DWORD kSdInterval = 8, kHdInterval = 4;

// One request as the tap saw it: its words in, its result.
struct SentRequest {
    std::vector<DWORD> words;
    int result;
};

class TvAdjustBoard : public UtilityBoard {
protected:
    // The board with the TV of the row, showing a 640 x 480 desktop on it;
    // after a reset, from the registry image the last boot saved.
    void BootTv(const TvRow& row, bool afterReset = false) {
        row_ = row;
        const bool embedded = row.encoderId == 0;
        BoardSetup setup;
        setup.chipId = row.chip;
        setup.registry = {
            {kDriverKey, embedded ? u"EmbTVStandard" : u"TVStandard", row.standard},
            {kDriverKey, embedded ? u"EmbTVSignalType" : u"TVSignalType", 1},
            {kDriverKey, u"EmbTVContractionIntervalSize", kSdInterval},
            {kDriverKey, u"EmbTVHDContractionIntervalSize", kHdInterval},
            {kDriverKey, u"DisplayDevice", row.dev},
        };
        setup.sinks = [this, row, embedded](sim::Board& board) {
            if (embedded) {
                auto* encoder = board.Find<sim::outputs::EmbeddedTvEncoder>();
                ASSERT_NE(encoder, nullptr) << "the chip has no embedded encoder";
                encoder->SetTvPresent(true);
                embedded_ = encoder;
                tv_ = &board.Attach<sim::outputs::TvSet>(board, *encoder, row.standard);
            } else {
                auto& encoder = board.Find<sim::i2c::I2CBuses>()->Port(0x2C)->Attach<sim::i2c::TvEncoder>(row.encoderId);
                encoder.SetTvPresent(true);
                external_ = &encoder;
                tv_ = &board.Attach<sim::outputs::TvSet>(board, encoder, row.standard);
            }
        };
        if (afterReset) BootAfterReset(setup); else Boot(setup);
        StartClients();
    }

    // An 800 x 600 desktop shrunk onto a 1024 x 768 panel.
    void BootLcd() {
        row_ = TvRow{"Lcd", CHIP_RK60, 0, 0, kLcd1};
        BoardSetup setup;
        setup.chipId = CHIP_RK60;
        setup.width = 800, setup.height = 600;
        setup.registry = {
            {kDriverKey, u"IsMobile", 1},
            {kDriverKey, u"LCD1PanelSizeIndex", 2},
            {kDriverKey, u"DisplayDevice", kLcd1},
            {kDriverKey, u"UseShrink", 1},
        };
        setup.sinks = [this](sim::Board& board) {
            panel_ = &board.Attach<sim::outputs::LcdPanel>(
                board, 1024, 768, sim::outputs::PanelWiring{sim::outputs::PanelPath::IntegratedPort, false, 0x31, 0x2, 0});
        };
        Boot(setup);
        StartClients();
    }

    // What the utility's start-up does before any page: the protocol, the
    // device bits and the request numbers; the program's resources.
    void StartClients() {
        AppInstance = TestInstance();
        RegisterUtilityResources(TestInstance());
        const UtilityEscapeClient probe;
        ProtocolVersion = probe.GetProtocolVersion();
        SetDeviceBits(ProtocolVersion);
        TvAdjustClient.LoadRequestNumbers();
        DeviceConfigClient.LoadRequestNumbers();
        gdi::SetEscapeRecording(true);
    }

    // Runs the dialog for the row's device over an owner window while the
    // steps act, one per idle turn; the dialog's result.
    INT_PTR RunDialog(std::vector<std::function<void()>> steps) {
        MakeOwner();
        dialog_.emplace(row_.dev);
        wt::SetIdleSteps(std::move(steps));
        return dialog_->RunTvAdjustDialog(owner_);
    }

    // The window "Advanced..." sits on, with an object of its own as every
    // window of the utility has.
    HWND MakeOwner() {
        RegisterObjectClass(u"TVWnd");
        ownerObject_.BindNextWindow();
        owner_ = CreateWindowExW(0, u"TVWnd", u"TV owner", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr,
                                 AppInstance, nullptr);
        return owner_;
    }

    TvAdjustDialog& Dialog() { return *dialog_; }
    HWND DialogWindow() { return dialog_->Window(); }
    HWND Control(int id) { return wt::FindChild(DialogWindow(), id); }
    HWND Control(const char16_t* text) { return wt::FindByText(text); }
    // The user's click on an enabled control; a refused click fails the test.
    void Press(int id) { EXPECT_TRUE(wt::Click(Control(id))) << "control " << id << " refused the click"; }
    void Drag(int id, int position) {
        EXPECT_TRUE(wt::DragTrackbar(Control(id), position)) << "trackbar " << id << " refused the drag";
    }

    // The UtilityEscape requests sent since the last call.
    std::vector<SentRequest> TakeRequests() {
        std::vector<SentRequest> out;
        const auto log = gdi::EscapeLog();
        for (size_t i = seen_; i < log.size(); ++i) {
            const gdi::EscapeCall& call = log[i];
            if (static_cast<DWORD>(call.code) != UtilityEscape) continue;
            std::vector<DWORD> words(call.input.size() / 4);
            if (!words.empty()) std::memcpy(words.data(), call.input.data(), words.size() * 4);
            out.push_back({words, call.result});
        }
        seen_ = log.size();
        return out;
    }
    // Just the request numbers.
    std::vector<DWORD> TakeNumbers() {
        std::vector<DWORD> out;
        for (const SentRequest& r : TakeRequests()) out.push_back(r.words.empty() ? 0 : r.words[0]);
        return out;
    }

    // One answer of the tap: the next request of that number gets `result`
    // and `words` without reaching the driver.
    static void Answer(DWORD request, int result, std::vector<DWORD> words = {}) {
        std::vector<BYTE> bytes(words.size() * 4);
        if (!words.empty()) std::memcpy(bytes.data(), words.data(), bytes.size());
        gdi::ArmEscapeAnswer(static_cast<int>(UtilityEscape), request, result, bytes);
    }

    // An encoder register (external) or logical field (embedded).
    DWORD Held(DWORD reg) const {
        return external_ ? external_->Get(static_cast<BYTE>(reg)) : embedded_->Field(reg);
    }

    static constexpr const char16_t* kDriverKey = u"Drivers\\Display\\Tamber";

    TvRow row_{};
    WindowObject ownerObject_;
    HWND owner_ = nullptr;
    std::optional<TvAdjustDialog> dialog_;
    sim::i2c::TvEncoder* external_ = nullptr;
    sim::outputs::EmbeddedTvEncoder* embedded_ = nullptr;
    sim::outputs::TvSet* tv_ = nullptr;
    sim::outputs::LcdPanel* panel_ = nullptr;
    size_t seen_ = 0;
};

}  // namespace utility_test
