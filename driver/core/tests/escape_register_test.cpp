// The register, I2C, EDID, capture-decoder, mode-table and mode-information
// escapes, checked against what the simulated chip and its I2C devices hold.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "driver/core/tests/escape_fixture.h"
#include "sim/i2c/i2c_buses.h"
#include "sim/i2c/i2c_devices.h"

namespace escape_test {
namespace {

// Puts a device on the simulated bus at the same address number the escape later names, such as
// 0x88 on port 0x2C. Tests preload it with Set and check writes with Get, so neither step depends
// on the driver's own I2C code.
sim::i2c::RegisterDevice& AttachRegisterDevice(sim::Board& board, BYTE port, BYTE address) {
    sim::i2c::I2CBus* bus = board.Find<sim::i2c::I2CBuses>()->Port(port);
    EXPECT_NE(bus, nullptr);
    return bus->Attach<sim::i2c::RegisterDevice>(address);
}

// Register access: one write sub-function and the read that must see it.
struct RegisterCase {
    const char* name;
    DWORD write;      // sub-function
    DWORD read;
    // With the CR sub-functions, a number from 0x100 up means a sequencer register: 0x14E reaches
    // SR4E.
    DWORD number;     // a
    // May be wider than the register: 0x15A goes to CR3F, which must then hold 0x5A.
    DWORD value;      // b
    DWORD onChip;     // what the simulated chip must hold afterwards
    // One byte for CR and SR reads, four for a word of the register window.
    size_t answerBytes;
    // RK10-RK80's 2D engines take every word from 0x200000 up as host data,
    // which keeps none of them: a word up there reads back only on a chip
    // without one (RK40).
    WORD chipId = BoardSetup{}.chipId;
};
// GoogleTest finds this by argument lookup and prints the case's name in failures instead of its
// raw bytes.
void PrintTo(const RegisterCase& c, std::ostream* os) { *os << c.name; }

const RegisterCase RegisterCases[] = {
    {"CrtcRegister", REGISTER_ACCESS_WRITE_CR, REGISTER_ACCESS_READ_CR, 0x3F, 0x15A, 0x5A, 1},
    {"SequencerByRegisterNumber", REGISTER_ACCESS_WRITE_CR, REGISTER_ACCESS_READ_CR, 0x14E, 0x3C, 0x3C, 1},
    {"SequencerByIndex", REGISTER_ACCESS_WRITE_SR, REGISTER_ACCESS_READ_SR, 0x4E, 0xC3, 0xC3, 1},
    {"WindowWord", REGISTER_ACCESS_WRITE_MMIO, REGISTER_ACCESS_READ_MMIO, 0x2EC, 0x12345678, 0x12345678, 4},
    {"LastWindowWord", REGISTER_ACCESS_WRITE_MMIO, REGISTER_ACCESS_READ_MMIO, 0x7FFFFC, 0xCAFEF00D, 0xCAFEF00D, 4, 0x3343},
};

class RegisterAccess : public ::testing::TestWithParam<RegisterCase> {};

TEST_P(RegisterAccess, WritesTheChipAndReadsItBack) {
    const RegisterCase& c = GetParam();
    EscapeBoard board({.chipId = c.chipId});
    ASSERT_TRUE(board.Ready());
    // The escape writes whatever word its caller names, not one of the driver's choosing.
    if (c.write == REGISTER_ACCESS_WRITE_MMIO) board.Board().Mmio().DeclareStorage("named by the caller", c.number);
    EXPECT_EQ(board.Escape(RegisterAccessEscape, {c.write, c.number, c.value, 0}), 1);
    // The register is looked up in the simulated chip itself, so a write and a read that were
    // wrong in the same way could not hide each other. The cast to BYTE turns 0x14E into index
    // 0x4E.
    DWORD onChip = 0;
    if (c.write == REGISTER_ACCESS_WRITE_MMIO)
        onChip = board.Board().MmioLatch(c.number);
    else if (c.write == REGISTER_ACCESS_WRITE_SR || c.number >= 0x100)
        onChip = board.Board().SR(static_cast<BYTE>(c.number));
    else
        onChip = board.Board().CR(static_cast<BYTE>(c.number));
    EXPECT_EQ(onChip, c.onChip);

    GuardedBuffer answer(c.answerBytes);
    // The 16 is the input size: four DWORDs holding the sub-function, the number and two zeros.
    EXPECT_EQ(board.Escape(RegisterAccessEscape, std::vector<DWORD>{c.read, c.number, 0, 0}.data(), 16,
                           answer.Data(), static_cast<ULONG>(c.answerBytes)),
              1);
    // Starts at zero because a one-byte answer fills only the low byte, and the comparison covers
    // all 32 bits.
    DWORD read = 0;
    std::memcpy(&read, answer.Data(), c.answerBytes);
    EXPECT_EQ(read, c.onChip);
}

// GoogleTest builds the test names from these strings, so each must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Escapes, RegisterAccess, ::testing::ValuesIn(RegisterCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RegisterAccessEscapes, QueryAndZeroSubFunctions) {
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    std::vector<DWORD> out = {0x100};
    EXPECT_EQ(board.Escape(RegisterAccessEscape, {REGISTER_ACCESS_QUERY, 0, 0, 0}, &out), 1);
    EXPECT_EQ(out[0], 0x13Fu);
    GuardedBuffer zero(1);
    EXPECT_EQ(board.Escape(RegisterAccessEscape, std::vector<DWORD>{REGISTER_ACCESS_ZERO, 0, 0, 0}.data(), 16,
                           zero.Data(), 1),
              1);
    EXPECT_EQ(zero.Data()[0], 0);
    // Unknown sub-functions do nothing and answer 1.
    const size_t writes = board.Board().Mmio().Log().Size();
    EXPECT_EQ(board.Escape(RegisterAccessEscape, {13, 0x17, 0, 0}, &out), 1);
    // An unchanged log length shows that the unknown sub-function 13 wrote no memory-mapped
    // register.
    EXPECT_EQ(board.Board().Mmio().Log().Size(), writes);
}

TEST(RegisterAccessEscapes, I2CSubFunctionsReachPorts31And2C) {
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    sim::i2c::RegisterDevice& device = AttachRegisterDevice(board.Board(), 0x2C, 0x88);
    device.Set(0x12, 0x77);

    GuardedBuffer byte(1);
    // Port 0x31 carries the monitor's EEPROM: byte 8 is its maker's first byte.
    EXPECT_EQ(board.Escape(RegisterAccessEscape, std::vector<DWORD>{REGISTER_ACCESS_READ_I2C31, 0xA0, 8, 0}.data(),
                           16, byte.Data(), 1),
              1);
    EXPECT_EQ(byte.Data()[0], 0x10);
    EXPECT_EQ(board.Escape(RegisterAccessEscape, std::vector<DWORD>{REGISTER_ACCESS_READ_I2C2C, 0x88, 0x12, 0}.data(),
                           16, byte.Data(), 1),
              1);
    EXPECT_EQ(byte.Data()[0], 0x77);
    // The input is sub-function, device address, register and value. Only the low byte of the
    // value goes out: 0x1A5 is stored as 0xA5.
    EXPECT_EQ(board.Escape(RegisterAccessEscape, {REGISTER_ACCESS_WRITE_I2C2C, 0x88, 0x13, 0x1A5}), 1);
    EXPECT_EQ(device.Get(0x13), 0xA5);
}

TEST(I2CAccessEscapes, ReadAndWriteOnPort31) {
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    sim::i2c::RegisterDevice& device = AttachRegisterDevice(board.Board(), kMonitorPort, 0x40);
    device.Set(0x05, 0x9C);
    // Filled with ones so that the check for 0x9C also proves the upper 24 bits of the answer are
    // cleared.
    std::vector<DWORD> out = {0xFFFFFFFF};
    EXPECT_EQ(board.Escape(I2CAccessEscape, {I2C_ACCESS_READ, 0x40, 0x05, 0}, &out), 1);
    EXPECT_EQ(out[0], 0x9Cu);
    EXPECT_EQ(board.Escape(I2CAccessEscape, {I2C_ACCESS_WRITE, 0x40, 0x06, 0x3E}), 1);
    EXPECT_EQ(device.Get(0x06), 0x3E);
    // A device that never answers reads 0xFF.
    EXPECT_EQ(board.Escape(I2CAccessEscape, {I2C_ACCESS_READ, 0x42, 0x05, 0}, &out), 1);
    // The word held 0x9C from the read before, so 0xFF is a fresh answer. Nothing was attached at
    // 0x42.
    EXPECT_EQ(out[0], 0xFFu);
}

TEST(CaptureDecoderEscapes, AddressesAndAccessOnTheNamedPort) {
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    sim::i2c::RegisterDevice& decoder = AttachRegisterDevice(board.Board(), 0x26, 0xB0);
    decoder.Set(0x00, 0x61);
    // No capture chain carries the second decoder variant: the first addresses.
    std::vector<DWORD> out = {0};
    EXPECT_EQ(board.Escape(CaptureDecoderEscape, {CAPTURE_DECODER_PATH0, 0, 0, 0}, &out), 1);
    EXPECT_EQ(out[0], 0xB0u);
    EXPECT_EQ(board.Escape(CaptureDecoderEscape, {CAPTURE_DECODER_PATH1, 0, 0, 0}, &out), 1);
    EXPECT_EQ(out[0], 0xD0u);
    // Byte 4 the value, byte 5 the port.
    EXPECT_EQ(board.Escape(CaptureDecoderEscape, {CAPTURE_DECODER_WRITE, 0x2642, 0xB0, 0x07}), 1);
    // The second input word packs both: 0x2642 is port 0x26 and value 0x42. The device address and
    // the register follow in words three and four.
    EXPECT_EQ(decoder.Get(0x07), 0x42);
    GuardedBuffer byte(1);
    // A read uses the same layout with the value byte left zero, so 0x2600 names port 0x26 alone.
    EXPECT_EQ(board.Escape(CaptureDecoderEscape, std::vector<DWORD>{CAPTURE_DECODER_READ, 0x2600, 0xB0, 0x00}.data(),
                           16, byte.Data(), 1),
              1);
    EXPECT_EQ(byte.Data()[0], 0x61);
}

TEST(ReadEdidEscapes, AnswersBytes35To125OfTheFirstMonitor) {
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    const std::vector<BYTE> edid = MonitorEdid();
    GuardedBuffer out(EDID_ESCAPE_BYTES);
    ASSERT_EQ(board.Escape(ReadEdidEscape, nullptr, 0, out.Data(), EDID_ESCAPE_BYTES), 1);
    // The end is exclusive, which makes 126 - 35 = 91 bytes. In an EDID block, these run from the
    // established timings to the end of the last descriptor, leaving out the extension count and
    // the checksum.
    EXPECT_EQ(out.Bytes(), std::vector<BYTE>(edid.begin() + 35, edid.begin() + 126));
}

TEST(ReadEdidEscapes, WithoutAMonitorAnswersMinusOne) {
    EscapeBoard board({.monitor = false});
    ASSERT_TRUE(board.Ready());
    GuardedBuffer out(EDID_ESCAPE_BYTES);
    EXPECT_EQ(board.Escape(ReadEdidEscape, nullptr, 0, out.Data(), EDID_ESCAPE_BYTES), -1);
    // On failure the caller's buffer must keep its fill; the -1 is the only answer.
    EXPECT_TRUE(out.AllFill());
}

TEST(ModeTableEscapes, AnswerARowOrTheNumberOfChoices) {
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    // The output buffer carries the row number in and the row out: 7 stays in the first word, and
    // width, height, colour depth and refresh rate follow.
    std::vector<DWORD> out = {7, 0, 0, 0, 0};
    EXPECT_EQ(board.Escape(ModeTableEscape, {}, &out), 1);
    EXPECT_EQ(out, (std::vector<DWORD>{7, 1024, 768, 8, 60}));

    // Past the table, without an LCD and with SetModeByEDID 0: 222 choices.
    std::vector<DWORD> count = {500};
    EXPECT_EQ(board.Escape(ModeTableEscape, {}, &count), 1);
    EXPECT_EQ(count[0], 222u);
}

TEST(ModeTableEscapes, WithTheBestEdidModeTheCustomRowCounts) {
    // Both values are stored before the board is built, so that the driver's start-up can find
    // them.
    SetDriverDword(u"SetModeByEDID", 2);
    SetDriverDword(u"PreferBpp", 16);
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    std::vector<DWORD> count = {223};
    EXPECT_EQ(board.Escape(ModeTableEscape, {}, &count), 1);
    // One more than the 222 choices counted without these settings: the custom row is the extra
    // one.
    EXPECT_EQ(count[0], 223u);
}

TEST(ModeInfoEscapes, AnswerTheRowHeightFirst) {
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    std::vector<DWORD> out(6, 0xEEEEEEEE);
    // Unlike the mode table escape, the index comes in the input buffer. The answer is 1, height,
    // width, colour depth, refresh rate and the index again.
    EXPECT_EQ(board.Escape(ModeInfoEscape, {2, 0, 0, 0}, &out), 1);
    EXPECT_EQ(out, (std::vector<DWORD>{1, 480, 640, 32, 60, 2}));
    out.assign(6, 0xEEEEEEEE);
    // 223 has no row: the call still returns 1, but the first word is 0 and the other five stay
    // untouched.
    EXPECT_EQ(board.Escape(ModeInfoEscape, {223, 0, 0, 0}, &out), 1);
    EXPECT_EQ(out, (std::vector<DWORD>{0, 0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE}));
}

// Each row answers 1, height, width, dual channel, flag bit 0 and its index,
// as the panel table has them.
TEST(PanelInfoEscapes, EveryRowOfThePanelTable) {
    struct Row {
        DWORD width, height, flags;
    };
    // Several rows share a size and differ only in flags, such as 1024x768 with 0x01, 0x11, 0x00
    // and 0x10, so matching sizes alone would not show that the right row was answered.
    const Row rows[22] = {
        {640, 480, 0x01},   {800, 600, 0x01},   {1024, 768, 0x01}, {1280, 768, 0x01},  {1280, 1024, 0x11},
        {1400, 1050, 0x11}, {1600, 1200, 0x11}, {1280, 800, 0x01}, {800, 480, 0x01},   {1024, 768, 0x11},
        {1024, 768, 0x00},  {1024, 768, 0x10},  {1280, 768, 0x00}, {1280, 1024, 0x10}, {1400, 1050, 0x10},
        {1600, 1200, 0x10}, {1360, 768, 0x00},  {1368, 768, 0x00}, {640, 240, 0x01},   {1440, 900, 0x11},
        {1440, 900, 0x10},  {1024, 600, 0x01},
    };
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    for (DWORD i = 0; i < 22; ++i) {
        std::vector<DWORD> out(6, 0xEEEEEEEE);
        EXPECT_EQ(board.Escape(PanelInfoEscape, {i, 0, 0, 0}, &out), 1);
        // Row 4, {1280, 1024, 0x11}, must answer {1, 1024, 1280, 1, 1, 4}: bit 4 of the flags
        // gives the dual channel word and bit 0 the one after it.
        EXPECT_EQ(out, (std::vector<DWORD>{1, rows[i].height, rows[i].width, (rows[i].flags >> 4) & 1,
                                           rows[i].flags & 1, i}))
            << "row " << i;
    }
}

TEST(PanelInfoEscapes, AnIndexPastTheTableAnswersZero) {
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    std::vector<DWORD> out(6, 0xEEEEEEEE);
    // 22 is the first index past rows 0 to 21. The miss shows in the first output word, not in the
    // escape's result.
    EXPECT_EQ(board.Escape(PanelInfoEscape, {22, 0, 0, 0}, &out), 1);
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[1], 0xEEEEEEEEu);
}

TEST(RegisterAccessEscapes, SwitchSubFunctionKeepsTheActiveOutputsForZero) {
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    ASSERT_TRUE(board.Monitor()->Received().has_value());
    // Mask 0 switches to ActiveDevices again: the monitor keeps its picture.
    EXPECT_EQ(board.Escape(RegisterAccessEscape, {REGISTER_ACCESS_SWITCH, 0, 0, 0}), 1);
    // Read again after the switch, so the size checked below comes from the picture the monitor
    // gets now.
    const auto received = board.Monitor()->Received();
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->timing.hActive, 640u);
    EXPECT_EQ(received->timing.vActive, 480u);
}

}  // namespace
}  // namespace escape_test
