// Placeholder until the TV output is built: InitTv probes no encoder and
// creates no record; SetTvInfo senses no load and reads no settings, so the
// ConnectedDevices and SupportedDevices bits of a TV stay as they are; the
// mode, enable and disable operations program nothing. With no TE10 found,
// the skew record's TE10 word says absent and nothing is restored.
#include "driver/display/tv.h"

#include "driver/core/clock_skew.h"

#include "driver/display/output_kinds.h"

TvDeviceInfo TvDevices[MAX_OUTPUT_INSTANCES];
DWORD TvDeviceCount;

void InitTv() {}
void SetTvInfo() {}
void SetTvMode(DWORD /*mask*/) {}
void EnableTv(DWORD /*mask*/) {}
void DisableTv(DWORD /*mask*/) {}

namespace {

DWORD Count() {
    return TvDeviceCount;
}

OutputRecordView Record(DWORD i) {
    const TvDeviceInfo& r = TvDevices[i];
    return {r.kind, r.i2cPort, r.i2cAddress, r.PortPowerMask, r.PortSourceMask, nullptr};
}

}  // namespace

const OutputOperations TvOperations = {
    TV_BIT, Count, Record, InitTv, nullptr, SetTvInfo, SetTvMode, EnableTv, DisableTv, nullptr,
};

void SaveTE10ClockSkew(SkewSettings& skew) {
    skew.value[SKEW_TE10] = SKEW_ABSENT;
}

void RestoreTE10ClockSkew(const SkewSettings& /*skew*/) {}
