// A board for the TV tests: TV encoders on its I2C ports, televisions behind
// them or behind the chip's embedded encoder, the driver's registry settings,
// and the whole driver started with its mode set as the class library does it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "driver/core/tamber.h"
#include "driver/display/mode_table.h"
#include "driver/display/tests/output_board.h"
#include "driver/display/tv.h"
#include "platform/registry.h"
#include "sim/board.h"
#include "sim/i2c/i2c_buses.h"
#include "sim/i2c/tv_encoders.h"
#include "sim/outputs/embedded_tv_encoder.h"
#include "sim/outputs/tv_set.h"
#include "sim/scanout/scanout.h"

namespace tv_test {

using output_test::kDriverKey;

// The 16-bpp row of a resolution code.
inline DWORD Row16(ResolutionCode code) {
    for (DWORD i = 0; i < MODE_TIMING_ROWS; ++i)
        if (ModeTimingTable[i].code == code && ModeTimingTable[i].bpp == 16 && ModeTimingTable[i].refresh == 60) return i;
    ADD_FAILURE() << "no 16-bpp row of code " << code;
    return 0;
}

inline void SetDword(const char16_t* name, DWORD value) {
    platform::SetRegistryDword(kDriverKey, name, value);
}

class TvRig {
public:
    explicit TvRig(WORD chip, std::map<std::string, DWORD> options = {})
        : board_(std::make_unique<sim::Board>(sim::BoardConfig{.chipId = chip, .options = std::move(options)})) {
        board_->Install();
        MonitorCount = 1;
        // A 480-line composite TV unless a test says otherwise.
        for (const char16_t* name : {u"TVStandard", u"TVSignalType", u"EmbTVStandard", u"EmbTVSignalType"})
            SetDword(name, 1);
    }

    sim::i2c::TvEncoder& AddEncoder(BYTE port, BYTE id, bool tvPresent = true) {
        auto& encoder = board_->Find<sim::i2c::I2CBuses>()->Port(port)->Attach<sim::i2c::TvEncoder>(id);
        encoder.SetTvPresent(tvPresent);
        return encoder;
    }
    sim::outputs::TvSet& AttachTv(sim::i2c::TvEncoder& encoder, DWORD standard = 1) {
        return board_->Attach<sim::outputs::TvSet>(*board_, encoder, standard);
    }
    sim::outputs::EmbeddedTvEncoder& Embedded() {
        auto* encoder = board_->Find<sim::outputs::EmbeddedTvEncoder>();
        EXPECT_NE(encoder, nullptr) << "the chip has no embedded encoder";
        return *encoder;
    }
    sim::outputs::TvSet& AttachEmbeddedTv(DWORD standard = 1) {
        Embedded().SetTvPresent(true);
        return board_->Attach<sim::outputs::TvSet>(*board_, Embedded(), standard);
    }
    sim::outputs::CrtMonitor& AttachCrt(std::vector<BYTE> edid) {
        return board_->Attach<sim::outputs::CrtMonitor>(*board_, BYTE{0x26}, std::move(edid));
    }

    // Device object 0, with the mode of the row set, switched to `device`.
    Tamber* Start(DWORD modeRow, DWORD device = TV_BIT) {
        SetDword(u"DisplayModeNum", modeRow);
        SetDword(u"DisplayDevice", device);
        Tamber* started = static_cast<Tamber*>(GetDeviceByIndex(0));
        if (!started) return nullptr;
        return started->SetMode(0, nullptr) == S_OK ? started : nullptr;
    }

    sim::Board& Board() { return *board_; }
    bool Listed(const char* output) {
        for (const auto& lit : board_->Find<sim::scanout::Scanout>()->LitOutputs())
            if (std::string(lit.output) == output) return true;
        return false;
    }

private:
    std::unique_ptr<sim::Board> board_;
};

}  // namespace tv_test
