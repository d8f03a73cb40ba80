// The waveform and mixer interfaces of the platform, declared once for the
// audio driver and for the callers that send it messages (platform/devmgr).
//
// Messages reach a driver through its IOControl as a message frame
// (MMDRV_MESSAGE_PARAMS). Fields that carry pointers (the frame's user and
// params, callbacks and instance values, the header chain) are pointer-sized
// on this 64-bit host; every record without pointers keeps its size on the
// board.
#pragma once

#include "platform/types.h"

using MMRESULT = UINT;
using MMVERSION = UINT;
using HWAVE = HANDLE;
using HWAVEOUT = HANDLE;
using HWAVEIN = HANDLE;
using HMIXER = HANDLE;
using HMIXEROBJ = HANDLE;
using LPHWAVEOUT = HWAVEOUT*;
using LPHWAVEIN = HWAVEIN*;
using LPHMIXER = HMIXER*;

// A callback of the CALLBACK_FUNCTION kind: (handle, message, instance,
// param1, param2).
using DRVCALLBACK = void (*)(HANDLE hdrvr, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1, DWORD_PTR dw2);

// Lengths count WCHARs, the terminating null included, so a product name holds at most 31
// characters. The three constants set array sizes inside the capability, line and control records,
// so changing one moves the fields that follow it and changes the record's size.
constexpr int MAXPNAMELEN = 32;
constexpr int MIXER_SHORT_NAME_CHARS = 16;
constexpr int MIXER_LONG_NAME_CHARS = 64;

// ---- The driver's IOControl codes and the message frame -------------------

constexpr DWORD IOCTL_WAV_MESSAGE = 0x001D000C;
// Mixer messages need their own code because their numbers overlap the output ones: 3 is
// WODM_GETNUMDEVS under IOCTL_WAV_MESSAGE but MXDM_OPEN under this code. A message number means
// nothing without the code it came with.
constexpr DWORD IOCTL_MIX_MESSAGE = 0x80000100;

// One frame shape serves wave and mixer messages alike. What the two parameters hold depends on
// uMsg: an open message passes a pointer to its open record, others pass a header, a caps record
// or a plain number. They are DWORD_PTR so that a pointer survives the trip; a DWORD would cut off
// its upper half on this host.
struct MMDRV_MESSAGE_PARAMS {
    UINT uDeviceId;
    UINT uMsg;
    // By the convention of wave drivers, the open message passes here the address of a slot for
    // the driver's own instance value, and later messages on that stream pass the value itself. A
    // handler must therefore look at uMsg before it uses this field.
    DWORD_PTR dwUser;
    DWORD_PTR dwParam1;
    DWORD_PTR dwParam2;
};
using PMMDRV_MESSAGE_PARAMS = MMDRV_MESSAGE_PARAMS*;

// ---- Results ---------------------------------------------------------------

constexpr MMRESULT MMSYSERR_NOERROR = 0;
// General results stay below 32, wave results start at 32 and mixer results at 1024, so a single
// MMRESULT tells which family an error belongs to. Zero is the one success value.
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_NOTENABLED = 3;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_BADERRNUM = 9;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT MMSYSERR_HANDLEBUSY = 12;

constexpr MMRESULT WAVERR_BADFORMAT = 32;
// Returned for a close while buffers are still queued; the caller resets the stream first, which
// hands the buffers back, and then closes it.
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;
constexpr MMRESULT WAVERR_SYNC = 35;

constexpr MMRESULT MIXERR_INVALLINE = 1024;
constexpr MMRESULT MIXERR_INVALCONTROL = 1025;
constexpr MMRESULT MIXERR_INVALVALUE = 1026;

// ---- Driver messages -------------------------------------------------------

