// The DisplayPort output: the integrated transmitters Dp1 (kind 5, record 0,
// bit 0x20) and Dp2 (kind 6, record 1, bit 0x2000) of chips with ChipCaps
// 0x400, their AUX channels, sink detection and native sizes.
//
// No lock of its own: every caller runs under the display-engine lock
// (output_manager.h), and the AUX channel has no state between calls: each
// operation leaves it idle.
#pragma once

#include "driver/display/mode_table.h"
#include "driver/display/monitor_info.h"
#include "driver/display/output_manager.h"
#include "platform/types.h"

enum : BYTE {
    DP_KIND_DP1 = 5,
    DP_KIND_DP2 = 6,
};

struct DpDeviceInfo {
    BYTE kind;
    DWORD nativeCode;  // ResolutionCode nearest to the sink's native size; 0 until known
    DWORD nativeWidth;
    DWORD nativeHeight;
    DWORD SinkPresent;  // hot-plug shows a sink and its DPCD answered
    DWORD PortPowerMask;
    DWORD PortSourceMask;
    MonitorInfo monitor;
    DWORD LinkRate;  // 2: 2.7 Gb/s per lane, 1: 1.62 Gb/s
    DWORD LaneCount;
    DWORD transferUnit;  // 0 until the stream is programmed
    DWORD LinkTrained;
    // The swing and pre-emphasis levels last sent to each lane: equalisation
    // starts from what clock recovery ended with.
    BYTE laneSwing[4];
    BYTE lanePreEmphasis[4];
};

extern DpDeviceInfo DpDevices[MAX_OUTPUT_INSTANCES];
extern DWORD DpDeviceCount;

// The Dp1 and Dp2 records with the driver-wide link limits, each port's PHY
// started; nothing on chips without ChipCaps 0x400.
void InitDp();
// Hot-plug and receiver capabilities of every record: SinkPresent, the
// ConnectedDevices bit and, for a sink found, its MMIO 0x1280 watch bit.
void DetectDp();
// Native size and code of every present sink: EDID 2.0's native size read at
// 0xA2, overridden by the largest width and height an EDID 1.x lists.
void GetDpNativeSizes();
// The PHY start-up sequence of the port of kind 5 or 6 for link rate 2
// (2.7 Gb/s) or any other (1.62 Gb/s).
void DpPhyInit(BYTE kind, DWORD rate);

// Set-up at every mode set: detection, native sizes, and for each record the
// link trained when the sink does not report it trained and the mode may be
// sent; the port is in SupportedDevices only while trained and while the
// mode's bandwidth ratio fits the link.
void SetDpInfo();
// The output's pipe for the current mode (or the native mode when it is the
// shrink device): CRTC timing, pitch, fetch, depth and PLL.
void SetDpMode(DWORD mask);
// Audio InfoFrame and clocks (Dp1), PHY, sink power, training, the stream.
void EnableDp(DWORD mask);
void DisableDp(DWORD mask);
// "MonitorNameDp" / "MonitorNameDp<n>" from the record's monitor name.
void SaveDpMonitorName(DWORD mask);
// The first DP record whose bit is in the mask, or -1. Every operation that
// takes a mask does nothing for a mask without a DP record.
int DpIndexOfMask(DWORD mask);
// 1 when the sink of the record of the mask reports all four lanes trained
// (status 7) and inter-lane alignment; a failed DPCD read means not trained.
DWORD DpLinkIsTrained(DWORD mask);

// Link training of the record of the mask on its port (kind). Each returns 1
// on success; the overall routines set LinkTrained.
void DpPrepareTraining(DWORD mask);
// Sends the levels to the lanes below the record's LaneCount: the link
// control's drive fields, TRAINING_LANEx_SET, and on Dp1 the analog drive of
// lane 0. 0 when the DPCD write fails.
DWORD SetDpTrainingData(DWORD mask, BYTE kind, const BYTE swing[4], const BYTE preEmphasis[4]);
// Lane status nibbles, alignment and the sink's adjustment requests, each
// lane's request lowered in pre-emphasis until swing + pre-emphasis <= 3.
// 0 when the DPCD read fails.
DWORD DpReadLaneStatus(BYTE kind, BYTE laneStatus[4], BYTE* aligned, BYTE swing[4], BYTE preEmphasis[4]);
DWORD DpLinkTrainingSW_CR(DWORD mask, BYTE kind);
DWORD DpLinkTrainingSW_EQ(DWORD mask, BYTE kind);
// Clock recovery then equalisation, once more at 1.62 Gb/s after a failure at 2.7.
DWORD DpLinkTrainingSW(DWORD mask, BYTE kind);
// The chip trains the link itself: started by a pulse, polled 10 times.
DWORD DpLinkTrainingHW(DWORD mask);
// truncate(whole MHz x 24 x 4096 / (link x DpMaxLaneCount)); above 32767 the
// mode does not fit the link. DP_RATIO_UNFIT when the lane count is 0.
constexpr DWORD DP_RATIO_LIMIT = 32767;
constexpr DWORD DP_RATIO_UNFIT = 0xFFFFFFFF;
DWORD DpBandwidthRatio(DWORD mask, DWORD pixelClockHz);
// The stream registers from a mode row's timing; nothing for a record with
// no lanes or a clock below 10 kHz.
void SetDpTiming(DWORD mask, const ModeTimingRow& timing);
// Dp1's audio clocks: the HD Audio format's sample rate against the link
// clock, and Maud / Naud from DpAudioMNTable (both cleared without a row).
void SetDpAudio(DWORD mask);
// The first ModeTimingTable row with that code; 0 when none.
int FindResolutionRow(DWORD code);

// n byte writes to I/O port 0xED, about n microseconds: every wait of the
// DisplayPort code.
void DpDelay(DWORD n);

// The AUX channel of the port of kind 5 or 6. The reads and writes take at
// most AUX_MAX_BYTES and a buffer of at least count bytes, and return 1 when
// the transaction completed; a count above 16, a null buffer or another kind
// returns 0 without touching a register.
constexpr DWORD AUX_MAX_BYTES = 16;
constexpr int AUX_MAX_ATTEMPTS = 5;
// Runs the loaded command: tried again after an error or a defer, at most
// AUX_MAX_ATTEMPTS times in all.
void DpAuxTransaction(BYTE kind);
// 1 when the last transaction completed.
DWORD DpAuxResult(BYTE kind);
// Native read of count DPCD bytes at a 20-bit address into buffer[0..count);
// a failed read leaves those bytes 0.
DWORD DpAuxReadDpcd(DWORD address, DWORD count, BYTE* buffer, BYTE kind);
// Native write of count bytes; the rest of the data window is sent as 0.
DWORD DpAuxWriteDpcd(DWORD address, DWORD count, const BYTE* buffer, BYTE kind);
// I2C-over-AUX read of count bytes at offset of the device at the 8-bit I2C
// address (0xA0 EDID, 0xA2 EDID 2.0); a failed read leaves the bytes 0.
DWORD DpAuxReadI2C(BYTE i2cAddress, BYTE offset, DWORD count, BYTE* buffer, BYTE kind);
// Zeroes both data windows of the port.
void DpAuxClearData(BYTE kind);
// Clears the control bits: the channel is left idle.
void DpAuxIdle(BYTE kind);

// The EDID twins over the AUX channel of record `index`: the six signature
// bytes, each stored only when its read succeeds (1 when the byte-126 read
// did), and the image, a byte per read.
DWORD DpReadEdidSignature(DWORD index, BYTE signature[6]);
DWORD DpReadEdid(DWORD index, const MonitorInfo* info, BYTE* buffer, DWORD bufferSize);
