// Claiming stream descriptors, their tags and buffers, and what programming
// a descriptor leaves in the simulated controller's registers and memory.
#include <gtest/gtest.h>

#include <cstring>

#include "audio/controller/tests/controller_rig.h"
#include "platform/ddk.h"

namespace {

using namespace hda;
using sim::hda::ControllerConfig;
using sim::hda::kNever;

// The index and tag mean something only when result is 0; a failed open leaves the tag 0.
struct Opened {
    DWORD result;
    DWORD index;
    BYTE tag;
};

// Opens a 48 kHz stereo stream and gives it a small buffer; the tag comes
// from the buffer allocation.
Opened Open(CHDController& controller, bool output) {
    WAVEFORMATEX format = Pcm(48000, 2, 16);
    Opened opened{};
    WORD word = 0;
    opened.result = output ? controller.OpenOutputStream(&format, FALSE, &opened.index, &word)
                           : controller.OpenInputStream(&format, &opened.index, &word);
    // A failed open has claimed no slot, so there is nothing to give a buffer to.
    if (opened.result != 0) return opened;
    DWORD fifo = 0;
    // EXPECT rather than ASSERT, since an ASSERT can only return from a function whose return type
    // is void.
    EXPECT_EQ(controller.AllocateStreamBuffer(opened.index, 1024, &opened.tag, &fifo), 0u);
    return opened;
}

BYTE Ctl2(sim::hda::HdaController& hda, DWORD index) {
    return static_cast<BYTE>(hda.Registers().Peek(StreamDescriptors::At<SDnCTL2>(index)));
}

TEST(StreamSlots, OutputsTakeOutputDescriptorsThenBidirectionalOnesEachWithTheLowestFreeTag) {
    ControllerRig rig;
    // Descriptors are numbered inputs first, then outputs, then bidirectional ones: here 0 and 1,
    // 2 and 3, and 4.
    rig.Add({.inputStreams = 2, .outputStreams = 2, .bidirectionalStreams = 1});
    ASSERT_EQ(rig.Init(), 0u);
    CHDController& c = rig.Controller();
    // The declarators are initialised from left to right, so the three opens happen in the order
    // of their names.
    const Opened first = Open(c, true), second = Open(c, true), third = Open(c, true);
    EXPECT_EQ(first.index, 2u);
    EXPECT_EQ(second.index, 3u);
    EXPECT_EQ(third.index, 4u);  // the bidirectional one
    EXPECT_EQ(first.tag, 1);
    EXPECT_EQ(second.tag, 2);
    EXPECT_EQ(third.tag, 3);
    // Inputs 0 and 1 are still free at this point, but an output may not take them.
    EXPECT_EQ(Open(c, true).result, 1u) << "no free descriptor";

    // Input tags are counted apart from output tags.
    const Opened input = Open(c, false);
    EXPECT_EQ(input.index, 0u);
    // Output tags 1 to 3 are all in use here, and the input still gets 1.
    EXPECT_EQ(input.tag, 1);

    // A closed stream gives its descriptor and tag back to the next opener.
    ASSERT_EQ(c.CloseStream(first.index), 0u);
    const Opened again = Open(c, true);
    // Descriptors 3 and 4 are still held with tags 2 and 3, so the freed pair is the one
    // available.
    EXPECT_EQ(again.index, 2u);
    EXPECT_EQ(again.tag, 1);
}

TEST(StreamSlots, ABidirectionalDescriptorCarriesItsDirectionAndTag) {
    struct Row {
        bool output;
        BYTE dir;
    };
    // Both directions use a rig whose single descriptor is bidirectional, so index 0 serves each
    // and the direction must come from the register's DIR bit.
    for (const Row row : {Row{true, 1}, Row{false, 0}}) {
        SCOPED_TRACE(row.output ? "output" : "input");
        ControllerRig rig;
        rig.Add({.inputStreams = 0, .outputStreams = 0, .bidirectionalStreams = 1});
        ASSERT_EQ(rig.Init(), 0u);
        const Opened opened = Open(rig.Controller(), row.output);
        ASSERT_EQ(opened.result, 0u);
        EXPECT_EQ(opened.index, 0u);
        ASSERT_EQ(rig.Controller().ProgramStream(opened.index), 0u);
        EXPECT_EQ(SDnCTL2::DIR::Get(Ctl2(rig.Hda(), 0)), row.dir);
        // Compared with the tag the allocation handed out, so the register and the caller must
        // agree on the stream's tag.
        EXPECT_EQ(SDnCTL2::STRM::Get(Ctl2(rig.Hda(), 0)), opened.tag);
    }
}

TEST(StreamSlots, AResetThatDoesNotCompleteFailsTheOpenAndClaimsNothing) {
    struct Row {
        const char* what;
        DWORD setUs, clearUs;
    };
    const Row rows[] = {{"SRST never sets", kNever, 1}, {"SRST never clears", 1, kNever}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ControllerRig rig;
        rig.Add({.outputStreams = 1});
        ASSERT_EQ(rig.Init(), 0u);
        // Set after Init, so the controller comes up normally and the stuck reset is met by the
        // open alone.
        rig.Hda().SetStreamDelays(row.setUs, row.clearUs, 1);
        EXPECT_EQ(Open(rig.Controller(), true).result, 1u);
        // The slot and its tag are still free once the descriptor behaves.
        rig.Hda().SetStreamDelays(1, 1, 1);
        const Opened opened = Open(rig.Controller(), true);
        EXPECT_EQ(opened.result, 0u);
        // Tags are given out lowest first, so a tag kept by the failed open would make this one 2.
        EXPECT_EQ(opened.tag, 1);
    }
}

TEST(StreamSlots, ARunBitThatNeverFollowsFailsTheRun) {
    ControllerRig rig;
    rig.Add({.streamRunUs = kNever});
    ASSERT_EQ(rig.Init(), 0u);
    // StartOutput programs the stream but leaves the run bit clear, so the stuck bit is first met
    // by SetStreamRun below.
    const DWORD index = rig.StartOutput(Pcm(48000, 2, 16), 4096, nullptr);
    EXPECT_EQ(rig.Controller().SetStreamRun(index, 1), 1u);
}

TEST(StreamSlots, BadArgumentsAreRefused) {
    ControllerRig rig;
    rig.Add({});
    ASSERT_EQ(rig.Init(), 0u);
    CHDController& c = rig.Controller();
    WAVEFORMATEX format = Pcm(48000, 2, 16), bad = Pcm(48000, 2, 12);
    DWORD index = 0, fifo = 0, position = 0;
    WORD word = 0;
    BYTE tag = 0;
    // A null pointer, an unusable format or a bad index gives 11; a usable index whose slot is not
    // claimed gives 1 from AllocateStreamBuffer.
    EXPECT_EQ(c.OpenOutputStream(nullptr, FALSE, &index, &word), 11u);
    EXPECT_EQ(c.OpenOutputStream(&format, FALSE, nullptr, &word), 11u);
    EXPECT_EQ(c.OpenInputStream(&format, &index, nullptr), 11u);
    EXPECT_EQ(c.OpenOutputStream(&bad, FALSE, &index, &word), 11u);
    EXPECT_EQ(c.AllocateStreamBuffer(30, 4096, &tag, &fifo), 11u);
    EXPECT_EQ(c.AllocateStreamBuffer(4, 4096, nullptr, &fifo), 11u);
    EXPECT_EQ(c.AllocateStreamBuffer(4, 4096, &tag, &fifo), 1u) << "the slot is not claimed";
    EXPECT_EQ(c.GetLinkPosition(30, &position), 11u);
    // An unclaimed slot has no frame size to round its position by.
    EXPECT_EQ(c.GetLinkPosition(4, &position), 11u);
    PVOID buffer = nullptr;
    DWORD size = 0;
    // Index 30 gives 1 here, where AllocateStreamBuffer and GetLinkPosition give 11.
    EXPECT_EQ(c.GetStreamBuffer(30, &buffer, &size), 1u);
    EXPECT_EQ(platform::LiveCommonBuffers(), 1u) << "only the ring buffer is left";
}

TEST(StreamSlots, AFailedBufferAllocationLeavesTheSlotClaimedForItsOpenerToClose) {
    ControllerRig rig;
    rig.Add({});
    ASSERT_EQ(rig.Init(), 0u);
    CHDController& c = rig.Controller();
    WAVEFORMATEX format = Pcm(48000, 2, 16);
    DWORD index = 0, fifo = 0;
    WORD word = 0;
    BYTE tag = 0;
    ASSERT_EQ(c.OpenOutputStream(&format, FALSE, &index, &word), 0u);
    // Failing the second allocation lets the data buffer succeed first; the count returning to 1
    // shows that it was freed again when the list could not be had.
    for (unsigned which : {1u, 2u}) {  // the data buffer, then the list
        platform::FailNthCommonBuffer(which);
        EXPECT_EQ(c.AllocateStreamBuffer(index, 4096, &tag, &fifo), 7u);
        EXPECT_EQ(platform::LiveCommonBuffers(), 1u);
    }
    // The same index works without another open, so the earlier failures did not give up the
    // claim.
    ASSERT_EQ(c.AllocateStreamBuffer(index, 4096, &tag, &fifo), 0u);
    EXPECT_EQ(c.AllocateStreamBuffer(index, 4096, &tag, &fifo), 1u) << "a second buffer";
    // The ring buffer, the stream's data buffer and its descriptor list; the refused second
    // allocation adds nothing.
    EXPECT_EQ(platform::LiveCommonBuffers(), 3u);
    ASSERT_EQ(c.CloseStream(index), 0u);
    EXPECT_EQ(platform::LiveCommonBuffers(), 1u);
}

TEST(StreamSlots, TheBufferIsWholeFramesSplitInTwoHalvesWithCompletionInterrupts) {
    struct Row {
        DWORD request;
        DWORD first, second;
        bool misaligned;  // the second half is off a 128-byte boundary
    };
    // Frames are 4 bytes, so 4097 is cut to 4096. The first half is rounded down to a multiple of
    // 128 and the second takes the rest: 1000 / 2 = 500 becomes 384, leaving 616, and 130 becomes
    // 128, leaving 132. For 200 the half of 100 would round to nothing, so it stays 100 and the
    // second half starts off the boundary.
    const Row rows[] = {
        {4097, 2048, 2048, false}, {200, 100, 100, true}, {1000, 384, 616, false}, {260, 128, 132, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.request << " bytes");
        ControllerRig rig;
        rig.Add({});
        ASSERT_EQ(rig.Init(), 0u);
        const DWORD index = rig.StartOutput(Pcm(44100, 2, 16), row.request, nullptr);
        PVOID buffer = nullptr;
        DWORD size = 0;
        ASSERT_EQ(rig.Controller().GetStreamBuffer(index, &buffer, &size), 0u);
        EXPECT_EQ(size, row.first + row.second);

        // The list the descriptor points at, read from the board's memory.
        auto& regs = rig.Hda().Registers();
        const DWORD bdl = regs.Peek(StreamDescriptors::At<SDnBDPL>(index));
        EXPECT_EQ(regs.Peek(StreamDescriptors::At<SDnBDPU>(index)), 0u);
        BdlEntry entries[2];
        // The descriptor registers hold a physical address, so the list is read through the
        // board's memory and not through a driver pointer.
        ASSERT_TRUE(rig.Board().Memory().Read(bdl, entries, sizeof entries));
        const DWORD data = entries[0].addressLow;
        EXPECT_EQ(entries[0].addressHigh, 0u);
        EXPECT_EQ(entries[0].length, row.first);
        // The halves are contiguous in physical memory, which lets the driver treat the two
        // entries as one buffer.
        EXPECT_EQ(entries[1].addressLow, data + row.first);
        EXPECT_EQ(entries[1].length, row.second);
        // Bit 0 asks for an interrupt on completion; with it on both entries the driver hears of
        // each finished half.
        EXPECT_EQ(entries[0].flags, 1u);
        EXPECT_EQ(entries[1].flags, 1u);
        // The driver's view of the buffer is that memory.
        std::memset(buffer, 0x5A, size);
        // The last byte is checked because it lies in the second half, so the driver's mapping
        // must span both entries.
        EXPECT_EQ(rig.Board().PhysicalMemory(data, size)[size - 1], 0x5A);

        // The simulated controller reports a misaligned entry once the stream runs, so the flags
        // are checked after it has been started and time has advanced.
        ASSERT_EQ(rig.Controller().SetStreamRun(index, 1), 0u);
        ASSERT_TRUE(rig.Hda().Advance(10));
        EXPECT_EQ(rig.Hda().Flags().size(), row.misaligned ? 1u : 0u);
        for (const auto& flag : rig.Hda().Flags()) EXPECT_NE(flag.find("not 128-byte aligned"), std::string::npos);
    }
}

TEST(StreamSlots, ProgrammingWritesTheDescriptorAndEnablesItsInterrupts) {
    ControllerRig rig;
    rig.Add({.inputStreams = 1, .outputStreams = 2});
    ASSERT_EQ(rig.Init(), 0u);
    // An earlier stream takes descriptor 1 and tag 1, so the one checked below has to use its own
    // registers and keep the first one's interrupt enable.
    rig.StartOutput(Pcm(44100, 2, 16), 4096, nullptr);
    const DWORD index = rig.StartOutput(Pcm(44100, 2, 16), 4096, nullptr);
    ASSERT_EQ(index, 2u);
    auto& regs = rig.Hda().Registers();
    // The argument only carries the register's type, from which the template works out the address
    // for this descriptor.
    auto at = [&](auto reg) { return regs.Peek(StreamDescriptors::At<decltype(reg)>(index)); };
    EXPECT_EQ(SDnCTL2::STRM::Get(Ctl2(rig.Hda(), index)), 2);
    // The mask keeps the reset bit 0, the run bit 1 and the three interrupt enables in bits 2 to
    // 4; 0x1C is those enables alone.
    EXPECT_EQ(at(SDnCTL{}) & 0x1F, 0x1Cu) << "IOCE, FEIE and DEIE; not running, not in reset";
    EXPECT_EQ(at(SDnCBL{}), 4096u);
    EXPECT_EQ(at(SDnFMT{}), 0x4011u);
    // The last valid index, so 1 stands for a list of two entries.
    EXPECT_EQ(at(SDnLVI{}), 1u);
    // Bits 31 and 30 are the global and controller enables; descriptors 1 and 2 add 0x2 and 0x4,
    // which make the 6.
    EXPECT_EQ(regs.Peek(INTCTL::kOffset), 0xC0000006u) << "GIE, CIE and both streams' enables";
    EXPECT_TRUE(rig.Hda().Flags().empty());
}

}  // namespace
