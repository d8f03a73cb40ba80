/*
 * Simulates the register side of an HD Audio controller: its registers, command and response
 * rings, stream DMA and interrupt line, paced by the board's virtual clock. Writes to control bits
 * mostly record a request with a due time; CatchUp applies what has fallen due, and Read and Write
 * run it under the board lock before touching the table. Commands travel from RunCorb through the
 * codec bus to Respond and Deliver, while Advance moves stream data, hands output frames to the
 * codecs and raises completions. Status bits from these paths meet in ComputeIntsts, and
 * UpdateLine turns the result into a line level.
 */
#include "sim/hda/hda_controller.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "audio/regs/controller_regs.h"
#include "platform/ddk.h"
#include "platform/threads.h"

namespace sim::hda {
namespace {

using namespace ::hda;  // the register layouts

// A due time that is never reached; Request stores it for a delay of kNever, and also uses it to
// recognise a change that is stuck.
constexpr uint64_t kForever = std::numeric_limits<uint64_t>::max();

// Capability bits (4 + select) for the offered entry counts; the select the
// ring comes out of reset with is the largest offered.
BYTE SizeRegisterReset(const std::vector<unsigned>& sizes) {
    // With 2, 16 and 256 entries at selects 0, 1 and 2, offering all three gives caps 7 and select
    // 2, so 0x72; offering only 2 and 16 gives 0x31. A size missing from kRingEntries sets no bit.
    BYTE caps = 0, select = 0;
    for (unsigned i = 0; i < kRingSelects; ++i)
        for (unsigned size : sizes)
            if (size == kRingEntries[i]) {
                caps |= static_cast<BYTE>(1u << i);
                // The outer loop walks the selects upwards, so the last match wins whatever the
                // order of the sizes list.
                select = static_cast<BYTE>(i);
            }
    return static_cast<BYTE>(caps << 4 | select);
}

template <typename R>
constexpr DWORD SD(unsigned n) {
    return StreamDescriptors::At<R>(n);
}

}  // namespace

ResponseFault ResponseFault::ForNode(Kind kind, BYTE codec, BYTE nid, DWORD lateUs) {
    // The mask covers just the address and node fields, so any verb sent to that node matches.
    return {kind, CorbCommand::CAD::kMask | CorbCommand::NID::kMask,
            CorbCommand::CAD::Bits(codec) | CorbCommand::NID::Bits(nid), lateUs};
}

ResponseFault ResponseFault::ForVerb(Kind kind, WORD verb12, DWORD lateUs) {
    // The 12-bit verb sits in bits 19 to 8 of a command: 0xF00 becomes 0xF0000. Codec, node and
    // the low parameter byte are left out of the mask and match anything.
    return {kind, 0xFFF00, DWORD{verb12} << 8, lateUs};
}

// The per-descriptor vectors get their size before anything indexes them, and the rows exist
// before the leftRunning block pokes them. The callbacks registered here and in the Build methods
// hold this or references to members, so the object must stay at its address while the table or
// board can call them.
HdaController::HdaController(Board& board, ControllerConfig config)
    : board_(board), config_(std::move(config)), table_([this] { return Now(); }) {
    if (Descriptors() > StreamDescriptors::kMaxDescriptors)
        throw std::invalid_argument("an HD Audio controller has at most 30 stream descriptors");
    streamRun_.resize(Descriptors());
    streamReset_.resize(Descriptors());
    dma_.resize(Descriptors());
    routed_.resize(Descriptors());
    // Descriptors are numbered inputs first, then outputs, then bidirectional ones. The input ones
    // are switched over here; the others keep the direction StreamDma gives them.
    for (unsigned n = 0; n < config_.inputStreams; ++n) {
        dma_[n].output = false;
        // Unless a test gives the descriptor a model of its own, it captures
        // what the codec's input converter on its stream number hears.
        dma_[n].input = [this, n](uint64_t offset, BYTE* data, size_t bytes) { Capture(n, offset, data, bytes); };
    }
    BuildPci(board);
    BuildRegisters();
    // Effective and target are set together with nothing pending, so the bits are on at once, with
    // no delay to wait out. The stored register values are poked to agree with them. Only the run
    // bits are set; StartDma is not called here.
    if (config_.leftRunning) {
        crst_.effective = crst_.target = true;
        table_.Poke(GCTL::kOffset, GCTL::CRST::Bits(1));
        corbRun_.effective = corbRun_.target = true;
        rirbRun_.effective = rirbRun_.target = true;
        table_.Poke(CORBCTL::kOffset, CORBCTL::CORBRUN::Bits(1));
        table_.Poke(RIRBCTL::kOffset, RIRBCTL::RIRBDMAEN::Bits(1));
        for (unsigned n = 0; n < Descriptors(); ++n) {
            streamRun_[n].effective = streamRun_[n].target = true;
            table_.Poke(SD<SDnCTL>(n), SDnCTL::RUN::Bits(1));
        }
    }
    // Without the window the PCI function and its BAR still exist, but no handler is registered
    // behind the address.
    if (config_.decodesWindow)
        board_.DecodeWindow(
            "HD Audio controller", config_.barBase, kWindowSize,
            [this](DWORD offset, unsigned width) { return Read(offset, width); },
            [this](DWORD offset, unsigned width, DWORD value) { Write(offset, width, value); });
    // The streams move only when a test advances the board, and the tick
    // count follows that time (it stays on for the rest of the process).
    platform::SetBoardTimeMode(true);
}

HdaController::~HdaController() = default;

uint64_t HdaController::Now() const { return platform::VirtualMicroseconds(); }

unsigned HdaController::Descriptors() const {
    return config_.inputStreams + config_.outputStreams + config_.bidirectionalStreams;
}

void HdaController::BuildPci(Board& board) {
    PciFunction& function = board.Pci().Add(config_.at, config_.vendor, config_.device, config_.classCode, 0x01);
    function.Poke(kPciCommand, 0x0006);  // memory and bus master enabled by the firmware
    // In PCI configuration space the low byte is the interrupt line and the high byte the pin, 1
    // being INTA#. With IRQ 11 the value is 0x010B.
    function.Poke(0x3C, 0x0100 | config_.irq);
    // The low four bits of a memory BAR hold its type flags, not address bits, so the defaults
    // combine to 0xFEBF0004.
    function.SetBar(0, config_.barBase | (config_.barFlags & 0xF), kWindowSize);
    function.Poke(kPciBar0 + 4, 0);  // the upper half of the 64-bit BAR
}

void HdaController::BuildRegisters() {
    // The counts announced here come from the same configuration fields as Descriptors(), which
    // bounds the register blocks added at the end of this method; the two must stay in step.
    const DWORD gcap = GCAP::OSS::Bits(config_.outputStreams) | GCAP::ISS::Bits(config_.inputStreams) |
                       GCAP::BSS::Bits(config_.bidirectionalStreams) | GCAP::OK64::Bits(1);
    table_.Add(Row<GCAP>(gcap, 0));
    table_.Add(Row<VMIN>(0x00, 0));
    table_.Add(Row<VMAJ>(0x01, 0));
    table_.Add(Row<OUTPAY>(0x003C, 0));
    table_.Add(Row<INPAY>(0x001D, 0));

    RegisterRow& gctl = table_.Add(Row<GCTL>(0, GCTL::CRST::kMask | GCTL::FCNTRL::kMask | GCTL::UNSOL::kMask));
    // The table stores what the driver wrote, while the read shows what the hardware has reached.
    // A driver polling CRST therefore sees the old value until CatchUp applies the change.
    gctl.read = [this](DWORD stored) { return (stored & ~GCTL::CRST::kMask) | GCTL::CRST::Bits(crst_.effective); };
    gctl.write = [this](DWORD, DWORD now) {
        // The two directions have separate delays, so the target picks which one applies.
        const bool target = GCTL::CRST::Get(now);
        Request(crst_, target, target ? config_.leaveResetUs : config_.enterResetUs);
    };
    table_.Add(Row<WAKEEN>(0, WAKEEN::SDIWEN::kMask));
    // In the status rows the third mask names bits that HD Audio clears by writing 1; the second
    // mask is 0 because they cannot be set by a write.
    table_.Add(Row<STATESTS>(0, 0, STATESTS::SDIWAKE::kMask));
    table_.Add(Row<GSTS>(0, 0, GSTS::FSTS::kMask));
    table_.Add(Row<OUTSTRMPAY>(0x0030, 0));
    table_.Add(Row<INSTRMPAY>(0x0018, 0));

    // Eight descriptors give 0xFF. The limit of 30 checked in the constructor keeps the stream
    // bits within 0 to 29, clear of CIE and GIE in bits 30 and 31 of INTCTL.
    const DWORD streamBits = (1u << Descriptors()) - 1;
    table_.Add(Row<INTCTL>(0, INTCTL::GIE::kMask | INTCTL::CIE::kMask | streamBits));
    // The value is worked out on each read, so it drops as soon as the source status bits or their
    // enables are cleared, with no copy to keep up to date.
    table_.Add(Row<INTSTS>(0, 0)).read = [this](DWORD) { return ComputeIntsts(); };
    // The wall clock runs at 24 MHz from the virtual microsecond count.
    table_.Add(Row<WALCLK>(0, 0)).read = [this](DWORD) { return static_cast<DWORD>(Now() * 24); };
    table_.Add(Row<SSYNC>(0, streamBits));

    // Makes a write handler that flags a changed base address while the given ring is running.
    // Writing the same value again is let through without a flag. The run state is captured by
    // reference, so the handler sees its value at the time of the write.
    auto baseGuard = [this](const char* name, const Follow& run) {
        return [this, name, &run](DWORD old, DWORD now) {
            if (run.effective && old != now) Flag(std::string(name) + " written while the ring runs");
        };
    };
    table_.Add(Row<CORBLBASE>(0, 0xFFFFFF80)).write = baseGuard("CORBLBASE", corbRun_);
    table_.Add(Row<CORBUBASE>(0, 0xFFFFFFFF)).write = baseGuard("CORBUBASE", corbRun_);
    table_.Add(Row<CORBWP>(0, CORBWP::WP::kMask)).write = [this](DWORD, DWORD) {
        if (corbRun_.effective) RunCorb();
    };
    RegisterRow& corbRp = table_.Add(Row<CORBRP>(0, CORBRP::RST::kMask));
    // The read pointer lives in corbRp_ because the engine moves it; only the RST bit comes from
    // the stored value, so a driver can read back the 1 it wrote before clearing it.
    corbRp.read = [this](DWORD stored) { return (stored & CORBRP::RST::kMask) | corbRp_; };
    corbRp.write = [this](DWORD, DWORD now) {
        if (CORBRP::RST::Get(now)) corbRp_ = 0;
    };
    RegisterRow& corbCtl = table_.Add(Row<CORBCTL>(0, CORBCTL::CMEIE::kMask | CORBCTL::CORBRUN::kMask));
    corbCtl.read = [this](DWORD stored) {
        return (stored & ~CORBCTL::CORBRUN::kMask) | CORBCTL::CORBRUN::Bits(corbRun_.effective);
    };
    // Each write of CORBCTL or CORBWP lets a running ring fetch what waits.
    corbCtl.write = [this](DWORD, DWORD now) {
        // A ring just switched on is not effective yet, so the check below is false and CatchUp
        // makes the first fetch when the bit takes. A ring being switched off is still effective
        // until its delay ends and fetches once more here.
        Request(corbRun_, CORBCTL::CORBRUN::Get(now), config_.runUs);
        if (corbRun_.effective) RunCorb();
    };
    table_.Add(Row<CORBSTS>(0, 0, CORBSTS::CMEI::kMask));
    table_.Add(Row<CORBSIZE>(SizeRegisterReset(config_.corbSizes), CORBSIZE::SIZE::kMask));

    table_.Add(Row<RIRBLBASE>(0, 0xFFFFFF80)).write = baseGuard("RIRBLBASE", rirbRun_);
    table_.Add(Row<RIRBUBASE>(0, 0xFFFFFFFF)).write = baseGuard("RIRBUBASE", rirbRun_);
    RegisterRow& rirbWp = table_.Add(Row<RIRBWP>(0, RIRBWP::RST::kMask));
    rirbWp.read = [this](DWORD) { return DWORD{rirbWp_}; };  // RST always reads 0
    rirbWp.write = [this](DWORD, DWORD now) {
        if (RIRBWP::RST::Get(now)) rirbWp_ = 0;
    };
    table_.Add(Row<RINTCNT>(0, RINTCNT::COUNT::kMask));
    RegisterRow& rirbCtl =
        table_.Add(Row<RIRBCTL>(0, RIRBCTL::RINTCTL::kMask | RIRBCTL::RIRBDMAEN::kMask | RIRBCTL::RIRBOIC::kMask));
    rirbCtl.read = [this](DWORD stored) {
        return (stored & ~RIRBCTL::RIRBDMAEN::kMask) | RIRBCTL::RIRBDMAEN::Bits(rirbRun_.effective);
    };
    // Starting this ring needs no further step: Deliver looks at the effective bit whenever an
    // answer arrives.
    rirbCtl.write = [this](DWORD, DWORD now) { Request(rirbRun_, RIRBCTL::RIRBDMAEN::Get(now), config_.runUs); };
    table_.Add(Row<RIRBSTS>(0, 0, RIRBSTS::RINTFL::kMask | RIRBSTS::RIRBOIS::kMask));
    table_.Add(Row<RIRBSIZE>(SizeRegisterReset(config_.rirbSizes), RIRBSIZE::SIZE::kMask));

    // The immediate command and DMA position rows have no handlers attached here; they hold values
    // without starting any work.
    table_.Add(Row<ICOI>(0, 0xFFFFFFFF));
    table_.Add(Row<ICII>(0, 0));
    table_.Add(Row<ICIS>(0, 0x0003, 0x0002));
    table_.Add(Row<DPLBASE>(0, 0xFFFFFF81));
    table_.Add(Row<DPUBASE>(0, 0xFFFFFFFF));
    for (unsigned n = 0; n < Descriptors(); ++n) BuildStreamRegisters(n);
}

void HdaController::BuildStreamRegisters(unsigned n) {
    const DWORD base = StreamDescriptors::kBase + StreamDescriptors::kStride * n;
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "SD%u", n);
    // The lambda refers to the local prefix buffer and is used only inside this method. Handlers
    // that outlive the method get their own std::string instead.
    auto name = [&prefix](const char* field) { return std::string(prefix) + field; };
    // With 4 inputs and 4 outputs, descriptors from number 8 on are bidirectional.
    const bool bidirectional = n >= DWORD{config_.inputStreams} + config_.outputStreams;

