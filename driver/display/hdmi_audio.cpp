// The integrated HDMI encoder's audio clock regeneration: the sink rebuilds
// the sample clock as fs = f_TMDS x N / (128 x CTS). N is fixed at 6144; CTS
// follows the encoder's pipe clock and the HD Audio stream's sample rate, and
// its fraction is spread over CTS and CTS + 1 in windows of 50 steps of the
// audio clock thread, every 20 ms while the encoder is routed and on.
#include <cstdint>

#include "driver/core/hw_globals.h"
#include "driver/core/mode_set.h"
#include "driver/core/register_access.h"
#include "driver/core/regs/hdmi_regs.h"
#include "driver/core/regs/pll_regs.h"
#include "driver/core/regs/vga_ports.h"
#include "driver/display/display_lock.h"
#include "driver/display/hdmi.h"
#include "driver/display/mode_table.h"
#include "platform/ddk.h"
#include "platform/threads.h"

AudioClockStateRecord AudioClockState;
volatile DWORD HdmiAudioRunFlag;
HANDLE HdmiAudioThread;

namespace {

using namespace hdmi_regs;

constexpr DWORD STEP_MS = 20;
constexpr DWORD WINDOW_STEPS = 50;
constexpr uint64_t REFERENCE_CLOCK_HZ = 14318180;
constexpr uint64_t RATIO_ONE = uint64_t{1} << 40;
constexpr uint64_t RATIO_REFERENCE_HZ = 24000000;

volatile ULONG* Mmio(DWORD offset) {
    return reinterpret_cast<volatile ULONG*>(MmioBase + offset);
}

DWORD ReadMmio(DWORD offset) {
    return READ_REGISTER_ULONG(Mmio(offset));
}

void WriteMmio(DWORD offset, DWORD value) {
    WRITE_REGISTER_ULONG(Mmio(offset), value);
}

// A 40-bit value: the low 32 bits, then bits 32-39 into the next register's low byte.
void Write40(DWORD offset, uint64_t value) {
    WriteMmio(offset, static_cast<DWORD>(value));
    WriteMmio(offset + 4, (ReadMmio(offset + 4) & ~0xFFu) | static_cast<DWORD>((value >> 32) & 0xFF));
}

uint64_t CtsTimesThousand(DWORD clockHz, DWORD rate) {
    return uint64_t{clockHz} * AUDIO_N * 1000 / (uint64_t{128} * rate);
}

void WriteCts(DWORD cts) {
    WriteMmio(CTS_PACKET, cts << CTS_SHIFT | (ReadMmio(CTS_PACKET) & CTS_PACKET_KEEP) | CTS_PACKET_FLAGS);
}

// The pixel clock the pipe's PLL makes, in Hz; 0 for a word with no M.
DWORD PipeClockHz(DWORD pipe) {
    const uint16_t* regs = pipe == 2 ? pll::IGA2_WORD_REGS : pll::IGA1_WORD_REGS;
    const DWORD b0 = ReadReg(regs[0]);
    const DWORD b1 = ReadReg(regs[1]);
    const DWORD b2 = ReadReg(regs[2]);
    DWORD n = b0 | (b1 & 3) << 8;
    DWORD m = b2 & 0x7F;
    const DWORD r = (b1 & 0x1C) >> 2;
    if (ChipId == CHIP_RK60) {
        n += 2;
        m += 2;
    }
    if (m == 0) return 0;
    return static_cast<DWORD>(uint64_t{n} * REFERENCE_CLOCK_HZ / ((uint64_t{1} << r) * m));
}

// One step under the display-engine lock, with the index ports as they were.
void AudioClockStep() {
    const UCHAR sequencerIndex = ReadPortByte(vga::SEQ_INDEX);
    const UCHAR crtcIndex = ReadPortByte(vga::CRTC_INDEX);
    if ((ReadReg(CRFF) & CRFF_HDMI_LINK) && (ReadMmio(CONTROL) & (CONTROL_OUTPUT | CONTROL_DVI_MODE)) == CONTROL_OUTPUT) {
        UpdateAudioClock(&AudioClockState);
        DitherCts(&AudioClockState);
    }
    WritePortByte(vga::SEQ_INDEX, sequencerIndex);
    WritePortByte(vga::CRTC_INDEX, crtcIndex);
}

// The lock for one step, tried until it is free or the thread is asked to end:
// whoever asks holds the lock while it waits for the end.
bool StepUnderLock() {
    while (HdmiAudioRunFlag) {
        DisplayEngineTryLock lock;
        if (lock.Acquired()) {
            AudioClockStep();
            return true;
        }
        Sleep(1);
    }
    return false;
}

}  // namespace

DWORD AudioSampleRate() {
    WriteMmio(AUDIO_FORMAT_SELECT, (ReadMmio(AUDIO_FORMAT_SELECT) & 0x00FFFFFF) | AUDIO_FORMAT_SELECT_STREAM);
    const DWORD format = ReadMmio(AUDIO_FORMAT);
    DWORD rate = (format & FORMAT_BASE_44K1) ? 44100 : 48000;
    const DWORD multiplier = (format >> FORMAT_MULTIPLIER_SHIFT) & FORMAT_FIELD_MASK;
    if (multiplier >= 1 && multiplier <= 3) rate *= multiplier + 1;
    const DWORD divisor = (format >> FORMAT_DIVISOR_SHIFT) & FORMAT_FIELD_MASK;
    if (divisor) rate /= divisor + 1;
    return rate;
}

