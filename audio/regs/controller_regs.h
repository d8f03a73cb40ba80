// The HD Audio controller's register window (16 KB behind BAR0): global
// capabilities and control, interrupts, the command ring (CORB), the response
// ring (RIRB), and the stream descriptors. Offsets and bit positions are the
// controller's own; every register keeps its hardware name.
#pragma once

#include <cstdint>

#include "audio/regs/register_layout.h"

namespace hda {

inline constexpr uint32_t kWindowSize = 0x4000;

// Global capabilities: how many input, output and bidirectional stream
// descriptors the controller has, and whether it takes 64-bit addresses.
struct GCAP : Register<uint16_t, 0x00> {
    static constexpr const char* kName = "GCAP";
    using OSS = Field<Value, 15, 12>;
    using ISS = Field<Value, 11, 8>;
    using BSS = Field<Value, 7, 3>;
    using NSDO = Field<Value, 2, 1>;
    using OK64 = Field<Value, 0, 0>;
};
struct VMIN : Register<uint8_t, 0x02> { static constexpr const char* kName = "VMIN"; };
struct VMAJ : Register<uint8_t, 0x03> { static constexpr const char* kName = "VMAJ"; };
struct OUTPAY : Register<uint16_t, 0x04> { static constexpr const char* kName = "OUTPAY"; };
struct INPAY : Register<uint16_t, 0x06> { static constexpr const char* kName = "INPAY"; };

// Global control. Writing CRST 0 puts the controller and the link into reset;
// writing 1 takes it out, which completes only once the link is running.
struct GCTL : Register<uint32_t, 0x08> {
    static constexpr const char* kName = "GCTL";
    using CRST = Field<Value, 0, 0>;
    using FCNTRL = Field<Value, 1, 1>;
    using UNSOL = Field<Value, 8, 8>;  // accept unsolicited responses
};
struct WAKEEN : Register<uint16_t, 0x0C> {
    static constexpr const char* kName = "WAKEEN";
    using SDIWEN = Field<Value, 14, 0>;
};
// One bit per codec address that signalled its presence after reset (write 1 to clear).
struct STATESTS : Register<uint16_t, 0x0E> {
    static constexpr const char* kName = "STATESTS";
    using SDIWAKE = Field<Value, 14, 0>;
};
struct GSTS : Register<uint16_t, 0x10> {
    static constexpr const char* kName = "GSTS";
    using FSTS = Field<Value, 1, 1>;
};
struct OUTSTRMPAY : Register<uint16_t, 0x18> { static constexpr const char* kName = "OUTSTRMPAY"; };
struct INSTRMPAY : Register<uint16_t, 0x1A> { static constexpr const char* kName = "INSTRMPAY"; };

// Interrupt enables: one per stream descriptor, the controller's own sources
// (CORB memory error, RIRB response and overrun, codec wake), and the global
// enable that gates the interrupt line.
struct INTCTL : Register<uint32_t, 0x20> {
    static constexpr const char* kName = "INTCTL";
    using GIE = Field<Value, 31, 31>;
    using CIE = Field<Value, 30, 30>;
    using SIE = Field<Value, 29, 0>;
};
// Interrupt status (read only): the stream and controller sources, and GIS,
// set while any enabled source is pending.
struct INTSTS : Register<uint32_t, 0x24> {
    static constexpr const char* kName = "INTSTS";
    using GIS = Field<Value, 31, 31>;
    using CIS = Field<Value, 30, 30>;
    using SIS = Field<Value, 29, 0>;
};
struct WALCLK : Register<uint32_t, 0x30> { static constexpr const char* kName = "WALCLK"; };
struct SSYNC : Register<uint32_t, 0x38> { static constexpr const char* kName = "SSYNC"; };

// Command ring. The base is 128-byte aligned and may change only while the
// ring is stopped. The driver owns the write pointer; the controller advances
// the read pointer as it fetches each command.
struct CORBLBASE : Register<uint32_t, 0x40> { static constexpr const char* kName = "CORBLBASE"; };
struct CORBUBASE : Register<uint32_t, 0x44> { static constexpr const char* kName = "CORBUBASE"; };
struct CORBWP : Register<uint16_t, 0x48> {
    static constexpr const char* kName = "CORBWP";
    using WP = Field<Value, 7, 0>;
};
struct CORBRP : Register<uint16_t, 0x4A> {
    static constexpr const char* kName = "CORBRP";
    using RST = Field<Value, 15, 15>;  // write 1 to reset the read pointer to 0
    using RP = Field<Value, 7, 0>;
};
struct CORBCTL : Register<uint8_t, 0x4C> {
    static constexpr const char* kName = "CORBCTL";
    using CMEIE = Field<Value, 0, 0>;
    using CORBRUN = Field<Value, 1, 1>;
};
struct CORBSTS : Register<uint8_t, 0x4D> {
    static constexpr const char* kName = "CORBSTS";
    using CMEI = Field<Value, 0, 0>;  // memory error (write 1 to clear)
};
// Ring size: capability bits 4, 5, 6 say 2, 16, 256 entries can be chosen;
// the select field names the one in use (0, 1, 2).
struct CORBSIZE : Register<uint8_t, 0x4E> {
    static constexpr const char* kName = "CORBSIZE";
    using SZCAP = Field<Value, 7, 4>;
    using SIZE = Field<Value, 1, 0>;
};

// Response ring. The controller owns the write pointer and writes each
// response as an 8-byte entry (RirbEntry) after advancing it.
struct RIRBLBASE : Register<uint32_t, 0x50> { static constexpr const char* kName = "RIRBLBASE"; };
struct RIRBUBASE : Register<uint32_t, 0x54> { static constexpr const char* kName = "RIRBUBASE"; };
struct RIRBWP : Register<uint16_t, 0x58> {
    static constexpr const char* kName = "RIRBWP";
    using RST = Field<Value, 15, 15>;  // write 1 to reset the write pointer to 0
    using WP = Field<Value, 7, 0>;
};
struct RINTCNT : Register<uint16_t, 0x5A> {
    static constexpr const char* kName = "RINTCNT";
    using COUNT = Field<Value, 7, 0>;
};
struct RIRBCTL : Register<uint8_t, 0x5C> {
    static constexpr const char* kName = "RIRBCTL";
    using RINTCTL = Field<Value, 0, 0>;    // interrupt on responses
    using RIRBDMAEN = Field<Value, 1, 1>;  // response DMA runs
    using RIRBOIC = Field<Value, 2, 2>;    // interrupt on overrun
};
struct RIRBSTS : Register<uint8_t, 0x5D> {
    static constexpr const char* kName = "RIRBSTS";
    using RINTFL = Field<Value, 0, 0>;   // responses written (write 1 to clear)
    using RIRBOIS = Field<Value, 2, 2>;  // overrun (write 1 to clear)
};
struct RIRBSIZE : Register<uint8_t, 0x5E> {
    static constexpr const char* kName = "RIRBSIZE";
    using SZCAP = Field<Value, 7, 4>;
    using SIZE = Field<Value, 1, 0>;
};

// Immediate command interface (the driver uses the rings instead).
struct ICOI : Register<uint32_t, 0x60> { static constexpr const char* kName = "ICOI"; };
struct ICII : Register<uint32_t, 0x64> { static constexpr const char* kName = "ICII"; };
struct ICIS : Register<uint16_t, 0x68> { static constexpr const char* kName = "ICIS"; };

// DMA position buffer (the driver leaves it off).
struct DPLBASE : Register<uint32_t, 0x70> {
    static constexpr const char* kName = "DPLBASE";
    using DPBE = Field<Value, 0, 0>;
};
struct DPUBASE : Register<uint32_t, 0x74> { static constexpr const char* kName = "DPUBASE"; };

// Ring size selects and what each capability bit offers.
inline constexpr unsigned kRingSelects = 3;
inline constexpr uint16_t kRingEntries[kRingSelects] = {2, 16, 256};

// The stream descriptors: a bank of identical register sets, descriptor n at
// 0x80 + 0x20 n, input descriptors first, then output, then bidirectional.
struct StreamDescriptors {
    static constexpr uint32_t kBase = 0x80;
    static constexpr uint32_t kStride = 0x20;
    static constexpr unsigned kMaxDescriptors = 30;
    // Window offset of descriptor register R of descriptor n.
    template <typename R>
    static constexpr uint32_t At(unsigned n) { return kBase + kStride * n + R::kOffset; }
};

// Stream descriptor control, byte 0: reset, run and the interrupt enables.
struct SDnCTL : Register<uint8_t, 0x00> {
    static constexpr const char* kName = "SDnCTL";
    using SRST = Field<Value, 0, 0>;
    using RUN = Field<Value, 1, 1>;
    using IOCE = Field<Value, 2, 2>;
    using FEIE = Field<Value, 3, 3>;
    using DEIE = Field<Value, 4, 4>;
};
// Stream descriptor control, byte 2: direction of a bidirectional descriptor
// (1 output) and the stream tag it carries on the link.
struct SDnCTL2 : Register<uint8_t, 0x02> {
    static constexpr const char* kName = "SDnCTL2";
    using STRIPE = Field<Value, 1, 0>;
    using TP = Field<Value, 2, 2>;
    using DIR = Field<Value, 3, 3>;
    using STRM = Field<Value, 7, 4>;
};
struct SDnSTS : Register<uint8_t, 0x03> {
    static constexpr const char* kName = "SDnSTS";
    using BCIS = Field<Value, 2, 2>;   // buffer completed (write 1 to clear)
    using FIFOE = Field<Value, 3, 3>;  // FIFO error (write 1 to clear)
    using DESE = Field<Value, 4, 4>;   // descriptor error (write 1 to clear)
    using FIFORDY = Field<Value, 5, 5>;
};
struct SDnLPIB : Register<uint32_t, 0x04> { static constexpr const char* kName = "SDnLPIB"; };
struct SDnCBL : Register<uint32_t, 0x08> { static constexpr const char* kName = "SDnCBL"; };
struct SDnLVI : Register<uint16_t, 0x0C> {
    static constexpr const char* kName = "SDnLVI";
    using LVI = Field<Value, 7, 0>;
};
struct SDnFIFOW : Register<uint16_t, 0x0E> { static constexpr const char* kName = "SDnFIFOW"; };
struct SDnFIFOS : Register<uint16_t, 0x10> { static constexpr const char* kName = "SDnFIFOS"; };
struct SDnFMT : Register<uint16_t, 0x12> { static constexpr const char* kName = "SDnFMT"; };
struct SDnBDPL : Register<uint32_t, 0x18> { static constexpr const char* kName = "SDnBDPL"; };
struct SDnBDPU : Register<uint32_t, 0x1C> { static constexpr const char* kName = "SDnBDPU"; };

// One entry of a stream's buffer descriptor list: where a segment of the
// cyclic buffer lies (128-byte aligned), its length in bytes, and IOC, which
// raises the buffer-completion status when the segment has been played.
struct BdlEntry {
    uint32_t addressLow;
    uint32_t addressHigh;
    uint32_t length;
    uint32_t flags;
    using IOC = Field<uint32_t, 0, 0>;
};
static_assert(sizeof(BdlEntry) == 16);
inline constexpr uint32_t kBdlBufferAlignment = 128;

// A command word in the CORB: codec address, node id, then the verb with its
// payload (12-bit verb and 8-bit payload, or 4-bit verb and 16-bit payload).
struct CorbCommand {
    using CAD = Field<uint32_t, 31, 28>;
    using NID = Field<uint32_t, 27, 20>;
    using VERB = Field<uint32_t, 19, 0>;
};
inline constexpr unsigned kCorbEntryBytes = 4;

// A RIRB entry: the response, then the codec address it came from and
// whether the codec sent it unsolicited.
struct RirbEntry {
    uint32_t response;
    uint32_t extended;
    using CODEC = Field<uint32_t, 3, 0>;
    using UNSOL = Field<uint32_t, 4, 4>;
};
static_assert(sizeof(RirbEntry) == 8);

}  // namespace hda