    RegisterRow& ctl = table_.Add(Row<SDnCTL>(0, 0x1F, 0, base, name("CTL")));
    ctl.read = [this, n](DWORD stored) {
        return (stored & ~(SDnCTL::RUN::kMask | SDnCTL::SRST::kMask)) | SDnCTL::RUN::Bits(streamRun_[n].effective) |
               SDnCTL::SRST::Bits(streamReset_[n].effective);
    };
    // One write can change both bits, so both are requested each time; Request ignores a bit whose
    // target has not changed. CatchUp later applies reset ahead of run.
    ctl.write = [this, n](DWORD, DWORD now) {
        const bool reset = SDnCTL::SRST::Get(now);
        Request(streamReset_[n], reset, reset ? config_.streamResetSetUs : config_.streamResetClearUs);
        Request(streamRun_[n], SDnCTL::RUN::Get(now), config_.streamRunUs);
    };
    // The stream control register is three bytes wide; this is its middle byte, with nothing
    // writable in it.
    table_.Add(RegisterRow{name("CTL1"), base + 1, 1, 0, 0x00, 0, {}, {}});
    // The direction can be written only on bidirectional descriptors; for the others the bit is
    // left out of the mask.
    const DWORD ctl2Writable =
        SDnCTL2::STRM::kMask | SDnCTL2::STRIPE::kMask | SDnCTL2::TP::kMask | (bidirectional ? SDnCTL2::DIR::kMask : 0);
    table_.Add(Row<SDnCTL2>(0, ctl2Writable, 0, base, name("CTL2")));
    table_.Add(Row<SDnSTS>(SDnSTS::FIFORDY::kMask, 0,
                           SDnSTS::BCIS::kMask | SDnSTS::FIFOE::kMask | SDnSTS::DESE::kMask, base, name("STS")));
    // Not writable through the mask; Advance pokes the position after each move of the engine.
    table_.Add(Row<SDnLPIB>(0, 0, 0, base, name("LPIB")));
    // What the DMA engine took at RUN must not change under it.
    auto whileStopped = [this, n](std::string register_) {
        // Unlike the guard on the ring bases, this flags any write while the stream runs, even one
        // that repeats the stored value.
        return [this, n, register_](DWORD, DWORD) {
            if (streamRun_[n].effective) Flag(register_ + " written while the stream runs");
        };
    };
    table_.Add(Row<SDnCBL>(0, 0xFFFFFFFF, 0, base, name("CBL"))).write = whileStopped(name("CBL"));
    table_.Add(Row<SDnLVI>(0, SDnLVI::LVI::kMask, 0, base, name("LVI"))).write = whileStopped(name("LVI"));
    table_.Add(Row<SDnFIFOW>(0x0004, 0x0007, 0, base, name("FIFOW")));
    table_.Add(Row<SDnFIFOS>(0x00FF, 0, 0, base, name("FIFOS")));
    table_.Add(Row<SDnFMT>(0, 0x7F7F, 0, base, name("FMT"))).write = whileStopped(name("FMT"));
    table_.Add(Row<SDnBDPL>(0, 0xFFFFFF80, 0, base, name("BDPL"))).write = whileStopped(name("BDPL"));
    table_.Add(Row<SDnBDPU>(0, 0xFFFFFFFF, 0, base, name("BDPU"))).write = whileStopped(name("BDPU"));
}