void SetAudioClockRatios(DWORD rate, DWORD clockHz) {
    if (rate == 0 || clockHz == 0) return;
    Write40(REFERENCE_RATIO, RATIO_ONE / clockHz * RATIO_REFERENCE_HZ);
    Write40(SAMPLE_RATIO, uint64_t{rate} * RATIO_ONE / clockHz);
}

void SetAudioNCts(DWORD rate, DWORD clockHz) {
    if (rate == 0 || clockHz == 0) return;
    const DWORD cts = static_cast<DWORD>(uint64_t{clockHz} * AUDIO_N / (uint64_t{128} * rate));
    WriteCts(cts);
    WriteMmio(N_CTS, (cts & 0xFFF) << N_CTS_LOW_SHIFT | AUDIO_N);
    WriteMmio(CTS_HIGH, (ReadMmio(CTS_HIGH) & ~CTS_HIGH_MASK) | ((cts >> 12) & CTS_HIGH_MASK));
}

void StartHdmiAudio(DWORD mask) {
    const int index = HdmiIndexOfMask(mask);
    if (index < 0) return;
    WriteMmio(AUDIO_CONTROL, ReadMmio(AUDIO_CONTROL) & ~AUDIO_CONTROL_RESET);
    const DWORD rate = AudioSampleRate();
    const DWORD clockHz = HdmiFormatRow(HdmiDevices[index].modeIndex).pixelClockHz;
    SetAudioClockRatios(rate, clockHz);
    SetAudioNCts(rate, clockHz);
}

void UpdateAudioClock(AudioClockStateRecord* state) {
    const DWORD pipe = (ReadReg(CRFF) & CRFF_HDMI_IGA2) ? 2 : 1;
    bool changed = pipe != state->pipe;
    state->pipe = pipe;
    DWORD clockHz = PipeClockHz(pipe);
    WriteRegMask(CRFD, pipe == 2 ? CRFD_IGA2 : 0, CRFD_IGA2);
    if (ReadReg(CR89) & CR89_HALF_CLOCK) clockHz /= 2;
    const DWORD rate = AudioSampleRate();
    if (clockHz && rate && (clockHz != state->clockHz || rate != state->rate)) {
        state->clockHz = clockHz;
        state->rate = rate;
        changed = true;
    }
    if (!changed) return;
    WriteMmio(AUDIO_CONTROL, ReadMmio(AUDIO_CONTROL) & ~AUDIO_CONTROL_RESET);
    SetAudioClockRatios(state->rate, state->clockHz);
    SetAudioNCts(state->rate, state->clockHz);
    // No dither before a clock and a rate were seen.
    const uint64_t exact = state->rate && state->clockHz ? CtsTimesThousand(state->clockHz, state->rate) : 0;
    state->cts = static_cast<DWORD>(exact / 1000);
    state->thousandths = static_cast<DWORD>(exact % 1000);
    state->carriedError = 0;
    state->step = 0;
    state->nextError = 0;
}

void DitherCts(AudioClockStateRecord* state) {
    if (state->cts == 0) return;
    const DWORD current = (ReadMmio(CTS_PACKET) & CTS_FIELD) >> CTS_SHIFT;
    const DWORD t = state->step * 1000 / WINDOW_STEPS;
    const DWORD owed = state->thousandths - state->carriedError;
    DWORD choice = current;
    if (current != state->cts && owed <= t) {
        state->nextError = t - state->thousandths + state->carriedError;
        choice = state->cts;
    }
    if (current != state->cts + 1 && t < owed) choice = state->cts + 1;
    state->step = (state->step + 1) % WINDOW_STEPS;
    if (state->step == 0) state->carriedError = state->nextError;
    if (choice == current) return;
    WriteCts(choice);
    WriteMmio(N_CTS, choice << N_CTS_LOW_SHIFT | (ReadMmio(N_CTS) & N_FIELD));
    WriteMmio(CTS_HIGH, (choice >> 12) & CTS_HIGH_MASK);
}

DWORD HdmiAudioClockThread(LPVOID) {
    while (HdmiAudioRunFlag) {
        if (!StepUnderLock()) break;
        Sleep(STEP_MS);
    }
    return 1;
}

void StartHdmiAudioThread() {
    if (HdmiAudioThread) return;
    HdmiAudioRunFlag = 1;
    HdmiAudioThread = CreateThread(nullptr, 0, HdmiAudioClockThread, nullptr, 0, nullptr);
    if (!HdmiAudioThread) {
        HdmiAudioRunFlag = 0;
        return;
    }
    CeSetThreadPriority(HdmiAudioThread, CeGetThreadPriority(CurrentThreadHandle()));
    Sleep(10);
}

void StopHdmiAudioThread() {
    if (!HdmiAudioThread) return;
    HdmiAudioRunFlag = 0;
    DWORD code = STILL_ACTIVE;
    while (GetExitCodeThread(HdmiAudioThread, &code) && code == STILL_ACTIVE) Sleep(STEP_MS);
    CloseHandle(HdmiAudioThread);
    HdmiAudioThread = nullptr;
    AudioClockState = AudioClockStateRecord{};
}
