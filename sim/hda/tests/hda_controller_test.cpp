// The simulated HD Audio controller as a driver sees it: the reset handshake
// on the virtual microsecond clock, interrupt status and the line, the
// command ring engine with the codec bus, and the verb engine over codec data.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "audio/regs/controller_regs.h"
#include "platform/ddk.h"
#include "platform/hardware.h"
#include "sim/hda/hda_controller.h"

namespace {

using namespace hda;
using sim::hda::ControllerConfig;
using sim::hda::HdaController;

DWORD Verb(BYTE codec, BYTE nid, DWORD verb) { return DWORD{codec} << 28 | DWORD{nid} << 20 | verb; }

class SimulatedController : public ::testing::Test {
protected:
    HdaController& Make(ControllerConfig config = {}) {
        hda_ = &board_.Attach<HdaController>(board_, std::move(config));
        board_.Install();
        return *hda_;
    }
    // Out of reset, with both rings in one page of system RAM and running.
    void StartRings() {
        hda_->Write(GCTL::kOffset, 4, 1);
        StallExecution(hda_->Config().leaveResetUs);
        ASSERT_TRUE(board_.Memory().Allocate(4096, 4096, &ring_));
        hda_->Write(CORBLBASE::kOffset, 4, ring_);
        hda_->Write(RIRBLBASE::kOffset, 4, ring_ + 1024);
        hda_->Write(RIRBCTL::kOffset, 1, RIRBCTL::RIRBDMAEN::kMask);
        hda_->Write(CORBCTL::kOffset, 1, CORBCTL::CORBRUN::kMask);
        StallExecution(hda_->Config().runUs);
        ASSERT_TRUE(hda_->CorbRunning());
        ASSERT_TRUE(hda_->RirbRunning());
    }
    void Send(BYTE slot, DWORD command) {
        board_.Memory().Write(ring_ + 4 * slot, &command, 4);
        hda_->Write(CORBWP::kOffset, 2, slot);
    }
    RirbEntry Response(BYTE slot) {
        RirbEntry entry{};
        board_.Memory().Read(ring_ + 1024 + 8 * slot, &entry, sizeof entry);
        return entry;
    }