// While SRST is set the descriptor holds its registers at their reset
// values and its engine at the start of the list.
void HdaController::ResetDescriptor(unsigned n) {
    // Clearing streamRun_ also drops a RUN change still under way. streamReset_ is left alone,
    // because SRST is in effect at this point and must go on reading 1 until the driver clears it
    // and the delay passes.
    const DWORD base = StreamDescriptors::kBase + StreamDescriptors::kStride * n;
    for (DWORD offset = base; offset < base + StreamDescriptors::kStride; ++offset)
        if (const RegisterRow* row = table_.Find(offset)) table_.Poke(offset, row->reset);
    streamRun_[n] = Follow{};
    dma_[n].Reset();
}

void HdaController::StartDma(unsigned n) {
    // The list address, last index, length and format are handed over once, at the start, which is
    // why the write handlers flag later changes. If the engine refuses them, DESE is set; CatchUp,
    // the caller, updates the interrupt line afterwards.
    const uint64_t bdl = uint64_t{table_.Peek(SD<SDnBDPU>(n))} << 32 | table_.Peek(SD<SDnBDPL>(n));
    const unsigned lvi = SDnLVI::LVI::Get(static_cast<WORD>(table_.Peek(SD<SDnLVI>(n))));
    const std::string prefix = "SD" + std::to_string(n) + " ";
    if (!dma_[n].Run(board_.Memory(), bdl, lvi, table_.Peek(SD<SDnCBL>(n)), static_cast<WORD>(table_.Peek(SD<SDnFMT>(n))),
                     [this, &prefix](const std::string& text) { Flag(prefix + text); }))
        table_.Poke(SD<SDnSTS>(n), table_.Peek(SD<SDnSTS>(n)) | SDnSTS::DESE::kMask);
}

