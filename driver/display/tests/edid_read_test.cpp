// Reading EDIDs from simulated monitors: over a DDC port, one byte per read,
// and over the integrated HDMI output's hardware controller with the E-DDC
// segment pointer.
#include <gtest/gtest.h>

#include <algorithm>

#include "driver/core/tests/i2c_board.h"
#include "driver/display/edid_parse.h"
#include "driver/display/edid_read.h"
#include "edid_fixture.h"
#include "platform/debug.h"

using edid_fixture::EdidImage;
using edid_fixture::VideoDataBlock;
using i2c_test::I2CBoard;
using sim::i2c::EdidEeprom;
using sim::i2c::I2CTransfer;

namespace {

// Compares whole lines, so the expected text must match exactly, including the lower-case hex of
// the port number.
bool LogHas(const std::string& line) {
    for (const std::string& l : platform::DebugLog())
        if (l == line) return true;
    return false;
}

// Signature, classification and image, as a detection runs them.
struct DdcRead {
    // Holds what one detection leaves behind. The destructor resets the record because ParseEdid
    // may have hung lists on it, and this way they are freed when a test ends early too.
    BYTE signature[EDID_SIGNATURE_SIZE] = {};
    MonitorInfo info{};
    DWORD accepted = 0;
    DWORD read = 0;
    std::vector<BYTE> image;
    ~DdcRead() { ResetMonitorInfo(&info); }
};

// The order matters: the signature feeds the classification, which fills in the extension count
// and block size, and these size the buffer before the image is read. One extension gives (1 + 1)
// * 128 = 256 bytes.
void ReadOverDdc(BYTE port, DdcRead* r) {
    ReadEdidSignature(port, r->signature);
    r->accepted = CheckEdidVersion(EdidSignatureLow(r->signature), EdidSignatureHigh(r->signature), &r->info);
    r->image.assign((r->info.extensionCount + 1) * r->info.blockSize, 0);
    r->read = ReadEdid(port, &r->info, r->image.data(), static_cast<DWORD>(r->image.size()));
}

EdidImage MonitorWithOneExtension() {
    EdidImage image;
    image.Put(54, EdidImage::Timing(148500, 1920, 280, 1080, 45));
    image.AddCea(3, 1, VideoDataBlock({0x90, 0x04}));
    return image;
}

TEST(ReadEdidDdc, ReadsSignatureAndImageOfAMonitor) {
    I2CBoard board;
    const EdidImage edid = MonitorWithOneExtension();
    board.Port(0x2C).Attach<EdidEeprom>(edid.Bytes());
    DdcRead r;
    ReadOverDdc(0x2C, &r);
    // The first byte is 0xFF because no device answers at 0xA2. Then come the first two header
    // bytes, version 1, revision 3 and the extension count 1.
    const BYTE expected[6] = {0xFF, 0x00, 0xFF, 0x01, 0x03, 0x01};
    EXPECT_EQ(std::vector<BYTE>(r.signature, r.signature + 6), std::vector<BYTE>(expected, expected + 6));
    EXPECT_EQ(r.accepted, 1u);
    EXPECT_EQ(r.info.kind, 0x118u);
    EXPECT_EQ(r.read, 1u);
    EXPECT_EQ(r.image, edid.Bytes());
}

TEST(ReadEdidDdc, Edid20DeviceBesideAnEdid13OneIsMarked) {
    I2CBoard board;
    board.Port(0x31).Attach<EdidEeprom>(EdidImage().Bytes());
    std::vector<BYTE> edid2(256, 0);
    edid2[0] = 0x20;
    // A second device on the same port at address 0xA2. Its first byte, 0x20, becomes signature
    // byte 0 and changes the kind from 0x108 to 0x309.
    board.Port(0x31).Attach<EdidEeprom>(edid2, 0xA2, false);
    DdcRead r;
    ReadOverDdc(0x31, &r);
    EXPECT_EQ(r.signature[0], 0x20);
    EXPECT_EQ(r.info.kind, 0x309u);
}

TEST(ReadEdidDdc, NoMonitorGivesNoKindAndNoImageRead) {
    I2CBoard board;
    DdcRead r;
    ReadEdidSignature(0x25, r.signature);
    for (BYTE b : r.signature) EXPECT_EQ(b, 0xFF);
    EXPECT_EQ(CheckEdidVersion(EdidSignatureLow(r.signature), EdidSignatureHigh(r.signature), &r.info), 0u);
    // Drops the transfers of the signature read, so the final check sees just what ReadEdid does.
    // With no kind in the record it must not touch the bus.
    board.Port(0x25).ClearTransfers();
    BYTE buffer[128] = {};
    EXPECT_EQ(ReadEdid(0x25, &r.info, buffer, sizeof buffer), 0u);
    EXPECT_TRUE(board.Port(0x25).Transfers().empty());
}

TEST(ReadEdidDdc, BadChecksumIsPrintedAndTheImageKept) {
    I2CBoard board;
    EdidImage edid;
    // Changes the checksum byte without resealing. The read still reports success and keeps the
    // bytes; the printed line is the sign of the mismatch.
    edid.Bytes()[127] ^= 0x5A;
    board.Port(0x31).Attach<EdidEeprom>(edid.Bytes());
    platform::ClearDebugLog();
    DdcRead r;
    ReadOverDdc(0x31, &r);
    EXPECT_EQ(r.read, 1u);
    EXPECT_EQ(r.image, edid.Bytes());
    EXPECT_TRUE(LogHas("EDID check sum error at 0x31 port!!!"));
}

TEST(ReadEdidDdc, EepromShorterThanItsExtensionCountReadsFFPastItsEnd) {
    // A 128-byte EEPROM whose byte 126 claims an extension: the second block
    // reads as erased bytes and the checksum fails.
    I2CBoard board;
    EdidImage edid;
    // Set() reseals, so the base block's own checksum holds. The failure comes from the second
    // block: 128 bytes of 0xFF sum to 0x80 modulo 256, not to zero.
    edid.Set(126, {1});
    board.Port(0x3D).Attach<EdidEeprom>(edid.Bytes());
    platform::ClearDebugLog();
    DdcRead r;
    ReadOverDdc(0x3D, &r);
    ASSERT_EQ(r.image.size(), 256u);
    EXPECT_TRUE(std::equal(edid.Bytes().begin(), edid.Bytes().end(), r.image.begin()));
    EXPECT_TRUE(std::all_of(r.image.begin() + 128, r.image.end(), [](BYTE b) { return b == 0xFF; }));
    EXPECT_TRUE(LogHas("EDID check sum error at 0x3d port!!!"));
    ParseEdid(r.image.data(), 256, &r.info);  // an erased block is no CEA block
    EXPECT_EQ(r.info.shortVideo, nullptr);
}

// An extension count of 254 would take one transaction a byte for 32 KB, and
// without a segment pointer everything past byte 255 repeats blocks 0 and 1.
TEST(ReadEdidDdc, ReadStopsWhereDdcAddressingWraps) {
    I2CBoard board;
    EdidImage edid = MonitorWithOneExtension();
    edid.Set(126, {254});
    board.Port(0x31).Attach<EdidEeprom>(edid.Bytes());
    DdcRead r;
    ReadEdidSignature(0x31, r.signature);
    ASSERT_EQ(CheckEdidVersion(EdidSignatureLow(r.signature), EdidSignatureHigh(r.signature), &r.info), 1u);
    board.Port(0x31).ClearTransfers();
    // The 0xA5 fill lets the last check tell bytes that ReadEdid set to zero from bytes it left
    // alone.
    r.image.assign(255 * 128, 0xA5);
    EXPECT_EQ(ReadEdid(0x31, &r.info, r.image.data(), static_cast<DWORD>(r.image.size())), 1u);
    EXPECT_LE(board.Port(0x31).Transfers().size(), 2 * 256u);  // a pointer write and a read a byte
    EXPECT_TRUE(std::equal(edid.Bytes().begin(), edid.Bytes().end(), r.image.begin()));
    EXPECT_TRUE(std::all_of(r.image.begin() + 256, r.image.end(), [](BYTE b) { return b == 0; }));
}

TEST(ReadEdidDdc, ReadStopsAtTheBufferEnd) {
    I2CBoard board;
    const EdidImage edid = MonitorWithOneExtension();
    board.Port(0x26).Attach<EdidEeprom>(edid.Bytes());
    DdcRead r;
    ReadEdidSignature(0x26, r.signature);
    ASSERT_EQ(CheckEdidVersion(EdidSignatureLow(r.signature), EdidSignatureHigh(r.signature), &r.info), 1u);
    std::vector<BYTE> small(128);  // exactly the base block: a byte more would be caught
    // The record asks for two blocks, but the size argument is the limit: the read stops after 128
    // bytes and still reports success.
    EXPECT_EQ(ReadEdid(0x26, &r.info, small.data(), 128), 1u);
    EXPECT_TRUE(std::equal(small.begin(), small.end(), edid.Bytes().begin()));
}

class HwReadEdidTest : public testing::Test {
protected:
    I2CBoard board;
    sim::i2c::I2CBus& Bus() { return board.Controller().Bus(); }