constexpr UINT WODM_GETNUMDEVS = 3;
// Output messages run from 3 to 22 and input messages from 50 to 60, so both share
// IOCTL_WAV_MESSAGE without a clash. The values are not contiguous (21 has no name here), so a
// table indexed by message must allow for gaps.
constexpr UINT WODM_GETDEVCAPS = 4;
constexpr UINT WODM_OPEN = 5;
constexpr UINT WODM_CLOSE = 6;
constexpr UINT WODM_PREPARE = 7;
constexpr UINT WODM_UNPREPARE = 8;
constexpr UINT WODM_WRITE = 9;
constexpr UINT WODM_PAUSE = 10;
constexpr UINT WODM_RESTART = 11;
constexpr UINT WODM_RESET = 12;
constexpr UINT WODM_GETPOS = 13;
constexpr UINT WODM_GETPITCH = 14;
// Pitch and playback rate, here and in the messages below, are 16.16 fixed-point factors:
// 0x00010000 is 1.0 and 0x00018000 is 1.5.
constexpr UINT WODM_SETPITCH = 15;
constexpr UINT WODM_GETVOLUME = 16;
// The volume is one DWORD with the left channel in the low word and the right in the high word:
// 0x8000FFFF is full volume on the left and about half on the right. Without WAVECAPS_LRVOLUME the
// low word holds the level for both.
constexpr UINT WODM_SETVOLUME = 17;
constexpr UINT WODM_GETPLAYBACKRATE = 18;
constexpr UINT WODM_SETPLAYBACKRATE = 19;
constexpr UINT WODM_BREAKLOOP = 20;
constexpr UINT WODM_GETEXTDEVCAPS = 22;

constexpr UINT WIDM_GETNUMDEVS = 50;
constexpr UINT WIDM_GETDEVCAPS = 51;
constexpr UINT WIDM_OPEN = 52;
constexpr UINT WIDM_CLOSE = 53;
constexpr UINT WIDM_PREPARE = 54;
constexpr UINT WIDM_UNPREPARE = 55;
constexpr UINT WIDM_ADDBUFFER = 56;
constexpr UINT WIDM_START = 57;
constexpr UINT WIDM_STOP = 58;
constexpr UINT WIDM_RESET = 59;
constexpr UINT WIDM_GETPOS = 60;

constexpr UINT MXDM_GETNUMDEVS = 1;
constexpr UINT MXDM_GETDEVCAPS = 2;
constexpr UINT MXDM_OPEN = 3;
constexpr UINT MXDM_CLOSE = 4;
constexpr UINT MXDM_GETLINEINFO = 5;
constexpr UINT MXDM_GETLINECONTROLS = 6;
constexpr UINT MXDM_GETCONTROLDETAILS = 7;
constexpr UINT MXDM_SETCONTROLDETAILS = 8;

// Callback messages.
constexpr UINT MM_WOM_OPEN = 0x3BB;
constexpr UINT MM_WOM_CLOSE = 0x3BC;
constexpr UINT MM_WOM_DONE = 0x3BD;
constexpr UINT MM_WIM_OPEN = 0x3BE;
constexpr UINT MM_WIM_CLOSE = 0x3BF;
constexpr UINT MM_WIM_DATA = 0x3C0;
constexpr UINT MM_MIXM_LINE_CHANGE = 0x3D0;
constexpr UINT MM_MIXM_CONTROL_CHANGE = 0x3D1;
// The short names are aliases of the MM_ values, so a callback may compare uMsg with either
// spelling.
constexpr UINT WOM_OPEN = MM_WOM_OPEN;
constexpr UINT WOM_CLOSE = MM_WOM_CLOSE;
constexpr UINT WOM_DONE = MM_WOM_DONE;
constexpr UINT WIM_OPEN = MM_WIM_OPEN;
constexpr UINT WIM_CLOSE = MM_WIM_CLOSE;
constexpr UINT WIM_DATA = MM_WIM_DATA;

