// The external TMDS/HDMI transmitter's register scripts: probe, start-up,
// HDMI or DVI use, power-down, receiver sense and the HDMI-sink test.
#include "driver/display/tmds_transmitter.h"

#include <algorithm>

#include "driver/core/i2c.h"

namespace {

// Drives the transmitter purely through I2C register reads and writes and keeps no state of its
// own, so what one routine leaves in the chip is what the next one finds. InitTmdsTransmitter
// powers the chip up with DVI output; HDMI use has to be chosen after it with
// SetTmdsTransmitterMode. ProbeTmdsReceiver runs a power-down, that start-up and the sense set-up,
// watching one status bit before and after. IsHdmiSinkAttached joins the power register, the EDID
// and the sink status into one answer.
constexpr BYTE ID_REGISTER = 0x00;
constexpr BYTE ID_PROBE_VALUE = 0x55;
// Exclusive bound; the 0xFF of an unanswered read fails it.
constexpr BYTE ID_LIMIT = 0x20;
constexpr BYTE SCRATCH = 0xC9;
constexpr BYTE SCRATCH_PROBE_VALUE = 0x03;

constexpr BYTE POWER = 0x41;
constexpr BYTE POWER_UP = 0x10;
constexpr BYTE POWER_DOWN = 0x50;
constexpr BYTE SINK_STATUS = 0x42;
constexpr BYTE SINK_PRESENT = 0x20;
constexpr BYTE RECEIVER_STATUS = 0xC5;
constexpr BYTE RECEIVER_BUSY = 0x10;
constexpr BYTE SENSE_FINISH = 0x43;
constexpr BYTE SENSE_FINISH_VALUE = 0xA0;
constexpr BYTE OUTPUT_MODE = 0xAF;
constexpr BYTE OUTPUT_DVI = 0x14;
constexpr BYTE OUTPUT_HDMI = 0x16;
constexpr BYTE WAKE = 0xA1;
constexpr BYTE WAKE_BITS = 0x3C;

constexpr int RECEIVER_READS = 200;
constexpr DWORD START_DELAY_READS = 100000;

// EEPROM kinds of I2CDevReadBlock.
constexpr DWORD EDID_AT_A0 = 1;
constexpr DWORD EDID_AT_A2 = 2;

constexpr DWORD CEA_BLOCK = 128;
constexpr BYTE CEA_TAG = 0x02;
constexpr BYTE CEA_REVISION_3 = 0x03;
constexpr BYTE CEA_FIRST_DATA_BLOCK = 4;
constexpr BYTE CEA_LAST_BYTE = 127;  // the checksum
constexpr BYTE VENDOR_BLOCK_TAG = 3;
constexpr BYTE HDMI_OUI[3] = {0x03, 0x0C, 0x00};

// Bit 4 of the receiver status for at most `reads` reads; true once it reads `set`.
bool WaitReceiverStatus(DWORD mask, bool set, int reads) {
    // There is no delay between reads, so the I2C traffic itself sets the length of the wait.
    for (int i = 0; i < reads; ++i)
        if (((I2CDevRead(mask, RECEIVER_STATUS) & RECEIVER_BUSY) != 0) == set) return true;
    return false;
}

BYTE EdidByte(DWORD mask, DWORD reg, DWORD eeprom = EDID_AT_A0) {
    // The cast loses nothing for the calls here: the highest register the sink walk asks for is
    // 128 + 126 = 254.
    return I2CDevReadBlock(mask, static_cast<BYTE>(reg), eeprom);
}

bool EdidAnswers(DWORD mask) {
    if (EdidByte(mask, 0, EDID_AT_A2) == 0x20) return true;
    // An EDID 1.x header starts 00 FF. An unanswered bus reads 0xFF for byte 0 and so fails both
    // tests.
    return EdidByte(mask, 0) == 0x00 && EdidByte(mask, 1) == 0xFF;
}

// The first extension must be CEA-861 revision 3 whose data blocks hold the
// HDMI vendor block. The walk stays inside the extension block whatever its
// detailed-timing offset (byte 2) claims, and a block header that would put
// the vendor identifier past the block ends it.
bool IsHdmiSink(DWORD mask) {
    if (EdidByte(mask, CEA_BLOCK) != CEA_TAG || EdidByte(mask, CEA_BLOCK + 1) != CEA_REVISION_3) return false;
    const BYTE dataEnd = EdidByte(mask, CEA_BLOCK + 2);
    // Neither value leaves a data block to walk, since the blocks start at offset 4.
    if (dataEnd == 0 || dataEnd == CEA_FIRST_DATA_BLOCK) return false;
    const DWORD end = std::min<DWORD>(dataEnd, CEA_LAST_BYTE);
    for (DWORD offset = CEA_FIRST_DATA_BLOCK; offset < end;) {
        const BYTE header = EdidByte(mask, CEA_BLOCK + offset);
        if ((header >> 5) == VENDOR_BLOCK_TAG) {
            // The identifier's last byte sits at offset + 3: a header at 123 still fits, ending at
            // 126, while one at 124 would reach the checksum at 127.
            if (offset + 3 >= CEA_LAST_BYTE) return false;
            for (DWORD i = 0; i < 3; ++i)
                if (EdidByte(mask, CEA_BLOCK + offset + 1 + i) != HDMI_OUI[i]) return false;
            return true;
        }
        // The low five bits are the payload length and the extra 1 is the header, so 0x23 at
        // offset 4 leads to 8. Even an empty block moves the walk on, which guarantees that it
        // ends.
        offset += (header & 0x1F) + 1u;
    }
    return false;
}

}  // namespace

