// The handlers of UtilityEscape's request table. Each gets the request's
// input words (a copy: [0] the number, [1] the device, [2] and [3] the
// parameters; words the row does not take are 0) and the caller's output,
// which the table has checked to hold the row's answer.
#pragma once

#include "driver/core/escape_buffer.h"
#include "platform/types.h"

constexpr ULONG UTILITY_INPUT_WORDS = 4;
using UtilityHandler = int (*)(const DWORD* in, EscapeBuffer& out);

// Requests on the chip and the outputs as a whole (utility_system_requests.cpp).
int GetProtocolVersion(const DWORD* in, EscapeBuffer& out);
int GetChipIdAnswer(const DWORD* in, EscapeBuffer& out);
int GetVideoMemorySize(const DWORD* in, EscapeBuffer& out);
int GetDriverVersion(const DWORD* in, EscapeBuffer& out);
int GetPresentDevicesAnswer(const DWORD* in, EscapeBuffer& out);
int GetConnectedDevices(const DWORD* in, EscapeBuffer& out);
int DetectSupportedDevices(const DWORD* in, EscapeBuffer& out);
int GetActiveDevices(const DWORD* in, EscapeBuffer& out);
int SetActiveDevices(const DWORD* in, EscapeBuffer& out);
int RestartMachine(const DWORD* in, EscapeBuffer& out);
int GetRotationAnswer(const DWORD* in, EscapeBuffer& out);
int SetRotationAnswer(const DWORD* in, EscapeBuffer& out);

// Requests on one output's settings (utility_output_requests.cpp).
int GetTvAdjustCapsAnswer(const DWORD* in, EscapeBuffer& out);
int GetPositionRange(const DWORD* in, EscapeBuffer& out);
int GetPosition(const DWORD* in, EscapeBuffer& out);
int SetPosition(const DWORD* in, EscapeBuffer& out);
int GetSizeRange(const DWORD* in, EscapeBuffer& out);
int GetSize(const DWORD* in, EscapeBuffer& out);
int SetSize(const DWORD* in, EscapeBuffer& out);
int SetFlickerFilterAnswer(const DWORD* in, EscapeBuffer& out);
int SetAdaptiveFlickerFilterAnswer(const DWORD* in, EscapeBuffer& out);
int GetTvTypeCaps(const DWORD* in, EscapeBuffer& out);
int GetTvType(const DWORD* in, EscapeBuffer& out);
int SetTvType(const DWORD* in, EscapeBuffer& out);
int GetPanelInfo(const DWORD* in, EscapeBuffer& out);
int GetExpansion(const DWORD* in, EscapeBuffer& out);
int SetExpansion(const DWORD* in, EscapeBuffer& out);

// The requests that only pass the device (and a value) through.
template <DWORD (*Get)(DWORD dev)>
int AnswerOfDevice(const DWORD* in, EscapeBuffer& out) {
    out.PutWord(0, Get(in[1]));
    return 1;
}

template <void (*Get)(DWORD dev, DWORD pair[2])>
int PairOfDevice(const DWORD* in, EscapeBuffer& out) {
    DWORD pair[2];
    Get(in[1], pair);
    out.PutWord(0, pair[0]);
    out.PutWord(1, pair[1]);
    return 1;
}

template <void (*Set)(DWORD dev, DWORD value)>
int SetOfDevice(const DWORD* in, EscapeBuffer&) {
    Set(in[1], in[2]);
    return 1;
}
