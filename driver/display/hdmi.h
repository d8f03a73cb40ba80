// The HDMI output: an external HDMI transmitter (kind 3) or the integrated
// HDMI encoder (kind 7), always running one of the fixed CEA formats of
// HdmiFormatTable. Instance i owns DeviceMask bit 0x10 << 8i.
#pragma once

#include "driver/display/monitor_info.h"
#include "driver/display/output_manager.h"
#include "platform/types.h"

enum : BYTE {
    HDMI_KIND_TRANSMITTER = 3,
    HDMI_KIND_INTEGRATED = 7,
};

enum : DWORD {
    HDMI_SINK_DVI = 8,
    HDMI_SINK_HDMI = 16,
};

struct HdmiDeviceInfo {
    BYTE kind;
    BYTE i2cPort;
    BYTE i2cAddress;
    DWORD modeIndex;  // HdmiFormatTable id in use
    DWORD nativeHeight;
    DWORD nativeWidth;
    DWORD PortPowerMask;
    DWORD PortSourceMask;
    MonitorInfo monitor;
    DWORD sinkType;  // HDMI_SINK_HDMI or HDMI_SINK_DVI (kind 7)
};

extern HdmiDeviceInfo HdmiDevices[MAX_OUTPUT_INSTANCES];
extern DWORD HdmiDeviceCount;

// One fixed CEA format: clock, the six timing words of the mode-table form
// (each packs two 16-bit values) and the encoder's sync polarity flags.
struct HdmiFormat {
    DWORD id;
    DWORD pixelClockHz;
    DWORD hTotalActive, hBlank, hSync, vTotalActive, vBlank, vSync;
    DWORD flags;  // bit 6 H sync, bit 7 V sync polarity
};

constexpr DWORD HDMI_FORMAT_COUNT = 9;
extern const HdmiFormat HdmiFormatTable[HDMI_FORMAT_COUNT];
// The row with that id; row 0 when none.
const HdmiFormat& HdmiFormatRow(DWORD id);

// Probes the HDMI transmitters on the bit-banged ports, then adds the
// integrated encoder (ChipCaps 0x800); each record gets a DVI twin linked to
// it. At most four records of each kind.
void InitHdmi();
// Kind 3: the transmitter's HDMI-sink test. Kind 7: the sink's EDID through
// the hardware I2C controller, its CEA-861 extension walked for the HDMI
// vendor block; a sink without an EDID leaves ConnectedDevices and
// ActiveDevices at once.
void DetectHdmi(DWORD mask);
// Native width and height of every record from its sink's EDID.
void UpdateHdmiNativeSize();
// Mode indices from the registry, detection, native sizes, port masks and
// SupportedDevices for the current mode.
void SetHdmiInfo();
// The pipe of the HDMI of the mask for its format: interlace, the desktop
// mode scaled, centred or contracted into the format, shrink, and the drive
// registers. programPipe is the output manager's and always 1.
void SetHdmiMode(DWORD mask, int programPipe);
// Drive strength of a transmitter's pads (kind 3).
void SetHdmiDriveRegisters(DWORD mask);
// Kind 3: the transmitter in HDMI use. Kind 7: the encoder started with its
// InfoFrames and audio clock, and the audio clock thread started once.
void EnableHdmi(DWORD mask);
// The encoder's control words, packets and transmitter for the record.
void StartIntegratedHdmi(DWORD mask);
// Kind 7 also stops the audio clock thread and waits for its end.
void DisableHdmi(DWORD mask);
// "MonitorNameHdmi" (instance 0) or "MonitorNameHdmi<n>" (n = instance + 1).
void SaveHdmiMonitorName(DWORD mask);
// The first HDMI index whose bit is in the mask, or -1. Every operation that
// takes a mask does nothing for a mask without an HDMI record.
int HdmiIndexOfMask(DWORD mask);

// InfoFrames (integrated encoder).
// The data-island BCH parity byte over the bytes (3 of a header, 7 of a
// subpacket): generator x^8 + x^7 + x^6 + 1, bits taken least significant
// first; the first register stage gives bit 7.
BYTE InfoFrameParity(const BYTE* bytes, DWORD count);
// The AVI InfoFrame of the record's format and the audio InfoFrame, each
// written to the packet slots and taken by its select value.
void WriteInfoFrames(DWORD mask);

// The audio clock (integrated encoder).
// The HD Audio stream's sample rate from the encoder's format word, in Hz.
DWORD AudioSampleRate();
// The 40-bit reference and sample ratios; nothing when either value is 0.
void SetAudioClockRatios(DWORD rate, DWORD clockHz);
// N 6144 and CTS = clock x N / (128 x rate); nothing when either value is 0.
void SetAudioNCts(DWORD rate, DWORD clockHz);
// The audio clock values of the record's format and the current sample rate.
void StartHdmiAudio(DWORD mask);

// What the audio clock thread keeps between its steps; zeroed when it stops.
struct AudioClockStateRecord {
    DWORD cts;            // integer part of the exact CTS
    DWORD thousandths;    // its fraction in thousandths
    DWORD carriedError;   // thousandths carried into this window
    DWORD step;           // 0-49 within the window
    DWORD nextError;      // carried into the next window
    DWORD clockHz;        // TMDS clock
    DWORD rate;           // sample rate, Hz
    DWORD pipe;           // 1 or 2
};
extern AudioClockStateRecord AudioClockState;
// Non-zero while the thread should run; written by EnableHdmi and DisableHdmi.
extern volatile DWORD HdmiAudioRunFlag;
// Null while no thread exists.
extern HANDLE HdmiAudioThread;

// The thread body: every 20 ms, while the integrated HDMI is routed and on,
// one UpdateAudioClock and one DitherCts under the display-engine lock.
// Takes no argument and returns 1.
DWORD HdmiAudioClockThread(LPVOID);
// The clock of the encoder's pipe and the sample rate; on a change the ratios
// and N/CTS again and the dither restarted.
void UpdateAudioClock(AudioClockStateRecord* state);
// One step of the 50-step window that spreads CTS's fraction over CTS and CTS + 1.
void DitherCts(AudioClockStateRecord* state);
// Starts the thread unless one exists (at the creator's priority).
void StartHdmiAudioThread();
// Stops the thread when one exists and waits for its end.
void StopHdmiAudioThread();