DWORD ProbeTmdsTransmitter(BYTE port, BYTE address) {
    const BYTE id = I2CReadByte(port, address, ID_REGISTER);
    I2CWriteByte(port, address, ID_REGISTER, ID_PROBE_VALUE);
    DWORD found = 0;
    // The identity test comes first, so that register 0xC9 is left untouched on a device that is
    // something else.
    if (I2CReadByte(port, address, ID_REGISTER) == id && id < ID_LIMIT) {
        const BYTE saved = I2CReadByte(port, address, SCRATCH);
        I2CWriteByte(port, address, SCRATCH, SCRATCH_PROBE_VALUE);
        found = I2CReadByte(port, address, SCRATCH) == SCRATCH_PROBE_VALUE ? 1 : 0;
        I2CWriteByte(port, address, SCRATCH, saved);
    }
    // Done on both outcomes, because another device at this address may have stored the 0x55.
    I2CWriteByte(port, address, ID_REGISTER, id);
    return found;
}

void InitTmdsTransmitter(DWORD mask) {
    static constexpr BYTE SCRIPT[][2] = {{POWER, POWER_UP}, {OUTPUT_MODE, OUTPUT_DVI}, {0x15, 0x0A}, {0x16, 0x02},
                                         {0x98, 0x02},      {0xBA, 0x60},              {SENSE_FINISH, SENSE_FINISH_VALUE}};
    for (const auto& step : SCRIPT) I2CDevWrite(mask, step[0], step[1]);
    I2CDelay(START_DELAY_READS);
}

void SetTmdsTransmitterMode(DWORD mask, DWORD mode) {
    if (mode == 1) {
        I2CDevWrite(mask, 0x02, 0x18);
        I2CDevWrite(mask, 0x0A, 0x11);
        I2CDevWrite(mask, OUTPUT_MODE, OUTPUT_HDMI);
        I2CDevWrite(mask, 0x44, 0xF8);
    } else if (mode == 2) {
        I2CDevWrite(mask, OUTPUT_MODE, OUTPUT_DVI);
    }
}

void PowerDownTmdsTransmitter(DWORD mask, DWORD mode) {
    if (mode == 1 || mode == 2) I2CDevWrite(mask, POWER, POWER_DOWN);
}

void SetTmdsReceiverDetect(DWORD mask) {
    I2CDevUpdate(mask, 0x0A, 0, 0x60);
    I2CDevWrite(mask, 0x9C, 0x38);
    I2CDevUpdate(mask, 0x9D, 0x01, 0x03);
    I2CDevWrite(mask, 0xA2, 0x87);
    I2CDevWrite(mask, 0xA3, 0x87);
    I2CDevWrite(mask, 0xBB, 0xFF);
}

DWORD ProbeTmdsReceiver(DWORD mask) {
    I2CDevWrite(mask, POWER, POWER_DOWN);
    const bool settled = WaitReceiverStatus(mask, false, RECEIVER_READS);
    InitTmdsTransmitter(mask);
    SetTmdsReceiverDetect(mask);
    // An unanswered read has bit 4 set and would pass for a sensed receiver; requiring the earlier
    // wait to have seen the bit clear rules that out.
    const bool sensed = settled && WaitReceiverStatus(mask, true, RECEIVER_READS);
    I2CDevWrite(mask, SENSE_FINISH, SENSE_FINISH_VALUE);
    return sensed ? 1 : 0;
}

DWORD IsHdmiSinkAttached(DWORD mask, DWORD mode) {
    // The whole register is compared, so 0xFF does not count as powered. That matters below, where
    // 0xFF would show the sink bit as set.
    const bool powered = I2CDevRead(mask, POWER) == POWER_UP;
    bool attached = EdidAnswers(mask);
    if (!attached) attached = (I2CDevRead(mask, SINK_STATUS) & SINK_PRESENT) != 0;
    if (mode != 2 && !IsHdmiSink(mask)) return 0;
    return attached && powered ? 1 : 0;
}

void WakeTmdsTransmitter(DWORD mask) {
    I2CDevUpdate(mask, WAKE, WAKE_BITS, 0);
}

void SleepTmdsTransmitter(DWORD mask) {
    // The complement is computed as an int; cut to a byte it is 0x3C, the same bits as WAKE_BITS.
    I2CDevUpdate(mask, WAKE, 0, static_cast<BYTE>(~0xC3));
}