DWORD HdaController::Read(DWORD offset, unsigned width) {
    std::lock_guard guard(board_.Lock());
    CatchUp();
    return table_.Read(offset, width);
}

void HdaController::Write(DWORD offset, unsigned width, DWORD value) {
    std::lock_guard guard(board_.Lock());
    CatchUp();
    // During reset only a write at exactly the GCTL offset gets through. This is also the state
    // after construction, unless leftRunning is set, so a driver must raise CRST and wait for it
    // before programming anything else.
    if (!crst_.effective && offset != GCTL::kOffset) {
        char text[96];
        std::snprintf(text, sizeof text, "write of 0x%X to offset 0x%X while the controller is in reset", value,
                      offset);
        Flag(text);
        // The table's Write is skipped for this access, so it is entered in the log by hand.
        table_.Record({offset, width, value, true, Now()});
        return;
    }
    table_.Write(offset, width, value);
    CatchUp();  // reactions without delay take effect with the write
}

// Notes the wanted value and when the hardware will follow. With a delay of 3 at time 100 the
// change is due at 103; writing the same value again at 102 leaves it at 103, so a driver that
// repeats its write does not push the change away.
void HdaController::Request(Follow& bit, bool target, DWORD delayUs) {
    // A write of the same value keeps the change under way, unless it was
    // stuck: then the new write starts it again with the delay now set.
    if (bit.target == target && (bit.pending ? bit.due != kForever : bit.effective == target)) return;
    bit.target = target;
    // Writing the old value back before the change arrived cancels it, so the hardware never shows
    // the value in between.
    if (bit.effective == target) {
        bit.pending = false;
        return;
    }
    bit.pending = true;
    bit.due = delayUs == kNever ? kForever : Now() + delayUs;
}

// True when the bit took its target now.
bool HdaController::Apply(Follow& bit, uint64_t now) {
    // A due time equal to now counts as reached, so a zero delay takes effect in the CatchUp that
    // closes the same Write. The return value marks the moment of change, letting callers do their
    // start or stop work once.
    if (!bit.pending || bit.due > now) return false;
    bit.pending = false;
    bit.effective = bit.target;
    return true;
}

