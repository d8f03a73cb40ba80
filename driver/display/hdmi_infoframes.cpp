// The integrated encoder's InfoFrames: the AVI InfoFrame of the output's
// format and an empty audio InfoFrame, each protected by the data-island BCH
// parity and sent through the packet slots.
#include <iterator>

#include "driver/core/hw_globals.h"
#include "driver/core/regs/hdmi_regs.h"
#include "driver/display/hdmi.h"
#include "driver/display/mode_table.h"
#include "platform/ddk.h"

namespace {

using namespace hdmi_regs;

// What the AVI InfoFrame says of each format: its VIC and picture aspect.
struct FormatVic {
    DWORD id;
    BYTE vic;
    bool fourByThree;
};
constexpr FormatVic FORMAT_VICS[] = {
    {0, 1, true}, {1, 2, true},  {2, 4, false}, {3, 16, false}, {4, 19, false},
    {5, 17, true}, {6, 5, false}, {7, 3, false}, {8, 18, false},
};
constexpr BYTE ASPECT_4_3 = 0x10;
constexpr BYTE ASPECT_16_9 = 0x20;
constexpr BYTE ACTIVE_FORMAT_SAME = 0x08;

constexpr DWORD PAYLOAD_BYTES = SUBPACKETS * SUBPACKET_BYTES;  // 28, byte 0 the checksum

struct InfoFrame {
    BYTE header[3];
    BYTE payload[PAYLOAD_BYTES];
};

// The checksum byte that makes the header and payload sum to 0 modulo 256.
void SetChecksum(InfoFrame& frame) {
    DWORD sum = 0;
    for (BYTE b : frame.header) sum += b;
    frame.payload[0] = 0;
    for (BYTE b : frame.payload) sum += b;
    frame.payload[0] = static_cast<BYTE>(0x100 - (sum & 0xFF));
}

InfoFrame AviInfoFrame(DWORD formatId) {
    InfoFrame frame{{0x82, 0x02, 0x0D}, {}};
    const FormatVic* format = &FORMAT_VICS[0];
    for (const FormatVic& f : FORMAT_VICS)
        if (f.id == formatId) format = &f;
    frame.payload[1] = 0x02;
    frame.payload[2] = ACTIVE_FORMAT_SAME | (format->fourByThree ? ASPECT_4_3 : ASPECT_16_9);
    frame.payload[3] = 0x80;
    frame.payload[4] = format->vic;
    SetChecksum(frame);
    return frame;
}

InfoFrame AudioInfoFrame() {
    InfoFrame frame{{0x84, 0x01, 0x0A}, {}};
    SetChecksum(frame);
    return frame;
}

DWORD Pack(const BYTE* bytes, DWORD count) {
    DWORD value = 0;
    for (DWORD i = 0; i < count; ++i) value |= static_cast<DWORD>(bytes[i]) << (8 * i);
    return value;
}

void WriteMmio(DWORD offset, DWORD value) {
    WRITE_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(MmioBase + offset), value);
}

void SendPacket(const InfoFrame& frame, DWORD select) {
    WriteMmio(PACKET_HEADER, Pack(frame.header, 3) | static_cast<DWORD>(InfoFrameParity(frame.header, 3)) << 24);
    DWORD at = PACKET_BODY;
    for (DWORD k = 0; k < SUBPACKETS; ++k) {
        const BYTE* sub = frame.payload + SUBPACKET_BYTES * k;
        WriteMmio(at, Pack(sub, 4));
        WriteMmio(at + 4, Pack(sub + 4, 3) | static_cast<DWORD>(InfoFrameParity(sub, SUBPACKET_BYTES)) << 24);
        at += 8;
    }
    WriteMmio(PACKET_SELECT, select);
}

}  // namespace

// A division circuit of eight stages over the generator's taps (x^7, x^6 and
// 1): each data bit, least significant first, is fed back with the last stage.
BYTE InfoFrameParity(const BYTE* bytes, DWORD count) {
    bool stage[8] = {};
    for (DWORD i = 0; i < count; ++i) {
        for (unsigned bit = 0; bit < 8; ++bit) {
            const bool feedback = (((bytes[i] >> bit) & 1) != 0) != stage[7];
            for (unsigned k = 7; k > 0; --k) stage[k] = stage[k - 1] != (feedback && (k == 7 || k == 6));
            stage[0] = feedback;
        }
    }
    BYTE parity = 0;
    for (unsigned k = 0; k < 8; ++k)
        if (stage[k]) parity |= static_cast<BYTE>(0x80 >> k);
    return parity;
}

void WriteInfoFrames(DWORD mask) {
    const int index = HdmiIndexOfMask(mask);
    if (index < 0) return;
    SendPacket(AviInfoFrame(HdmiFormatRow(HdmiDevices[index].modeIndex).id), PACKET_AVI);
    SendPacket(AudioInfoFrame(), PACKET_AUDIO);
}
