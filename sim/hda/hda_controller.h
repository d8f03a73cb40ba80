// A PCI High Definition Audio controller with its codec bus, attached to a
// board by a test:
//
//   sim::Board board({.displayPresent = false});
//   auto& hda = board.Attach<sim::hda::HdaController>(board, sim::hda::ControllerConfig{});
//   hda.Codecs().Plug(0, sim::hda::IdentityCodec(0x11060397, 0x00100000));
//   board.Install();
//
// The model is its register table: every access is logged with the board's
// virtual microsecond. Hardware reactions that take time (leaving and
// entering reset, codecs signalling their presence, run bits following a
// write, late responses) fall due at a virtual microsecond and are applied
// when the next access (or a test call) finds that time has come, so a driver
// polling with 1 µs stalls sees them after as many polls as the delay says.
//
// The command ring engine runs on a write of CORBWP or CORBCTL while CORBRUN
// is set: it fetches every command from RP + 1 to WP out of system memory,
// routes it to the codec its address names and, while RIRBDMAEN is set,
// writes the answer as {response, codec address} at RIRBWP + 1. Interrupt
// status is derived in one function from every source and drives the
// function's interrupt line.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/types.h"
#include "sim/board.h"
#include "sim/hda/codec_bus.h"
#include "sim/hda/register_table.h"
#include "sim/hda/stream_dma.h"

namespace sim::hda {

// A delay that never ends: the hardware never follows.
inline constexpr DWORD kNever = 0xFFFFFFFF;

struct ControllerConfig {
    PciAddress at{0, 0x1B, 0};
    WORD vendor = 0x8086;
    WORD device = 0x2668;
    DWORD classCode = 0x040300;  // multimedia, HD Audio
    DWORD barBase = 0xFEBF0000;  // the 16 KB register window, below 4 GB
    DWORD barFlags = 0x4;        // 64-bit memory BAR
    bool decodesWindow = true;   // false: the BAR is there but nothing answers behind it
    BYTE irq = 11;
    // Stream descriptors (GCAP).
    BYTE inputStreams = 4;
    BYTE outputStreams = 4;
    BYTE bidirectionalStreams = 0;
    // Ring sizes on offer, as entry counts out of {2, 16, 256}.
    std::vector<unsigned> corbSizes{2, 16, 256};
    std::vector<unsigned> rirbSizes{2, 16, 256};
    // Microseconds until CRST reads 0 after a write of 0, and 1 after a write of 1.
    DWORD enterResetUs = 3;
    DWORD leaveResetUs = 3;
    // Microseconds after leaving reset until the present codecs show in STATESTS.
    DWORD codecWakeUs = 10;
    // Microseconds until CORBRUN and RIRBDMAEN follow a write.
    DWORD runUs = 1;
    // Found out of reset with the rings and every stream running, as a driver
    // that was unloaded without stopping it leaves it.
    bool leftRunning = false;
    // Stream descriptors: microseconds until SRST reads 1 after a write of 1,
    // until it reads 0 after a write of 0, and until RUN follows a write
    // (kNever: stuck).
    DWORD streamResetSetUs = 1;
    DWORD streamResetClearUs = 1;
    DWORD streamRunUs = 1;
};

// How Advance treats the completions it raises.
enum class Serve {
    Wait,  // each one waits for the interrupt thread's InterruptDone before time moves on
    Late,  // time moves on at once; the thread (held back meanwhile) serves them afterwards
};

// What happens to the answers of commands that match (command & mask) == value.
struct ResponseFault {
    enum class Kind { Drop, Late, Held };
    Kind kind = Kind::Drop;
    DWORD mask = 0;  // 0: every command
    DWORD value = 0;
    DWORD lateUs = 0;  // Late: microseconds until the answer is written
    // Builders: match one node of one codec, or one 12-bit verb id.
    static ResponseFault ForNode(Kind kind, BYTE codec, BYTE nid, DWORD lateUs = 0);
    static ResponseFault ForVerb(Kind kind, WORD verb12, DWORD lateUs = 0);
};

class HdaController : public Model {
public:
    HdaController(Board& board, ControllerConfig config);
    ~HdaController() override;

    const ControllerConfig& Config() const { return config_; }
    RegisterTable& Registers() { return table_; }
    CodecBus& Codecs() { return codecs_; }
    DWORD WindowBase() const { return config_.barBase; }

    // Bus accesses at an offset into the window.
    DWORD Read(DWORD offset, unsigned width);
    void Write(DWORD offset, unsigned width, DWORD value);