void HdaController::CatchUp() {
    // An interrupt handler run from UpdateLine reads the registers again on
    // this thread; it sees the state as it is.
    if (catchingUp_) return;
    catchingUp_ = true;
    // One time is used for the whole pass, so all the delayed bits are judged against the same
    // moment. Controller reset comes first because entering it discards the other pending changes.
    const uint64_t now = Now();
    if (Apply(crst_, now)) {
        if (crst_.effective)
            LeaveReset(now);
        else
            EnterReset();
    }
    // Placed after the reset step so that a wake delay of 0 shows the codecs in the same pass that
    // leaves reset.
    if (codecWakeDue_ && *codecWakeDue_ <= now) {
        codecWakeDue_.reset();
        table_.Poke(STATESTS::kOffset, table_.Peek(STATESTS::kOffset) | codecs_.PresentMask());
    }
    // The response ring is applied before the command ring: when both fall due together, RunCorb
    // may produce answers at once, and Deliver would lose them with the response DMA still off.
    Apply(rirbRun_, now);
    if (Apply(corbRun_, now) && corbRun_.effective) RunCorb();
    for (unsigned n = 0; n < Descriptors(); ++n) {
        // Reset goes before run because ResetDescriptor clears the run state; a RUN due in the
        // same pass is thus dropped.
        if (Apply(streamReset_[n], now) && streamReset_[n].effective) ResetDescriptor(n);
        if (Apply(streamRun_[n], now)) {
            // The else branch covers a cleared RUN and also a RUN that takes effect while SRST is
            // still set; neither may start the engine.
            if (streamRun_[n].effective && !streamReset_[n].effective)
                StartDma(n);
            else
                dma_[n].Stop();
        }
    }
    // Answers leave strictly in queue order. A held or not yet due answer at the front blocks the
    // ones behind it, even those of other codecs whose time has come.
    while (!pending_.empty() && !pending_.front().held && pending_.front().due <= now) {
        const PendingResponse due = pending_.front();
        pending_.pop_front();
        Deliver(due.codec, due.response, due.unsolicited);
    }
    catchingUp_ = false;
    // The guard flag is already down, so a handler that runs from this call can bring the state up
    // to date itself.
    UpdateLine();
}

// Reset takes every register, pointer and engine back to its power-on state;
// the codecs lose their answers in flight.
void HdaController::EnterReset() {
    // Test settings such as faults_ and corbStalled_, and the collected flags_, are kept, so an
    // injected fault survives a reset made by the driver. crst_ is not touched, as its change is
    // what led here.
    table_.Reset();
    corbRun_ = rirbRun_ = Follow{};
    for (auto& bit : streamRun_) bit = Follow{};
    for (auto& bit : streamReset_) bit = Follow{};
    for (auto& engine : dma_) engine.Reset();
    corbRp_ = rirbWp_ = 0;
    pending_.clear();
    codecWakeDue_.reset();
}

void HdaController::LeaveReset(uint64_t now) {
    // With kNever no wake is scheduled and STATESTS never shows the present codecs.
    if (config_.codecWakeUs != kNever) codecWakeDue_ = now + config_.codecWakeUs;
}

uint64_t HdaController::CorbBase() const {
    return uint64_t{table_.Peek(CORBUBASE::kOffset)} << 32 | table_.Peek(CORBLBASE::kOffset);
}

uint64_t HdaController::RirbBase() const {
    return uint64_t{table_.Peek(RIRBUBASE::kOffset)} << 32 | table_.Peek(RIRBLBASE::kOffset);
}

unsigned HdaController::CorbEntries() const {
    // The modulo keeps a select beyond the table from reading past its end.
    return kRingEntries[CORBSIZE::SIZE::Get(static_cast<BYTE>(table_.Peek(CORBSIZE::kOffset))) % kRingSelects];
}

unsigned HdaController::RirbEntries() const {
    return kRingEntries[RIRBSIZE::SIZE::Get(static_cast<BYTE>(table_.Peek(RIRBSIZE::kOffset))) % kRingSelects];
}

void HdaController::RunCorb() {
    if (corbStalled_) return;
    const unsigned entries = CorbEntries();
    const BYTE wp = static_cast<BYTE>(table_.Peek(CORBWP::kOffset));
    // A smaller ring makes larger pointers invalid. Without this check the loop below would never
    // meet wp, since the read pointer wraps at entries.
    if (wp >= entries) {
        Flag("CORBWP beyond the ring's last entry");
        return;
    }
    // The read pointer names the last command fetched, so equal pointers mean an empty ring. In a
    // 256-entry ring with RP 255 and WP 1, entries 0 and 1 are fetched.
    while (corbRp_ != wp) {
        const BYTE next = static_cast<BYTE>((corbRp_ + 1) % entries);
        const uint64_t at = CorbBase() + uint64_t{next} * kCorbEntryBytes;
        DWORD command = 0;
        // Simulated memory is addressed with 32 bits, so a base above 4 GB is refused before the
        // cast could cut it down to a different address.
        if (at > 0xFFFFFFFFu || !board_.Memory().IsAllocated(static_cast<DWORD>(at), kCorbEntryBytes) ||
            !board_.Memory().Read(static_cast<DWORD>(at), &command, sizeof command)) {
            Flag("command fetch outside allocated system RAM");
            // The read pointer has not moved, so a later run of the ring tries this same command
            // again.
            table_.Poke(CORBSTS::kOffset, CORBSTS::CMEI::kMask);
            return;
        }
        corbRp_ = next;
        // No value means that no answer comes back, and then nothing is queued or written.
        if (std::optional<DWORD> response = codecs_.Exchange(command))
            Respond(command, static_cast<BYTE>(CorbCommand::CAD::Get(command)), *response);
    }
}

