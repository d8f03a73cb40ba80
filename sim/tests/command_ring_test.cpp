// The command regulator, the PCIe GART and the run parser driven by hand,
// without the driver: a ring of literal run words in system memory behind
// the chip's GART, the regulator programmed through its register pair, and
// the register writes the runs carry arriving in the register window.
#include <gtest/gtest.h>

#include <initializer_list>

#include "platform/ddk.h"
#include "sim/agp/command_regulator.h"
#include "sim/tests/mapped_board.h"

namespace {

constexpr DWORD kTableOffset = 0x100000;  // in video memory

class HandBuiltRing : public ::testing::Test {
protected:
    HandBuiltRing() {
        EXPECT_TRUE(b.mapped);
        // The runs write plain words where the chip decodes nothing.
        for (DWORD offset = 0x1100; offset <= 0x110C; offset += 4) b.board.Mmio().DeclareStorage("test scratch", offset);
        ring = static_cast<DWORD*>(AllocPhysMem(2 * 4096, PAGE_READWRITE, 0, 0, &physical));
        EXPECT_NE(ring, nullptr);
        // The table's two entries map GART pages 0 and 1 onto the ring's pages.
        auto* table = reinterpret_cast<DWORD*>(b.board.VideoMemory() + kTableOffset);
        table[0] = physical >> 12;
        table[1] = (physical >> 12) + 1;
        Sr(0x6A, 0x00);  // table offset bits 12-19
        Sr(0x6B, 0x01);  // bits 20-27
        Sr(0x7B, 0x01);  // an 8 KB table
        Sr(0x6C, 0x80);  // enabled, offset bit 28 clear
        Sr(0x6F, 0x80);  // flush
    }
    ~HandBuiltRing() override {
        if (ring) FreePhysMem(ring);
    }

    void Sr(BYTE index, BYTE value) {
        b.OutByte(0x3C4, index);
        b.OutByte(0x3C5, value);
    }
    // Ring-control words through the regulator's register pair.
    void Regulate(std::initializer_list<DWORD> words) {
        b.OutDword(0x41C, 0x00100000);
        for (DWORD w : words) b.OutDword(0x420, w);
    }
    void Put(DWORD unit, std::initializer_list<DWORD> words) {
        DWORD* p = ring + unit * 4;
        for (DWORD w : words) *p++ = w;
    }
    sim::agp::CommandRegulator& Regulator() { return *b.board.Find<sim::agp::CommandRegulator>(); }