// Open flags (waveOutOpen, waveInOpen, mixerOpen).
constexpr DWORD CALLBACK_TYPEMASK = 0x00070000;
// The callback kind is a number inside the mask, not a set of independent bits: CALLBACK_FUNCTION
// (0x30000) contains the bits of both CALLBACK_WINDOW and CALLBACK_THREAD, and CALLBACK_EVENT
// (0x50000) contains that of CALLBACK_WINDOW. Compare (flags & CALLBACK_TYPEMASK) for equality;
// testing a single bit would take a function for a window.
constexpr DWORD CALLBACK_NULL = 0x00000000;
constexpr DWORD CALLBACK_WINDOW = 0x00010000;
constexpr DWORD CALLBACK_THREAD = 0x00020000;
constexpr DWORD CALLBACK_FUNCTION = 0x00030000;
constexpr DWORD CALLBACK_EVENT = 0x00050000;
// Asks whether the format could be opened, without opening a stream; no handle results, so there
// is nothing to close afterwards. It lies outside CALLBACK_TYPEMASK and can be combined with a
// callback kind.
constexpr DWORD WAVE_FORMAT_QUERY = 0x0001;
constexpr DWORD WAVE_ALLOWSYNC = 0x0002;
constexpr DWORD WAVE_MAPPED = 0x0004;

// Takes the place of a device number and leaves the choice of device to the system. As an unsigned
// value it is larger than any real index, so a plain range check against the device count rejects
// it unless it is handled first.
constexpr UINT WAVE_MAPPER = 0xFFFFFFFF;

// ---- Formats ---------------------------------------------------------------

constexpr WORD WAVE_FORMAT_PCM = 0x0001;
constexpr WORD WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// Standard-format bits of the capability records' dwFormats: rate (1 = 11025,
// 2 = 22050, 4 = 44100 Hz), mono/stereo, 8/16 bits.
constexpr DWORD WAVE_INVALIDFORMAT = 0x00000000;
// Each rate takes four bits, lowest rate first, and within a group the order is mono 8, stereo 8,
// mono 16, stereo 16. So 44100 Hz stereo 16-bit is group 2, position 3: 1 << (2 * 4 + 3) = 0x800.
constexpr DWORD WAVE_FORMAT_1M08 = 0x00000001;
constexpr DWORD WAVE_FORMAT_1S08 = 0x00000002;
constexpr DWORD WAVE_FORMAT_1M16 = 0x00000004;
constexpr DWORD WAVE_FORMAT_1S16 = 0x00000008;
constexpr DWORD WAVE_FORMAT_2M08 = 0x00000010;
constexpr DWORD WAVE_FORMAT_2S08 = 0x00000020;
constexpr DWORD WAVE_FORMAT_2M16 = 0x00000040;
constexpr DWORD WAVE_FORMAT_2S16 = 0x00000080;
constexpr DWORD WAVE_FORMAT_4M08 = 0x00000100;
constexpr DWORD WAVE_FORMAT_4S08 = 0x00000200;
constexpr DWORD WAVE_FORMAT_4M16 = 0x00000400;
constexpr DWORD WAVE_FORMAT_4S16 = 0x00000800;

// Output capability bits (dwSupport).
constexpr DWORD WAVECAPS_PITCH = 0x0001;
constexpr DWORD WAVECAPS_PLAYBACKRATE = 0x0002;
constexpr DWORD WAVECAPS_VOLUME = 0x0004;
constexpr DWORD WAVECAPS_LRVOLUME = 0x0008;
constexpr DWORD WAVECAPS_SYNC = 0x0010;
constexpr DWORD WAVECAPS_SAMPLEACCURATE = 0x0020;

// A format record is followed by cbSize bytes of its own, so it is packed as
// on the board (18 bytes; the extensible form 40).
#pragma pack(push, 1)
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    // Bytes in one frame across all channels. For PCM it is nChannels * wBitsPerSample / 8, and
    // nAvgBytesPerSec is that times the rate: 16-bit stereo at 44100 Hz gives 4 and 176400.
    WORD nBlockAlign;
    WORD wBitsPerSample;
    // Counts the bytes after this field, not the whole record: the extensible form needs at least
    // 40 - 18 = 22. It carries no meaning for WAVE_FORMAT_PCM. Without the packing the record
    // would be padded to 20 bytes and the extra data would start two bytes too late.
    WORD cbSize;
};