void HdaController::Respond(DWORD command, BYTE codec, DWORD response) {
    // The first matching fault decides and later ones are not looked at, so the order in which
    // they were added matters. A mask and value of 0 match every command.
    for (const ResponseFault& fault : faults_) {
        if ((command & fault.mask) != fault.value) continue;
        switch (fault.kind) {
            case ResponseFault::Kind::Drop:
                return;
            case ResponseFault::Kind::Late:
                pending_.push_back({false, Now() + fault.lateUs, codec, response, false});
                return;
            case ResponseFault::Kind::Held:
                // The due time is a placeholder; ReleaseHeldResponses sets the real one.
                pending_.push_back({true, 0, codec, response, false});
                return;
        }
    }
    // An answer in time still waits behind the late ones the codec owes.
    if (!pending_.empty()) {
        // Its time is already up, so it leaves in the same CatchUp pass that empties the queue
        // ahead of it.
        pending_.push_back({false, Now(), codec, response, false});
        return;
    }
    Deliver(codec, response, false);
}

void HdaController::Deliver(BYTE codec, DWORD response, bool unsolicited) {
    if (!rirbRun_.effective) return;  // the response DMA is off: the answer is lost
    const unsigned entries = RirbEntries();
    // The pointer moves before the write, so it names the last answer written. After a reset of
    // the pointer the first answer goes to entry 1, and entry 0 is used only after the wrap.
    rirbWp_ = static_cast<BYTE>((rirbWp_ + 1) % entries);
    const uint64_t at = RirbBase() + uint64_t{rirbWp_} * sizeof(RirbEntry);
    const RirbEntry entry{response, RirbEntry::CODEC::Bits(codec) | RirbEntry::UNSOL::Bits(unsolicited)};
    if (at > 0xFFFFFFFFu || !board_.Memory().IsAllocated(static_cast<DWORD>(at), sizeof entry) ||
        !board_.Memory().Write(static_cast<DWORD>(at), &entry, sizeof entry)) {
        Flag("response written outside allocated system RAM");
        return;
    }
    table_.Poke(RIRBSTS::kOffset, table_.Peek(RIRBSTS::kOffset) | RIRBSTS::RINTFL::kMask);
}

// The one place interrupt status comes from: a stream is pending when one of
// its status bits is set with its enable, the controller when a response or
// overrun status, a CORB memory error or a codec wake is set with its enable;
// GIS when any pending source is enabled in INTCTL.
DWORD HdaController::ComputeIntsts() const {
    DWORD sis = 0;
    for (unsigned n = 0; n < Descriptors(); ++n) {
        const DWORD sts = table_.Peek(SD<SDnSTS>(n));
        const DWORD ctl = table_.Peek(SD<SDnCTL>(n));
        // Each status bit counts only with its own enable: a completion on stream 2 with IOCE set
        // yields sis = 4.
        if ((SDnSTS::BCIS::Get(sts) && SDnCTL::IOCE::Get(ctl)) || (SDnSTS::FIFOE::Get(sts) && SDnCTL::FEIE::Get(ctl)) ||
            (SDnSTS::DESE::Get(sts) && SDnCTL::DEIE::Get(ctl)))
            sis |= 1u << n;
    }
    const DWORD rirbSts = table_.Peek(RIRBSTS::kOffset), rirbCtl = table_.Peek(RIRBCTL::kOffset);
    const DWORD corbSts = table_.Peek(CORBSTS::kOffset), corbCtl = table_.Peek(CORBCTL::kOffset);
    const bool cis = (RIRBSTS::RINTFL::Get(rirbSts) && RIRBCTL::RINTCTL::Get(rirbCtl)) ||
                     (RIRBSTS::RIRBOIS::Get(rirbSts) && RIRBCTL::RIRBOIC::Get(rirbCtl)) ||
                     (CORBSTS::CMEI::Get(corbSts) && CORBCTL::CMEIE::Get(corbCtl)) ||
                     (table_.Peek(STATESTS::kOffset) & table_.Peek(WAKEEN::kOffset)) != 0;
    const DWORD intctl = table_.Peek(INTCTL::kOffset);
    // CIS and the stream bits report their sources even when INTCTL masks them; only GIS depends
    // on those enables. The global enable GIE is applied in UpdateLine.
    const bool gis = (sis & INTCTL::SIE::Get(intctl)) != 0 || (cis && INTCTL::CIE::Get(intctl));
    return INTSTS::GIS::Bits(gis) | INTSTS::CIS::Bits(cis) | sis;
}

void HdaController::UpdateLine() {
    const bool level = INTCTL::GIE::Get(table_.Peek(INTCTL::kOffset)) && INTSTS::GIS::Get(ComputeIntsts());
    // The board is told about changes of level only, so this can be called after any step that may
    // have touched status.
    if (level == line_) return;
    // Stored before the board is told, because a handler may run inside that call and come back
    // here; it then finds the level already recorded.
    line_ = level;
    board_.SetInterruptLine(config_.irq, level);
}

void HdaController::Flag(std::string text) { flags_.push_back(std::move(text)); }

