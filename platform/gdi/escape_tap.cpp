// The escape tap: what passes between programs and the driver on ExtEscape,
// and answers a test arms for cases the driver cannot be brought to give.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/gdi/gdi_internal.h"

namespace {

struct Armed {
    int code;
    DWORD request;
    int result;
    std::vector<BYTE> output;
};

std::mutex gTapLock;
bool gRecording = false;
std::vector<gdi::EscapeCall> gLog;
std::vector<Armed> gArmed;

DWORD RequestOf(int cbInput, LPCSTR in) {
    DWORD request = 0;
    if (in && cbInput >= static_cast<int>(sizeof request)) std::memcpy(&request, in, sizeof request);
    return request;
}

}  // namespace

namespace gdi {

void SetEscapeRecording(bool on) {
    std::lock_guard<std::mutex> guard(gTapLock);
    gRecording = on;
    if (on) gLog.clear();
}

std::vector<EscapeCall> EscapeLog() {
    std::lock_guard<std::mutex> guard(gTapLock);
    return gLog;
}

void ArmEscapeAnswer(int code, DWORD requestNumber, int result, std::vector<BYTE> output) {
    std::lock_guard<std::mutex> guard(gTapLock);
    gArmed.push_back(Armed{code, requestNumber, result, std::move(output)});
}

void DisarmEscapeAnswers() {
    std::lock_guard<std::mutex> guard(gTapLock);
    gArmed.clear();
}

}  // namespace gdi

namespace gdi_internal {

// Runs `driver` unless an armed answer serves the call; records the call
// while recording. The answer's bytes never go past the caller's buffer.
int TapEscape(int code, int cbInput, LPCSTR in, int cbOutput, LPSTR out, int (*driver)(void*), void* context) {
    const DWORD request = RequestOf(cbInput, in);
    gdi::EscapeCall call;
    bool served = false;
    {
        std::lock_guard<std::mutex> guard(gTapLock);
        for (auto it = gArmed.begin(); it != gArmed.end(); ++it) {
            if (it->code != code || it->request != request || cbInput < static_cast<int>(sizeof request)) continue;
            call.result = it->result;
            const size_t n = std::min(it->output.size(), static_cast<size_t>(std::max(cbOutput, 0)));
            if (out && n > 0) std::memcpy(out, it->output.data(), n);
            gArmed.erase(it);
            served = true;
            break;
        }
        if (gRecording && in && cbInput > 0) call.input.assign(in, in + cbInput);
    }
    if (!served) call.result = driver(context);
    std::lock_guard<std::mutex> guard(gTapLock);
    if (gRecording) {
        call.code = code;
        call.outputSize = cbOutput;
        call.fromTap = served;
        if (out && cbOutput > 0) call.output.assign(out, out + cbOutput);
        gLog.push_back(std::move(call));
    }
    return call.result;
}

}  // namespace gdi_internal
