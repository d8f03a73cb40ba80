/*
 * Hooks the board's CRTC, sequencer and MMIO registers so that accesses act on the display pipes,
 * then answers queries about those pipes. The constructor installs the hooks: start addresses
 * written through the CRTC or MMIO both end in the board's display status latch, and a load strobe
 * in SR40 copies three sequencer bytes into pll_. Timing, line offset and fetch are decoded afresh
 * from the registers at each query, while the start address and pixel clock come from latched
 * state.
 */
#include "sim/display/display_decode.h"

#include <mutex>
#include <utility>

#include "driver/core/regs/crtc_regs.h"
#include "driver/core/regs/mmio_regs.h"
#include "driver/core/regs/pll_regs.h"
#include "sim/display/pll_decode.h"

namespace sim::display {

namespace {

constexpr BYTE LAST_PROTECTED = 0x07;

// The first register listed supplies the high byte: contents 0x12, 0x34, 0x56 give 0x123456.
DWORD LatchWord(const IndexedRegisterFile& sr, const uint16_t (&regs)[3]) {
    return static_cast<DWORD>(sr.Get(vga::IndexOf(regs[0]))) << 16 |
           static_cast<DWORD>(sr.Get(vga::IndexOf(regs[1]))) << 8 | sr.Get(vga::IndexOf(regs[2]));
}

// Puts a byte offset into a pipe's CRTC start fields, as their decode reads it
// back, keeping the bits above each top field.
void SetCrtcStart(IndexedRegisterFile& cr, unsigned pipe, DWORD byteOffset) {
    using namespace crtc;
    const uint16_t* regs = pipe ? IGA2_START_REGS : IGA1_START_REGS;
    const BYTE topMask = pipe ? IGA2_START_TOP_MASK : IGA1_START_TOP_MASK;
    const DWORD units = byteOffset >> (pipe ? IGA2_START_UNIT_SHIFT : IGA1_START_UNIT_SHIFT);
    // With units 0x01234567 the first three registers get 0x67, 0x45 and 0x23, and 0x01 is left
    // for the top register, cut to topMask.
    for (unsigned i = 0; i < 3; ++i) cr.Set(vga::IndexOf(regs[i]), static_cast<BYTE>(units >> (8 * i)));
    const BYTE top = vga::IndexOf(regs[3]);
    cr.Set(top, static_cast<BYTE>((cr.Get(top) & ~topMask) | ((units >> 24) & topMask)));
}

}  // namespace

// The handlers installed here keep this object and references to the board's register files, so it
// must stay alive and in place for as long as the board can call them.
DisplayDecode::DisplayDecode(Board& board)
    : board_(board), features_(board.Chip().display) {
    IndexedRegisterFile& cr = board.Vga().Crtc();
    IndexedRegisterFile& sr = board.Vga().Sequencer();

    if (features_.mmioTimingBlock) {
        using namespace mmio_timing;
        for (const auto& [name, offset] : {std::pair{"timing H total/active", H_TOTAL.offset},
                                           {"timing H blank", H_BLANK_START.offset},
                                           {"timing H sync", H_SYNC_START.offset},
                                           {"timing V total/active", V_TOTAL.offset},
                                           {"timing V blank", V_BLANK_START.offset},
                                           {"timing V sync", V_SYNC_START.offset},
                                           {"timing interlace half line", INTERLACE_HALF_LINE.offset}}) {
            Register row;
            row.name = name;
            row.offset = offset;
            board.Mmio().AddRegister(std::move(row));
        }
    }

    // The value returned is what the register keeps. With protection on, CR07 holding 0x1F and a
    // write of 0x00 keep 0x0F: only bit 4 follows the write. That counts as dropped because 0x0F
    // differs from 0x00; a protected write that changes nothing is not counted.
    cr.OnWrite(0x00, LAST_PROTECTED, [this, &cr](BYTE index, BYTE old, BYTE written) -> BYTE {
        if (!(cr.Get(vga::IndexOf(crtc::CR11)) & crtc::CR11_PROTECT)) return written;
        const BYTE keepWritable = index == vga::IndexOf(crtc::CR07) ? crtc::CR07_LINE_COMPARE_BIT8 : 0;
        const BYTE stored = static_cast<BYTE>((old & ~keepWritable) | (written & keepWritable));
        if (stored != written) ++dropped_;
        return stored;
    });

    // CR61 is a display status read: the rasters move, and bit 5 is IGA2's
    // flip pending.
    cr.OnRead(vga::IndexOf(crtc::CR61), [this](BYTE, BYTE stored) -> BYTE {
        // The pending bit is sampled before the step, so the read that moves IGA2 into vertical
        // blank still reports the flip as pending and the next one sees it clear.
        BYTE value = static_cast<BYTE>(stored & ~crtc::CR61_BUSY);
        if (board_.Display().FlipPending(1)) value |= crtc::CR61_BUSY;
        board_.Display().Step();
        if (secondaryBusyReads_ == 0) return value;
        --secondaryBusyReads_;
        return value | crtc::CR61_BUSY;
    });

    // One start-address latch per pipe, reached through the CRTC start fields
    // and through the MMIO start register of the video register block.
    for (unsigned pipe = 0; pipe < 2; ++pipe) {
        for (uint16_t reg : pipe ? crtc::IGA2_START_REGS : crtc::IGA1_START_REGS) {
            cr.OnWrite(vga::IndexOf(reg), [this, &cr, pipe](BYTE index, BYTE, BYTE written) -> BYTE {
                // The decode reads the register file, so the new byte has to be stored before it
                // runs. Each byte written latches a whole address made of it and the current other
                // fields, so a start spread over several registers passes through mixed addresses
                // until the last write.
                cr.Set(index, written);
                board_.Display().WriteStart(pipe, DecodeStartAddress(cr, pipe));
                return written;
            });
        }
    }
    const DWORD block = board.Chip().videoRegisterBlock;
    Register iga1Start;
    iga1Start.name = "IGA1 start address";
    iga1Start.offset = block + mmio::IGA1_START_ADDRESS;
    // The register counts in units of 2 bytes while the latch holds bytes: a latched 0x1000 reads
    // as 0x800. The write handler masks first and then shifts back.
    iga1Start.read = [this](DWORD) { return board_.Display().LatchedStart(0) >> 1; };
    iga1Start.write = [this, &cr](DWORD, DWORD now) {
        const DWORD bytes = (now & mmio::IGA1_START_ADDRESS_MASK) << 1;
        // The CRTC fields are kept equal to the latch, because a later write to one CRTC start
        // byte decodes the address from all of them.
        SetCrtcStart(cr, 0, bytes);
        board_.Display().WriteStart(0, bytes);
    };
    board.Mmio().AddRegister(std::move(iga1Start));
    Register iga2Start;
    iga2Start.name = "IGA2 start address";
    iga2Start.offset = block + mmio::IGA2_START_ADDRESS;
    iga2Start.read = [this](DWORD) { return board_.Display().LatchedStart(1) & mmio::IGA2_START_ADDRESS_MASK; };
    iga2Start.write = [this, &cr](DWORD, DWORD now) {
        const DWORD bytes = now & mmio::IGA2_START_ADDRESS_MASK;
        SetCrtcStart(cr, 1, bytes);
        board_.Display().WriteStart(1, bytes);
    };
    board.Mmio().AddRegister(std::move(iga2Start));

    sr.OnWrite(vga::IndexOf(pll::SR40), [this, &cr, &sr](BYTE, BYTE old, BYTE written) -> BYTE {
        struct Load {
            BYTE bit;
            const uint16_t (&regs)[3];
            bool running;
        };
        // Whether each pipe runs is read at the strobe, so enabling or disabling it afterwards
        // does not change the recorded pipeStopped.
        const Load loads[2] = {
            {pll::SR40_LOAD_IGA1, pll::IGA1_WORD_REGS,
             static_cast<bool>(cr.Get(vga::IndexOf(crtc::CR17)) & crtc::CR17_IGA1_ENABLE)},
            {pll::SR40_LOAD_IGA2, pll::IGA2_WORD_REGS,
             static_cast<bool>(cr.Get(vga::IndexOf(crtc::CR6A)) & crtc::CR6A_IGA2_ENABLE)},
        };
        for (unsigned pipe = 0; pipe < 2; ++pipe) {
            // A bit left at 1 does not load again; it must be written 0 and then 1. Both bits
            // rising in one write load both pipes.
            if (!(written & loads[pipe].bit) || (old & loads[pipe].bit)) continue;  // rising edge only
            // The word is copied, so later writes to the word registers leave the pipe's clock
            // alone until the next strobe.
            pll_[pipe].word = LatchWord(sr, loads[pipe].regs);
            pll_[pipe].pipeStopped = !loads[pipe].running;
            ++pll_[pipe].strobes;
        }
        return written;
    });
}

PipeTiming DisplayDecode::CrtcTiming(unsigned pipe) const {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    VgaPorts& vga = board_.Vga();
    return DecodeCrtcTiming(vga.Crtc(), vga.Sequencer(), vga.Misc(), pipe, features_);
}

bool DisplayDecode::Iga1UsesMmioBlock() const {
    return features_.mmioTimingBlock && (board_.CR(vga::IndexOf(crtc::CRFD)) & crtc::CRFD_MMIO_TIMING);
}

std::optional<PipeTiming> DisplayDecode::MmioTiming() const {
    if (!features_.mmioTimingBlock) return std::nullopt;
    return DecodeMmioTiming(board_.Mmio(), board_.Misc());
}

PipeTiming DisplayDecode::Timing(unsigned pipe) const {
    // Dereferencing is valid because Iga1UsesMmioBlock() is true only when the chip has the block,
    // the one condition under which MmioTiming() returns a value. Only bit 0 of pipe is looked at
    // here.
    if ((pipe & 1) == 0 && Iga1UsesMmioBlock()) return *MmioTiming();
    return CrtcTiming(pipe);
}

DWORD DisplayDecode::LineOffsetBytes(unsigned pipe) const {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    return DecodeLineOffsetBytes(board_.Vga().Crtc(), board_.Vga().Sequencer(), pipe, features_);
}

DWORD DisplayDecode::FetchBytes(unsigned pipe) const {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    return DecodeFetchBytes(board_.Vga().Crtc(), board_.Vga().Sequencer(), pipe);
}

DWORD DisplayDecode::StartAddress(unsigned pipe) const {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    // Despite being const, this changes the board: NextFrameStart takes a waiting start address
    // and clears the flip-pending bit that status reads show.
    return board_.Display().NextFrameStart(pipe);
}

PllLatch DisplayDecode::Pll(unsigned pipe) const {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    return pll_[pipe & 1];
}

double DisplayDecode::PixelClockHz(unsigned pipe) const {
    const PllLatch latch = Pll(pipe);
    return latch.strobes ? PllClockHz(latch.word, features_.pllFieldOffset) : 0;
}

void InstallDisplayDecode(Board& board) {
    board.Attach<DisplayDecode>(board);
}

}  // namespace sim::display