    // Stream DMA moves only here, on its own clock: the running streams
    // move `microseconds` of data, and the platform's board time (the tick
    // count) follows. False when the interrupt thread did not answer a
    // completion in time (also flagged).
    bool Advance(uint64_t microseconds, Serve serve = Serve::Wait);
    // Advances by the time descriptor `descriptor` takes for `frames` frames.
    bool AdvanceFrames(unsigned descriptor, uint64_t frames, Serve serve = Serve::Wait);
    uint64_t DmaMicroseconds() const { return dmaMicroseconds_; }
    // The bytes an output descriptor consumed, in the order it consumed them.
    const std::vector<BYTE>& Played(unsigned descriptor) const;
    // Converters bound to the stream number of an output descriptor whose
    // format word (A) differs from that descriptor's SDnFMT, one line each.
    // A running stream flags them as well.
    std::vector<std::string> FormatMismatches();
    // What an input descriptor captures: by default what the input
    // converter bound to its stream number hears (Codec::SetPinSignal),
    // zeros when none is bound; a model given here replaces that.
    void SetInputModel(unsigned descriptor, InputModel model);
    void SetStreamDelays(DWORD resetSetUs, DWORD resetClearUs, DWORD runUs);

    // Fault switches.
    void InjectFifoError(unsigned descriptor);
    void InjectRirbOverrun();
    void InjectCorbMemoryError();
    void StallCorb(bool stalled);  // the read pointer stops; releasing it fetches what waits
    void AddResponseFault(ResponseFault fault);
    void ClearResponseFaults();
    void ReleaseHeldResponses();
    // A codec sending an unsolicited response; dropped while GCTL.UNSOL is clear.
    void InjectUnsolicited(BYTE codec, DWORD response);

    // What the hardware is doing now (time applied first).
    bool InReset();
    bool CorbRunning();
    bool RirbRunning();
    bool StreamRunning(unsigned descriptor);
    BYTE CorbReadPointer();
    BYTE RirbWritePointer();
    unsigned CorbEntries() const;
    unsigned RirbEntries() const;
    bool InterruptLine() const { return line_; }
    unsigned DroppedUnsolicited() const { return droppedUnsolicited_; }
    // Things the hardware saw that a correct driver never does (a ring base
    // written while the ring runs, a write during reset, a fetch outside
    // system RAM). Tests expect it empty.
    const std::vector<std::string>& Flags() const { return flags_; }

    unsigned Descriptors() const;
    // Brings pending hardware reactions up to the current virtual time.
    void CatchUp();

private:
    struct Follow {  // a control bit whose status follows the written value after a delay
        bool effective = false;
        bool target = false;
        uint64_t due = 0;
        bool pending = false;
    };
    struct PendingResponse {
        bool held;
        uint64_t due;
        BYTE codec;
        DWORD response;
        bool unsolicited;
    };

    uint64_t Now() const;
    void BuildPci(Board& board);
    void BuildRegisters();
    void BuildStreamRegisters(unsigned n);
    void ResetDescriptor(unsigned n);
    void StartDma(unsigned n);
    std::vector<std::string> MismatchesOf(unsigned n);
    void RouteFrames(unsigned n);
    void Capture(unsigned n, uint64_t offset, BYTE* data, size_t bytes);
    void Request(Follow& bit, bool target, DWORD delayUs);
    bool Apply(Follow& bit, uint64_t now);
    void EnterReset();
    void LeaveReset(uint64_t now);
    void RunCorb();
    void Respond(DWORD command, BYTE codec, DWORD response);
    void Deliver(BYTE codec, DWORD response, bool unsolicited);
    DWORD ComputeIntsts() const;
    void UpdateLine();
    void Flag(std::string text);
    uint64_t CorbBase() const;
    uint64_t RirbBase() const;

    Board& board_;
    ControllerConfig config_;
    RegisterTable table_;
    CodecBus codecs_;
    Follow crst_;
    Follow corbRun_;
    Follow rirbRun_;
    std::vector<Follow> streamRun_;
    std::vector<Follow> streamReset_;
    std::vector<StreamDma> dma_;
    std::vector<size_t> routed_;  // played bytes handed to the codecs, per descriptor
    uint64_t dmaMicroseconds_ = 0;
    std::optional<uint64_t> codecWakeDue_;
    BYTE corbRp_ = 0;
    BYTE rirbWp_ = 0;
    bool corbStalled_ = false;
    std::vector<ResponseFault> faults_;
    std::deque<PendingResponse> pending_;
    unsigned droppedUnsolicited_ = 0;
    bool line_ = false;
    bool catchingUp_ = false;
    std::vector<std::string> flags_;
    std::set<std::string> flagged_;  // mismatches flagged once each
};

}  // namespace sim::hda