    sim::Board board_{{.displayPresent = false}};
    HdaController* hda_ = nullptr;
    DWORD ring_ = 0;
};

TEST_F(SimulatedController, ResetAndCodecPresenceFollowTheirDelaysOnTheVirtualClock) {
    auto& hda = Make({.enterResetUs = 3, .leaveResetUs = 5, .codecWakeUs = 10});
    hda.Codecs().Plug(0, sim::hda::IdentityCodec(0x11060397, 0));
    hda.Codecs().Plug(3, sim::hda::IdentityCodec(0x10EC0880, 0));
    EXPECT_EQ(hda.Read(GCTL::kOffset, 4) & 1, 0u);
    hda.Write(GCTL::kOffset, 4, 1);
    StallExecution(4);
    EXPECT_EQ(hda.Read(GCTL::kOffset, 4) & 1, 0u);
    StallExecution(1);
    EXPECT_EQ(hda.Read(GCTL::kOffset, 4) & 1, 1u);
    StallExecution(9);
    EXPECT_EQ(hda.Read(STATESTS::kOffset, 2), 0u);
    StallExecution(1);
    EXPECT_EQ(hda.Read(STATESTS::kOffset, 2), 0x0009u);
    hda.Write(STATESTS::kOffset, 2, 0x0001);  // write 1 to clear
    EXPECT_EQ(hda.Read(STATESTS::kOffset, 2), 0x0008u);

    // Entering reset takes every register back to its reset value.
    hda.Write(CORBLBASE::kOffset, 4, 0x01000000);
    hda.Write(GCTL::kOffset, 4, 0);
    StallExecution(3);
    EXPECT_EQ(hda.Read(GCTL::kOffset, 4), 0u);
    EXPECT_EQ(hda.Registers().Peek(CORBLBASE::kOffset), 0u);
    EXPECT_EQ(hda.Read(STATESTS::kOffset, 2), 0u);
    // Writes while in reset change nothing and are flagged.
    hda.Write(CORBLBASE::kOffset, 4, 0x02000000);
    EXPECT_EQ(hda.Registers().Peek(CORBLBASE::kOffset), 0u);
    EXPECT_EQ(hda.Flags().size(), 1u);
}

TEST_F(SimulatedController, InterruptStatusComesFromEnabledSourcesAndDrivesTheLine) {
    auto& hda = Make({.irq = 9});
    hda.Codecs().Plug(0, sim::hda::IdentityCodec(0x11060397, 0));
    StartRings();
    const DWORD sd1Sts = StreamDescriptors::At<SDnSTS>(1), sd1Ctl = StreamDescriptors::At<SDnCTL>(1);

    // A finished buffer on stream 1 without IOCE is no interrupt; with IOCE
    // it shows in SIS, and with SIE and GIE it raises the line.
    hda.Registers().Poke(sd1Sts, SDnSTS::BCIS::kMask);
    hda.CatchUp();
    EXPECT_EQ(hda.Read(INTSTS::kOffset, 4), 0u);
    hda.Write(sd1Ctl, 1, SDnCTL::IOCE::kMask);
    EXPECT_EQ(hda.Read(INTSTS::kOffset, 4), 0x2u);
    hda.Write(INTCTL::kOffset, 4, 0x2);
    EXPECT_EQ(hda.Read(INTSTS::kOffset, 4), 0x80000002u);
    EXPECT_FALSE(platform::InterruptLineAsserted(9));
    hda.Write(INTCTL::kOffset, 4, 0x80000002);
    EXPECT_TRUE(hda.InterruptLine());
    EXPECT_TRUE(platform::InterruptLineAsserted(9));
    hda.Write(sd1Sts, 1, SDnSTS::BCIS::kMask);  // acknowledged
    EXPECT_FALSE(platform::InterruptLineAsserted(9));

    // A response with RINTCTL is controller status: CIS, and GIS once CIE is on.
    hda.Write(RIRBCTL::kOffset, 1, RIRBCTL::RIRBDMAEN::kMask | RIRBCTL::RINTCTL::kMask);
    Send(1, Verb(0, 0, 0xF0000));
    EXPECT_EQ(hda.Read(INTSTS::kOffset, 4), 0x40000000u);
    hda.Write(INTCTL::kOffset, 4, 0xC0000000);
    EXPECT_TRUE(platform::InterruptLineAsserted(9));
    hda.Write(RIRBSTS::kOffset, 1, RIRBSTS::RINTFL::kMask);
    EXPECT_EQ(hda.Read(INTSTS::kOffset, 4), 0u);
    EXPECT_FALSE(platform::InterruptLineAsserted(9));
}

TEST_F(SimulatedController, TheCommandRingRoutesEachCommandToItsCodecAndWritesTheAnswerAfterIt) {
    auto& hda = Make({.corbSizes = {16}, .rirbSizes = {16}});
    hda.Codecs().Plug(0, sim::hda::IdentityCodec(0x11060397, 0x00100100));
    hda.Codecs().Plug(2, sim::hda::IdentityCodec(0x10EC0880, 0x00100000));
    StartRings();

    Send(1, Verb(2, 0, 0xF0000));  // vendor and device of codec 2
    EXPECT_EQ(hda.CorbReadPointer(), 1);
    EXPECT_EQ(hda.RirbWritePointer(), 1);
    EXPECT_EQ(Response(1).response, 0x10EC0880u);
    EXPECT_EQ(Response(1).extended, 2u);

    // Two at once; one to an empty address, which answers nothing.
    board_.Memory().Write(ring_ + 8, std::array<DWORD, 2>{Verb(0, 0, 0xF0002), Verb(5, 0, 0xF0000)}.data(), 8);
    hda.Write(CORBWP::kOffset, 2, 3);
    EXPECT_EQ(hda.CorbReadPointer(), 3);
    EXPECT_EQ(hda.RirbWritePointer(), 2);
    EXPECT_EQ(Response(2).response, 0x00100100u);
    const std::vector<sim::hda::VerbLogEntry> log = {{2, 0, 0xF00, 0x00, 0x10EC0880},
                                                     {0, 0, 0xF00, 0x02, 0x00100100}};
    EXPECT_EQ(hda.Codecs().Log(), log);

    // Unsolicited responses are dropped while GCTL.UNSOL is clear.
    hda.InjectUnsolicited(0, 0x1234);
    EXPECT_EQ(hda.DroppedUnsolicited(), 1u);
    EXPECT_EQ(hda.RirbWritePointer(), 2);
    hda.Write(GCTL::kOffset, 4, GCTL::CRST::kMask | GCTL::UNSOL::kMask);
    hda.InjectUnsolicited(0, 0x1234);
    EXPECT_EQ(Response(3).response, 0x1234u);
    EXPECT_EQ(Response(3).extended, RirbEntry::UNSOL::kMask);

    // Resetting the RIRB write pointer; moving a ring's base while it runs is flagged.
    hda.Write(RIRBWP::kOffset, 2, RIRBWP::RST::kMask);
    EXPECT_EQ(hda.Read(RIRBWP::kOffset, 2), 0u);
    EXPECT_TRUE(hda.Flags().empty());
    hda.Write(CORBLBASE::kOffset, 4, ring_ + 2048);
    ASSERT_EQ(hda.Flags().size(), 1u);
    EXPECT_EQ(hda.Flags()[0], "CORBLBASE written while the ring runs");
}

TEST(SimulatedCodec, OneVerbEngineServesTheModelsData) {
    sim::hda::CodecModel model = sim::hda::IdentityCodec(0x11060397, 0x00100100, 1);
    model.nodes[2].parameters[sim::hda::kPinCaps] = 0x00000210;  // output capable, 50 % VRef
    sim::hda::Codec codec(model);
    struct Case {
        const char* what;
        BYTE nid;
        DWORD verb;
        DWORD response;
    };
    const Case cases[] = {
        {"vendor and device", 0, 0xF0000, 0x11060397},
        {"revision", 0, 0xF0002, 0x00100100},
        {"subordinate nodes of the root", 0, 0xF0004, 0x00010001},
        {"function group type", 1, 0xF0005, 0x01},
        {"widgets of the group", 1, 0xF0004, 0x00020001},
        {"a parameter the node lacks", 1, 0xF0012, 0},
        {"a node that does not exist", 9, 0xF0000, 0},
        {"a verb without state", 2, 0xF0900, 0},
        {"pin control: headphone and input dropped, 50 % VRef kept", 2, 0x707E1, 0},
        {"reads what the pin can hold", 2, 0xF0700, 0x41},
        {"a VRef the pin cannot make", 2, 0x70744, 0},
        {"reads no VRef", 2, 0xF0700, 0x40},
        {"configuration default, byte 3", 2, 0x71F90, 0},
        {"configuration default, byte 0", 2, 0x71C10, 0},
        {"reads both bytes", 2, 0xF1C00, 0x90000010},
        {"converter format set", 2, 0x24011, 0},
        {"converter format read", 2, 0xA0000, 0x4011},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(codec.Verb(c.nid, c.verb), c.response);
    }
}

}  // namespace