bool HdaController::Advance(uint64_t microseconds, Serve serve) {
    std::unique_lock guard(board_.Lock());
    CatchUp();
    uint64_t left = microseconds;
    while (left > 0) {
        // Time moves to the next entry end of any running stream, so every
        // completion is raised (and, waiting, served) at its own moment.
        uint64_t step = left;
        // With 1000 µs left and entry ends 300 and 450 µs away, the first step is 300. The floor
        // of 1 keeps the loop moving when an engine reports 0.
        for (const StreamDma& engine : dma_)
            if (engine.Active()) step = std::min(step, std::max<uint64_t>(engine.MicrosecondsToEntryEnd(), 1));
        bool completed = false;
        for (unsigned n = 0; n < Descriptors(); ++n) {
            DWORD lpib = table_.Peek(SD<SDnLPIB>(n));
            const std::string prefix = "SD" + std::to_string(n) + " ";
            const StreamDma::Moved moved =
                dma_[n].Move(board_.Memory(), step, &lpib, [this, &prefix](const std::string& text) { Flag(prefix + text); });
            table_.Poke(SD<SDnLPIB>(n), lpib);
            // The codecs get the frames before the completion bit is set, so they are up to date
            // when the interrupt is served.
            if (dma_[n].output) RouteFrames(n);
            DWORD status = table_.Peek(SD<SDnSTS>(n));
            if (moved.completed) status |= SDnSTS::BCIS::kMask;
            if (moved.failed) status |= SDnSTS::DESE::kMask;
            table_.Poke(SD<SDnSTS>(n), status);
            completed = completed || moved.completed || moved.failed;
        }
        dmaMicroseconds_ += step;
        platform::AdvanceBoardTime(step);
        left -= step;
        UpdateLine();
        if (completed && serve == Serve::Wait) {
            // The interrupt thread needs the board lock for its register accesses, so holding it
            // across the wait would block the service being waited for.
            guard.unlock();
            const bool served = board_.WaitInterruptsServiced(config_.irq);
            guard.lock();
            if (!served) {
                // The advance ends early here: time has moved as far as this completion, and the
                // remaining microseconds are not played out.
                Flag("the interrupt thread did not serve a stream completion");
                return false;
            }
            // The handler may have changed control bits; those already due are applied before the
            // next step moves data.
            CatchUp();
        }
    }
    return true;
}

bool HdaController::AdvanceFrames(unsigned descriptor, uint64_t frames, Serve serve) {
    uint64_t microseconds = 0;
    {
        // The lock is held only while the duration is worked out; Advance takes it again for
        // itself.
        std::lock_guard guard(board_.Lock());
        CatchUp();
        if (descriptor >= dma_.size() || !dma_[descriptor].Active()) {
            Flag("frames advanced on a descriptor that does not run");
            return false;
        }
        // Frames are turned into bytes and then into time: 480 frames of two channels in 2-byte
        // containers are 1920 bytes.
        microseconds = dma_[descriptor].MicrosecondsFor(frames * dma_[descriptor].Format().FrameBytes());
    }
    return Advance(microseconds, serve);
}

// An index out of range throws std::out_of_range. The result refers to the engine's own buffer,
// not a copy, so later DMA changes what the caller sees.
const std::vector<BYTE>& HdaController::Played(unsigned descriptor) const { return dma_.at(descriptor).played; }

// Takes no lock; the callers already hold it. Input descriptors give an empty list, and so does an
// output whose stream number no converter is bound to.
std::vector<std::string> HdaController::MismatchesOf(unsigned n) {
    std::vector<std::string> found;
    if (!dma_[n].output) return found;
    const BYTE tag = static_cast<BYTE>(SDnCTL2::STRM::Get(static_cast<BYTE>(table_.Peek(SD<SDnCTL2>(n)))));
    const WORD format = static_cast<WORD>(table_.Peek(SD<SDnFMT>(n)));
    for (BYTE address = 0; address < CodecBus::kAddresses; ++address) {
        Codec* codec = codecs_.At(address);
        if (!codec) continue;
        for (NodeModel* node : codec->ConvertersOn(tag)) {
            const WORD own = static_cast<WORD>(node->state[0xA]);
            if (own == format) continue;
            char text[112];
            std::snprintf(text, sizeof text, "codec %u node 0x%02X on stream %u has format 0x%04X, SD%u carries 0x%04X",
                          unsigned{address}, unsigned{node->nid}, unsigned{tag}, unsigned{own}, n, unsigned{format});
            found.emplace_back(text);
        }
    }
    return found;
}

std::vector<std::string> HdaController::FormatMismatches() {
    std::lock_guard guard(board_.Lock());
    CatchUp();
    std::vector<std::string> found;
    for (unsigned n = 0; n < Descriptors(); ++n)
        for (std::string& line : MismatchesOf(n)) found.push_back(std::move(line));
    return found;
}

// The codecs take the frames an output descriptor consumed, whole frames
// only: a transfer that stops mid-frame hands the rest over with the next.
void HdaController::RouteFrames(unsigned n) {
    // routed_[n] counts the bytes already passed on. With 4-byte frames and 10 new bytes, two
    // frames go out and 2 bytes wait for the next move.
    const std::vector<BYTE>& played = dma_[n].played;
    const StreamFormat& format = dma_[n].Format();
    const size_t frameBytes = format.FrameBytes();
    // A frame size of 0 must return here, since the loop below would otherwise never advance.
    if (frameBytes == 0 || played.size() - routed_[n] < frameBytes) return;
    for (std::string& line : MismatchesOf(n))
        if (flagged_.insert(line).second) Flag(std::move(line));
    const BYTE tag = static_cast<BYTE>(SDnCTL2::STRM::Get(static_cast<BYTE>(table_.Peek(SD<SDnCTL2>(n)))));
    for (; played.size() - routed_[n] >= frameBytes; routed_[n] += frameBytes)
        for (BYTE address = 0; address < CodecBus::kAddresses; ++address)
            if (Codec* codec = codecs_.At(address))
                codec->TakeFrame(tag, played.data() + routed_[n], format.containerBytes, format.channels);
}