struct WAVEFORMATEXTENSIBLE {
    WAVEFORMATEX Format;
    union {
        // For PCM this may be smaller than Format.wBitsPerSample, which gives the container size:
        // 24 valid bits in a 32-bit container, for example.
        WORD wValidBitsPerSample;
        WORD wSamplesPerBlock;
        WORD wReserved;
    } Samples;
    DWORD dwChannelMask;
    // Names the real format, since Format.wFormatTag holds only WAVE_FORMAT_EXTENSIBLE. The first
    // field of the PCM GUID is 1, the same number as WAVE_FORMAT_PCM.
    GUID SubFormat;
};
#pragma pack(pop)
using PWAVEFORMATEX = WAVEFORMATEX*;
using LPWAVEFORMATEX = WAVEFORMATEX*;
using LPCWAVEFORMATEX = const WAVEFORMATEX*;
using PWAVEFORMATEXTENSIBLE = WAVEFORMATEXTENSIBLE*;

// The extensible form's PCM sub-format {00000001-0000-0010-8000-00AA00389B71}.
inline constexpr GUID KSDATAFORMAT_SUBTYPE_PCM = {0x00000001, 0x0000, 0x0010,
                                                  {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// ---- Waveform records ------------------------------------------------------

constexpr DWORD WHDR_DONE = 0x00000001;
constexpr DWORD WHDR_PREPARED = 0x00000002;
constexpr DWORD WHDR_BEGINLOOP = 0x00000004;
constexpr DWORD WHDR_ENDLOOP = 0x00000008;
constexpr DWORD WHDR_INQUEUE = 0x00000010;

// A buffer header that the caller owns but the driver works on while it is queued. The usual
// course is prepare (WHDR_PREPARED), write or add (WHDR_INQUEUE set, WHDR_DONE cleared),
// completion (the reverse), then unprepare. The header and its data must stay in place until
// completion, because the driver holds pointers to them.
struct WAVEHDR {
    LPSTR lpData;
    DWORD dwBufferLength;
    // Meaningful for input, where a buffer can come back partly filled; dwBufferLength remains the
    // capacity.
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    // Repeat count of a loop, read from the header marked WHDR_BEGINLOOP; the loop runs to the
    // header marked WHDR_ENDLOOP, and one header may carry both flags.
    DWORD dwLoops;
    WAVEHDR* lpNext;
    DWORD_PTR reserved;
};
using PWAVEHDR = WAVEHDR*;
using LPWAVEHDR = WAVEHDR*;

// What the driver gets with WODM_OPEN and WIDM_OPEN.
struct WAVEOPENDESC {
    HWAVE hWave;
    LPWAVEFORMATEX lpFormat;
    // A window, thread, event or function pointer, depending on the CALLBACK_ kind in the open
    // flags. The flags are not in this record, so the value cannot be interpreted from it alone.
    DWORD_PTR dwCallback;
    DWORD_PTR dwInstance;
};
using LPWAVEOPENDESC = WAVEOPENDESC*;

constexpr UINT TIME_MS = 0x0001;
constexpr UINT TIME_SAMPLES = 0x0002;
constexpr UINT TIME_BYTES = 0x0004;
constexpr UINT TIME_SMPTE = 0x0008;
constexpr UINT TIME_MIDI = 0x0010;
constexpr UINT TIME_TICKS = 0x0020;

struct MMTIME {
    // Selects the union member that is valid. The caller sets the unit it wants, but a driver may
    // answer in another and change this field, so read it again before using u.
    UINT wType;
    union {
        DWORD ms;
        DWORD sample;
        DWORD cb;
        DWORD ticks;
        struct {
            BYTE hour;
            BYTE min;
            BYTE sec;
            BYTE frame;
            BYTE fps;
            BYTE dummy;
            // Brings the smpte form to 8 bytes, which makes the union 8 and the whole record 12.
            BYTE pad[2];
        } smpte;
        struct {
            DWORD songptrpos;
        } midi;
    } u;
};
using PMMTIME = MMTIME*;
using LPMMTIME = MMTIME*;

struct WAVEOUTCAPS {
    WORD wMid;
    WORD wPid;
    MMVERSION vDriverVersion;
    WCHAR szPname[MAXPNAMELEN];
    DWORD dwFormats;
    WORD wChannels;
    WORD wReserved1;
    DWORD dwSupport;
};
using LPWAVEOUTCAPS = WAVEOUTCAPS*;

// Matches WAVEOUTCAPS up to wReserved1 but has no dwSupport, so it is 80 bytes against 84. Copying
// the size of the wrong one would run past the caller's buffer or leave a field unset.
struct WAVEINCAPS {
    WORD wMid;
    WORD wPid;
    MMVERSION vDriverVersion;
    WCHAR szPname[MAXPNAMELEN];
    DWORD dwFormats;
    WORD wChannels;
    WORD wReserved1;
};
using LPWAVEINCAPS = WAVEINCAPS*;

// Answer of WODM_GETEXTDEVCAPS: the device's hardware streams and the
// software mixer's settings.
struct WAVEOUTEXTCAPS {
    DWORD dwMaxHwStreams;
    DWORD dwFreeHwStreams;
    DWORD dwSwMixerSampleRate;
    DWORD dwSwMixerBufferSize;
    DWORD dwSwMixerBufferCount;
    DWORD dwMinSampleRate;
    DWORD dwMaxSampleRate;
};
using LPWAVEOUTEXTCAPS = WAVEOUTEXTCAPS*;

// ---- Mixer records ---------------------------------------------------------

struct MIXERCAPS {
    WORD wMid;
    WORD wPid;
    MMVERSION vDriverVersion;
    WCHAR szPname[MAXPNAMELEN];
    DWORD fdwSupport;
    DWORD cDestinations;
};
using LPMIXERCAPS = MIXERCAPS*;

// What the driver gets with MXDM_OPEN.
struct MIXEROPENDESC {
    HMIXER hmx;
    LPVOID pReserved0;
    DWORD_PTR dwCallback;
    DWORD_PTR dwInstance;
};
using LPMIXEROPENDESC = MIXEROPENDESC*;

constexpr DWORD MIXERLINE_LINEF_ACTIVE = 0x00000001;
constexpr DWORD MIXERLINE_LINEF_DISCONNECTED = 0x00008000;
constexpr DWORD MIXERLINE_LINEF_SOURCE = 0x80000000;

constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_FIRST = 0x0000;
// The FIRST names equal the UNDEFINED ones. Destinations count from 0 and sources from 0x1000, so
// comparing with MIXERLINE_COMPONENTTYPE_SRC_FIRST tells the two kinds apart.
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_UNDEFINED = 0x0000;
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_DIGITAL = 0x0001;
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_LINE = 0x0002;
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_MONITOR = 0x0003;
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_SPEAKERS = 0x0004;
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_HEADPHONES = 0x0005;
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_TELEPHONE = 0x0006;
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_WAVEIN = 0x0007;
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_VOICEIN = 0x0008;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_FIRST = 0x1000;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED = 0x1000;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_DIGITAL = 0x1001;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_LINE = 0x1002;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE = 0x1003;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER = 0x1004;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC = 0x1005;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE = 0x1006;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER = 0x1007;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT = 0x1008;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY = 0x1009;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_ANALOG = 0x100A;

constexpr DWORD MIXERLINE_TARGETTYPE_UNDEFINED = 0;
constexpr DWORD MIXERLINE_TARGETTYPE_WAVEOUT = 1;
constexpr DWORD MIXERLINE_TARGETTYPE_WAVEIN = 2;
constexpr DWORD MIXERLINE_TARGETTYPE_MIDIOUT = 3;
constexpr DWORD MIXERLINE_TARGETTYPE_MIDIIN = 4;
constexpr DWORD MIXERLINE_TARGETTYPE_AUX = 5;

struct MIXERLINE {
    DWORD cbStruct;
    DWORD dwDestination;
    DWORD dwSource;
    // Identifies the line in later queries, such as MIXERLINECONTROLS.dwLineID, whereas
    // dwDestination and dwSource are indices.
    DWORD dwLineID;
    DWORD fdwLine;
    DWORD dwUser;
    DWORD dwComponentType;
    DWORD cChannels;
    DWORD cConnections;
    DWORD cControls;
    WCHAR szShortName[MIXER_SHORT_NAME_CHARS];
    WCHAR szName[MIXER_LONG_NAME_CHARS];
    struct {
        DWORD dwType;
        DWORD dwDeviceID;
        WORD wMid;
        WORD wPid;
        MMVERSION vDriverVersion;
        WCHAR szPname[MAXPNAMELEN];
    } Target;
};
using LPMIXERLINE = MIXERLINE*;

constexpr DWORD MIXERCONTROL_CONTROLF_UNIFORM = 0x00000001;
constexpr DWORD MIXERCONTROL_CONTROLF_MULTIPLE = 0x00000002;
constexpr DWORD MIXERCONTROL_CONTROLF_DISABLED = 0x80000000;

// A control type is built from fields: the top four bits are the class, lower ones the units and
// the particular type. MIXERCONTROL_CONTROLTYPE_MUTE & mask is 0x20000000, a switch. The units
// alone do not suffice, as mute and mux both use the boolean ones.
constexpr DWORD MIXERCONTROL_CT_CLASS_MASK = 0xF0000000;
constexpr DWORD MIXERCONTROL_CT_CLASS_SWITCH = 0x20000000;
constexpr DWORD MIXERCONTROL_CT_CLASS_FADER = 0x50000000;
constexpr DWORD MIXERCONTROL_CT_CLASS_LIST = 0x70000000;
constexpr DWORD MIXERCONTROL_CT_SC_LIST_SINGLE = 0x00000000;
constexpr DWORD MIXERCONTROL_CT_UNITS_BOOLEAN = 0x00010000;
constexpr DWORD MIXERCONTROL_CT_UNITS_UNSIGNED = 0x00030000;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_BOOLEAN =
    MIXERCONTROL_CT_CLASS_SWITCH | MIXERCONTROL_CT_UNITS_BOOLEAN;                       // 0x20010000
constexpr DWORD MIXERCONTROL_CONTROLTYPE_MUTE = MIXERCONTROL_CONTROLTYPE_BOOLEAN + 2;  // 0x20010002
constexpr DWORD MIXERCONTROL_CONTROLTYPE_FADER =
    MIXERCONTROL_CT_CLASS_FADER | MIXERCONTROL_CT_UNITS_UNSIGNED;                        // 0x50030000
constexpr DWORD MIXERCONTROL_CONTROLTYPE_VOLUME = MIXERCONTROL_CONTROLTYPE_FADER + 1;   // 0x50030001
constexpr DWORD MIXERCONTROL_CONTROLTYPE_SINGLESELECT =
    MIXERCONTROL_CT_CLASS_LIST | MIXERCONTROL_CT_SC_LIST_SINGLE | MIXERCONTROL_CT_UNITS_BOOLEAN;  // 0x70010000
constexpr DWORD MIXERCONTROL_CONTROLTYPE_MUX = MIXERCONTROL_CONTROLTYPE_SINGLESELECT + 1;        // 0x70010001

struct MIXERCONTROL {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD dwControlType;
    DWORD fdwControl;
    DWORD cMultipleItems;
    WCHAR szShortName[MIXER_SHORT_NAME_CHARS];
    WCHAR szName[MIXER_LONG_NAME_CHARS];
    union {
        struct {
            LONG lMinimum;
            LONG lMaximum;
        } s1;
        struct {
            DWORD dwMinimum;
            DWORD dwMaximum;
        } s2;
        // Fixes the union at 24 bytes whichever pair is used; the control's type decides whether
        // the signed or the unsigned bounds apply.
        DWORD dwReserved[6];
    } Bounds;
    union {
        DWORD cSteps;
        DWORD cbCustomData;
        DWORD dwReserved[6];
    } Metrics;
};
using LPMIXERCONTROL = MIXERCONTROL*;
// Five DWORDs (20), 80 characters of two bytes (160) and two unions of 24 make 228. The check also
// guards the width of WCHAR: with four-byte characters the record would grow to 388.
static_assert(sizeof(MIXERCONTROL) == 228);

constexpr DWORD MIXER_OBJECTF_HANDLE = 0x80000000;
constexpr DWORD MIXER_OBJECTF_MIXER = 0x00000000;
constexpr DWORD MIXER_OBJECTF_HMIXER = MIXER_OBJECTF_HANDLE | MIXER_OBJECTF_MIXER;

constexpr DWORD MIXER_GETLINEINFOF_DESTINATION = 0x00000000;
// Query kinds are numbers, not bits: COMPONENTTYPE (3) equals SOURCE | LINEID. Mask with
// MIXER_GETLINEINFOF_QUERYMASK and compare for equality, which also drops the MIXER_OBJECTF_HANDLE
// bit.
constexpr DWORD MIXER_GETLINEINFOF_SOURCE = 0x00000001;
constexpr DWORD MIXER_GETLINEINFOF_LINEID = 0x00000002;
constexpr DWORD MIXER_GETLINEINFOF_COMPONENTTYPE = 0x00000003;
constexpr DWORD MIXER_GETLINEINFOF_TARGETTYPE = 0x00000004;
constexpr DWORD MIXER_GETLINEINFOF_QUERYMASK = 0x0000000F;

constexpr DWORD MIXER_GETLINECONTROLSF_ALL = 0x00000000;
constexpr DWORD MIXER_GETLINECONTROLSF_ONEBYID = 0x00000001;
constexpr DWORD MIXER_GETLINECONTROLSF_ONEBYTYPE = 0x00000002;
constexpr DWORD MIXER_GETLINECONTROLSF_QUERYMASK = 0x0000000F;

constexpr DWORD MIXER_GETCONTROLDETAILSF_VALUE = 0x00000000;
constexpr DWORD MIXER_GETCONTROLDETAILSF_LISTTEXT = 0x00000001;
constexpr DWORD MIXER_GETCONTROLDETAILSF_QUERYMASK = 0x0000000F;

constexpr DWORD MIXER_SETCONTROLDETAILSF_VALUE = 0x00000000;
constexpr DWORD MIXER_SETCONTROLDETAILSF_CUSTOM = 0x00000001;
constexpr DWORD MIXER_SETCONTROLDETAILSF_QUERYMASK = 0x0000000F;

struct MIXERLINECONTROLS {
    DWORD cbStruct;
    DWORD dwLineID;
    // ONEBYID reads the control's number and ONEBYTYPE its type from the same storage, so the
    // query flag must be checked before either name is used.
    union {
        DWORD dwControlID;
        DWORD dwControlType;
    };
    DWORD cControls;
    // Size of one element of pamxctrl, not of the array; the array needs cControls * cbmxctrl
    // bytes, so three controls take 3 * 228 = 684.
    DWORD cbmxctrl;
    LPMIXERCONTROL pamxctrl;
};
using LPMIXERLINECONTROLS = MIXERLINECONTROLS*;

struct MIXERCONTROLDETAILS {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD cChannels;
    union {
        HWND hwndOwner;
        DWORD cMultipleItems;
    };
    // Size of one value record. For a control with several items paDetails holds cChannels *
    // cMultipleItems of them: a one-channel mux with three items takes three
    // MIXERCONTROLDETAILS_BOOLEAN records, 12 bytes.
    DWORD cbDetails;
    LPVOID paDetails;
};
using LPMIXERCONTROLDETAILS = MIXERCONTROLDETAILS*;

struct MIXERCONTROLDETAILS_LISTTEXT {
    DWORD dwParam1;
    DWORD dwParam2;
    WCHAR szName[MIXER_LONG_NAME_CHARS];
};
// The value is a LONG rather than a bool, so the boolean, signed and unsigned records are each 4
// bytes and step through paDetails alike.
struct MIXERCONTROLDETAILS_BOOLEAN {
    LONG fValue;
};
struct MIXERCONTROLDETAILS_SIGNED {
    LONG lValue;
};
struct MIXERCONTROLDETAILS_UNSIGNED {
    DWORD dwValue;
};
using LPMIXERCONTROLDETAILS_LISTTEXT = MIXERCONTROLDETAILS_LISTTEXT*;
using LPMIXERCONTROLDETAILS_BOOLEAN = MIXERCONTROLDETAILS_BOOLEAN*;
using LPMIXERCONTROLDETAILS_SIGNED = MIXERCONTROLDETAILS_SIGNED*;
using LPMIXERCONTROLDETAILS_UNSIGNED = MIXERCONTROLDETAILS_UNSIGNED*;
