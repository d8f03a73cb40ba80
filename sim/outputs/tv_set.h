// A television behind one of the chip's TV encoders: an external encoder on a
// bit-banged bus or the embedded encoder. It shows the picture of the pipe
// the TV routing feeds its encoder while the encoder's DACs drive it. The
// TV's timing and clock are the encoder's own; what the pipe sends it is the
// pipe's timing, as the board decodes it. The encoder also clocks the pipe,
// and that clock is not modelled: a TV's picture carries a pixel clock of 0.
//
// TV routing (CR6C): on chips that route by nibble (ChipRow::tvNibbleRouting)
// the high nibble names the TV IGA1 feeds and the low nibble the one IGA2
// feeds, 5 for the embedded encoder and 9 or 0xB for an external one; on the
// others bits 0 and 5 put the TV on and bit 7 takes IGA2.
#pragma once

#include <optional>

#include "platform/types.h"
#include "sim/board.h"
#include "sim/i2c/tv_encoders.h"
#include "sim/outputs/crt_monitor.h"
#include "sim/outputs/embedded_tv_encoder.h"

namespace sim::outputs {

class TvSet : public Model {
public:
    TvSet(Board& board, i2c::TvEncoder& encoder, DWORD standard);
    TvSet(Board& board, EmbeddedTvEncoder& encoder, DWORD standard);

    DWORD Standard() const { return standard_; }
    bool Embedded() const { return embedded_ != nullptr; }
    // The pipe the TV routing feeds this TV's encoder, if any.
    std::optional<unsigned> RoutedPipe() const;
    // Null while the encoder does not drive the TV or no running pipe feeds it.
    std::optional<ReceivedPicture> Received() const;

private:
    Board& board_;
    i2c::TvEncoder* external_ = nullptr;
    EmbeddedTvEncoder* embedded_ = nullptr;
    DWORD standard_;
};

}  // namespace sim::outputs