void HdaController::SetInputModel(unsigned descriptor, InputModel model) {
    std::lock_guard guard(board_.Lock());
    dma_.at(descriptor).input = std::move(model);
}

void HdaController::Capture(unsigned n, uint64_t offset, BYTE* data, size_t bytes) {
    const BYTE tag = static_cast<BYTE>(SDnCTL2::STRM::Get(static_cast<BYTE>(table_.Peek(SD<SDnCTL2>(n)))));
    // The first codec that accepts the stream number supplies the data, lowest address first; the
    // rest are not asked.
    for (BYTE address = 0; address < CodecBus::kAddresses; ++address)
        if (Codec* codec = codecs_.At(address); codec && codec->Capture(tag, offset, data, bytes)) return;
    std::memset(data, 0, bytes);
}

// New delays apply to later requests. A change already under way keeps its due time, though one
// stuck on kNever starts again with the new delay when the driver repeats the write.
void HdaController::SetStreamDelays(DWORD resetSetUs, DWORD resetClearUs, DWORD runUs) {
    std::lock_guard guard(board_.Lock());
    config_.streamResetSetUs = resetSetUs;
    config_.streamResetClearUs = resetClearUs;
    config_.streamRunUs = runUs;
}

void HdaController::InjectFifoError(unsigned descriptor) {
    std::lock_guard guard(board_.Lock());
    CatchUp();
    const DWORD sts = SD<SDnSTS>(descriptor);
    table_.Poke(sts, table_.Peek(sts) | SDnSTS::FIFOE::kMask);
    // Setting a status bit in the table does not move the interrupt line, so it is evaluated
    // explicitly here and in the other injection methods.
    UpdateLine();
}

void HdaController::InjectRirbOverrun() {
    std::lock_guard guard(board_.Lock());
    CatchUp();
    table_.Poke(RIRBSTS::kOffset, table_.Peek(RIRBSTS::kOffset) | RIRBSTS::RIRBOIS::kMask);
    UpdateLine();
}

void HdaController::InjectCorbMemoryError() {
    std::lock_guard guard(board_.Lock());
    CatchUp();
    table_.Poke(CORBSTS::kOffset, table_.Peek(CORBSTS::kOffset) | CORBSTS::CMEI::kMask);
    UpdateLine();
}

void HdaController::StallCorb(bool stalled) {
    std::lock_guard guard(board_.Lock());
    CatchUp();
    corbStalled_ = stalled;
    // Commands queued during the stall still lie between the two pointers, so they are fetched now
    // without another write of CORBWP. Their answers may raise status, hence the line update
    // below.
    if (!stalled && corbRun_.effective) RunCorb();
    UpdateLine();
}

void HdaController::AddResponseFault(ResponseFault fault) {
    std::lock_guard guard(board_.Lock());
    // Affects answers produced from now on; those already queued keep the treatment they were
    // given.
    faults_.push_back(fault);
}

void HdaController::ClearResponseFaults() {
    std::lock_guard guard(board_.Lock());
    // Answers already held stay in the queue, blocking later ones, until ReleaseHeldResponses
    // frees them.
    faults_.clear();
}

void HdaController::ReleaseHeldResponses() {
    std::lock_guard guard(board_.Lock());
    for (auto& response : pending_)
        if (response.held) {
            response.held = false;
            // The time is set to now, so the CatchUp below can deliver them in their original
            // order. A late answer ahead of them still has to fall due first.
            response.due = Now();
        }
    CatchUp();
}

void HdaController::InjectUnsolicited(BYTE codec, DWORD response) {
    std::lock_guard guard(board_.Lock());
    CatchUp();
    // Entering reset returns GCTL to its reset value with UNSOL clear, so unsolicited responses
    // are counted as dropped until the driver enables them again.
    if (!GCTL::UNSOL::Get(table_.Peek(GCTL::kOffset))) {
        ++droppedUnsolicited_;
        return;
    }
    // Goes straight to the ring, so it can overtake answers waiting in pending_. With the response
    // DMA off it is lost without being counted in droppedUnsolicited_.
    Deliver(codec, response, true);
    UpdateLine();
}

bool HdaController::InReset() {
    std::lock_guard guard(board_.Lock());
    // Asking is not passive, here or in the queries below: changes that have fallen due are
    // applied first, which can move pointers and the interrupt line.
    CatchUp();
    return !crst_.effective;
}

bool HdaController::CorbRunning() {
    std::lock_guard guard(board_.Lock());
    CatchUp();
    return corbRun_.effective;
}

bool HdaController::RirbRunning() {
    std::lock_guard guard(board_.Lock());
    CatchUp();
    return rirbRun_.effective;
}

bool HdaController::StreamRunning(unsigned descriptor) {
    std::lock_guard guard(board_.Lock());
    CatchUp();
    // An index beyond the configured descriptors reads as not running.
    return descriptor < streamRun_.size() && streamRun_[descriptor].effective;
}

BYTE HdaController::CorbReadPointer() {
    std::lock_guard guard(board_.Lock());
    CatchUp();
    return corbRp_;
}

BYTE HdaController::RirbWritePointer() {
    std::lock_guard guard(board_.Lock());
    CatchUp();
    return rirbWp_;
}

}  // namespace sim::hda