    sim::testing::MappedBoard b{{.chipId = 0x5122}};  // RK70
    ULONG physical = 0;
    DWORD* ring = nullptr;
};

TEST_F(HandBuiltRing, RegisterRunsReachTheWindowUpToEachPause) {
    Put(0, {0xFE000000, 2, 0, 0xCC000000});           // two register pairs
    Put(1, {0x1100, 0xAA, 0x1104, 0xBB});
    Put(2, {0xCC000000, 0xCC000000, 0xCC000000, 0xCC000000});  // one-word no-ops
    Put(3, {0xFE000000, 1, 0, 0xCC000000});
    Put(4, {0x1108, 0xCC, 0xCC000000, 0xCC000000});
    Put(5, {0xFE000000, 1, 0, 0xCC000000});           // beyond the first pause
    Put(6, {0x110C, 0xDD, 0xCC000000, 0xCC000000});

    // Start 0 (with the flag these chips set), end 0x2000, pause at unit 4,
    // no jump, go.
    Regulate({0x60000001, 0x61000000, 0x62002000, 0x63000000, 0x64000040, 0x65000000, 0x66FFFFF0, 0x670000FF,
              0x680A0001});
    EXPECT_EQ(b.board.Mmio().Peek(0x1100), 0xAAu);
    EXPECT_EQ(b.board.Mmio().Peek(0x1104), 0xBBu);
    EXPECT_EQ(b.board.Mmio().Peek(0x1108), 0xCCu);
    EXPECT_EQ(b.board.Mmio().Peek(0x110C), 0u) << "ran past the pause";
    EXPECT_EQ(b.InDword(0x43C), 0x50u);  // fetch: the unit after the pause

    Regulate({0x64000060, 0x65000000});  // the pause moves on by two units
    EXPECT_EQ(b.board.Mmio().Peek(0x110C), 0xDDu);
    EXPECT_EQ(b.InDword(0x43C), 0x70u);
    EXPECT_TRUE(Regulator().Faults().Faults().empty());
}

TEST_F(HandBuiltRing, DiscardTakesEachKickAsDoneWithoutExecutingIt) {
    Put(0, {0xFE000000, 1, 0, 0xCC000000});
    Put(1, {0x1100, 0xAA, 0xCC000000, 0xCC000000});
    Regulator().SetMode(sim::agp::EngineMode::Discard);
    Regulate({0x60000001, 0x61000000, 0x62002000, 0x63000000, 0x64000010, 0x65000000, 0x66FFFFF0, 0x670000FF,
              0x680A0001});
    EXPECT_EQ(b.InDword(0x43C), 0x20u);  // fetch: the unit after the pause
    EXPECT_EQ(b.board.Mmio().Peek(0x1100), 0u) << "a discarded run reached the window";
    EXPECT_EQ(Regulator().Kicks(), 2u);
    EXPECT_TRUE(Regulator().Faults().Faults().empty());
}

TEST_F(HandBuiltRing, AJumpReturnsToTheStartAfterItsUnit) {
    Put(0, {0xFE000000, 1, 0, 0xCC000000});
    Put(1, {0x1100, 0x11, 0xCC000000, 0xCC000000});
    for (DWORD unit = 2; unit < 0x1F0; ++unit) Put(unit, {0xCC000000, 0xCC000000, 0xCC000000, 0xCC000000});
    Put(0x1F0, {0xFE000000, 1, 0, 0xCC000000});  // the lap's last run, at 0x1F00
    Put(0x1F1, {0x1104, 0x22, 0xCC000000, 0xCC000000});

    // The first lap up to the last run's header...
    Regulate({0x60000001, 0x61000000, 0x62002000, 0x63000000, 0x64001F00, 0x65000000, 0x66FFFFF0, 0x670000FF,
              0x680A0001});
    EXPECT_EQ(b.board.Mmio().Peek(0x1100), 0x11u);
    EXPECT_EQ(b.InDword(0x43C), 0x1F10u);

    // ...then the jump armed at its payload and the pause in the next lap,
    // whose first run was written over the first lap's.
    Put(1, {0x1100, 0x33, 0xCC000000, 0xCC000000});
    Regulate({0x66001F10, 0x67000000, 0x64000010, 0x65000000});
    EXPECT_EQ(b.board.Mmio().Peek(0x1104), 0x22u);
    EXPECT_EQ(b.board.Mmio().Peek(0x1100), 0x33u);
    EXPECT_EQ(Regulator().Jumps(), 1u);
    EXPECT_EQ(b.InDword(0x43C), 0x20u);
    EXPECT_TRUE(Regulator().Faults().Faults().empty());
}

TEST_F(HandBuiltRing, AHeaderOfNoKnownTypeIsAFaultAndTheRestIsDropped) {
    Regulator().Faults().SetReportFaults(false);
    Put(0, {0xFE7F0000, 1, 0, 0xCC000000});  // no such run type
    Put(1, {0x1100, 0x11, 0xCC000000, 0xCC000000});
    Regulate({0x60000001, 0x61000000, 0x62002000, 0x63000000, 0x64000010, 0x65000000, 0x66FFFFF0, 0x670000FF,
              0x680A0001});
    EXPECT_FALSE(Regulator().Faults().Faults().empty());
    EXPECT_EQ(b.board.Mmio().Peek(0x1100), 0u);
    EXPECT_EQ(b.InDword(0x43C), 0x20u);  // the regulator still reaches its pause
}

}  // namespace
