#include "sim/outputs/tv_set.h"

#include "driver/core/regs/tv_regs.h"
#include "sim/display/display_decode.h"
#include "sim/outputs/output_routing.h"

namespace sim::outputs {

TvSet::TvSet(Board& board, i2c::TvEncoder& encoder, DWORD standard)
    : board_(board), external_(&encoder), standard_(standard) {}

TvSet::TvSet(Board& board, EmbeddedTvEncoder& encoder, DWORD standard)
    : board_(board), embedded_(&encoder), standard_(standard) {}

std::optional<unsigned> TvSet::RoutedPipe() const {
    const BYTE cr6c = board_.CR(vga::IndexOf(tv::CR6C));
    if (!board_.Chip().tvNibbleRouting) {
        if ((cr6c & tv::CR6C_TV_ON) != tv::CR6C_TV_ON) return std::nullopt;
        return (cr6c & tv::CR6C_TV_FROM_IGA2) ? IGA2 : IGA1;
    }
    auto names = [this](BYTE nibble) {
        return embedded_ ? nibble == tv::NIBBLE_EMBEDDED
                         : nibble == tv::NIBBLE_EXTERNAL || nibble == tv::NIBBLE_EXTERNAL_DIGITAL;
    };
    if (names(cr6c >> 4)) return IGA1;
    if (names(cr6c & 0x0F)) return IGA2;
    return std::nullopt;
}

std::optional<ReceivedPicture> TvSet::Received() const {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    const bool driven = embedded_ ? embedded_->Driving() : external_->DacPowered();
    const auto* routing = board_.Find<OutputRouting>();
    const auto* decode = board_.Find<display::DisplayDecode>();
    const std::optional<unsigned> pipe = RoutedPipe();
    if (!driven || !pipe || !routing || !decode || !routing->PipeRunning(*pipe)) return std::nullopt;
    // No clock: the encoder clocks the pipe, and its clock is not modelled.
    // The pipe's PLL is not it; a TV mode set leaves the PLL as the output
    // the pipe fed before set it.
    return ReceivedPicture{*pipe, decode->Timing(*pipe), 0.0, decode->StartAddress(*pipe),
                           decode->LineOffsetBytes(*pipe)};
}

}  // namespace sim::outputs