    // Same sequence as ReadOverDdc, through the hardware controller. GoogleTest's ASSERT macros
    // need a function returning void, hence the output parameters; a failed ASSERT leaves this
    // helper, not the calling test.
    void Read(std::vector<BYTE>* image, MonitorInfo* info) {
        BYTE signature[EDID_SIGNATURE_SIZE];
        HwReadEdidSignature(signature);
        ASSERT_EQ(CheckEdidVersion(EdidSignatureLow(signature), EdidSignatureHigh(signature), info), 1u);
        image->assign((info->extensionCount + 1) * info->blockSize, 0);
        ASSERT_EQ(HwReadEdid(info, image->data(), static_cast<DWORD>(image->size())), 1u);
    }
};

TEST_F(HwReadEdidTest, SignatureOfAnEdid1xMonitorSkipsTheEdid20Address) {
    Bus().Attach<EdidEeprom>(MonitorWithOneExtension().Bytes());
    BYTE signature[EDID_SIGNATURE_SIZE];
    HwReadEdidSignature(signature);
    // Byte 0 is 0x00 here, where the DDC port read gives 0xFF: once the EDID 1.x header is found,
    // the address 0xA2 is not asked at all.
    const BYTE expected[6] = {0x00, 0x00, 0xFF, 0x01, 0x03, 0x01};
    EXPECT_EQ(std::vector<BYTE>(signature, signature + 6), std::vector<BYTE>(expected, expected + 6));
    // Masking off the lowest bit, the read/write flag, makes both 0xA2 and 0xA3 count as that
    // address.
    for (const I2CTransfer& t : Bus().Transfers()) EXPECT_NE(t.address & 0xFE, 0xA2);
}

TEST_F(HwReadEdidTest, WithoutAnEdid1xHeaderOnlyTheEdid20ByteIsRead) {
    std::vector<BYTE> edid2(256, 0);
    edid2[0] = 0x20;
    Bus().Attach<EdidEeprom>(edid2, 0xA2, false);
    BYTE signature[EDID_SIGNATURE_SIZE];
    HwReadEdidSignature(signature);
    EXPECT_EQ(signature[0], 0x20);
    EXPECT_EQ(signature[1], 0xFF);  // nothing answers at 0xA0: the floating bus
    // Version and extension count are reported as zero, not as the floating 0xFF, since they are
    // not read without a header. The array starts uninitialized, so the function itself must write
    // these zeros.
    EXPECT_EQ(signature[3], 0);
    EXPECT_EQ(signature[5], 0);
}

TEST_F(HwReadEdidTest, OneExtensionIsOne256ByteReadWithoutSegment) {
    const EdidImage edid = MonitorWithOneExtension();
    EdidEeprom& eeprom = Bus().Attach<EdidEeprom>(edid.Bytes());
    std::vector<BYTE> image;
    MonitorInfo info{};
    Read(&image, &info);
    EXPECT_EQ(image, edid.Bytes());
    // Base block and one extension fill exactly the 256 bytes that a one-byte offset can address,
    // so no segment has to be selected.
    EXPECT_EQ(eeprom.SegmentWrites(), 0u);
}

TEST_F(HwReadEdidTest, ThreeExtensionsReachSegmentOneThroughTheSegmentPointer) {
    EdidImage edid;
    edid.AddCea(3, 0, VideoDataBlock({0x04}));
    edid.AddCea(3, 0, VideoDataBlock({0x10}));
    edid.AddCea(3, 0, VideoDataBlock({0x13}));
    EdidEeprom& eeprom = Bus().Attach<EdidEeprom>(edid.Bytes());
    std::vector<BYTE> image;
    MonitorInfo info{};
    platform::ClearDebugLog();
    Read(&image, &info);
    EXPECT_EQ(image, edid.Bytes());
    // Four blocks are 512 bytes: blocks 0 and 1 lie in segment 0, blocks 2 and 3 in segment 1. A
    // single pointer write reaches the upper half.
    EXPECT_EQ(eeprom.SegmentWrites(), 1u);
    EXPECT_FALSE(LogHas("EDID check sum error at HDMI port!!!"));
    ResetMonitorInfo(&info);
}

TEST_F(HwReadEdidTest, BadChecksumIsPrinted) {
    EdidImage edid;
    // Flipping one bit without resealing shifts the block's sum by one. Read() still asserts a
    // result of 1, so a wrong checksum is logged and does not make HwReadEdid fail.
    edid.Bytes()[60] ^= 1;
    Bus().Attach<EdidEeprom>(edid.Bytes());
    std::vector<BYTE> image;
    MonitorInfo info{};
    platform::ClearDebugLog();
    Read(&image, &info);
    EXPECT_TRUE(LogHas("EDID check sum error at HDMI port!!!"));
}

}  // namespace
