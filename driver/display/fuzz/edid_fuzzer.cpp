// libFuzzer target: an EDID as a monitor's EEPROM holds it, taken the way a
// detection takes it (the signature bytes, the version check, an image buffer
// of exactly the size the signature names, filled as the DDC read fills it:
// erased bytes past the EEPROM, nothing past byte 255) and parsed into a
// monitor record, which is then released. The buffer is a heap block of its
// exact size, so a parse that reads past the image is reported. The bit-banged
// transport itself is left to the read tests: at one simulated bus
// transaction a bit it would allow a handful of inputs a second.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "driver/display/edid_parse.h"
#include "driver/display/edid_read.h"
#include "driver/display/monitor_info.h"

namespace {

constexpr size_t DDC_REACH = 256;
constexpr BYTE ERASED = 0xFF;

BYTE EepromByte(const uint8_t* data, size_t size, size_t at) { return at < size ? data[at] : ERASED; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // No EDID 2.0 device beside it: its byte reads as the bus's idle level.
    const BYTE signature[EDID_SIGNATURE_SIZE] = {ERASED,
                                                 EepromByte(data, size, 0),
                                                 EepromByte(data, size, 1),
                                                 EepromByte(data, size, 18),
                                                 EepromByte(data, size, 19),
                                                 EepromByte(data, size, 126)};
    MonitorInfo info{};
    if (CheckEdidVersion(EdidSignatureLow(signature), EdidSignatureHigh(signature), &info) == 0 ||
        !(info.kind & EDID_KIND_1X)) {
        ResetMonitorInfo(&info);
        return 0;
    }
    const size_t imageSize = static_cast<size_t>(info.extensionCount + 1) * info.blockSize;
    std::unique_ptr<BYTE[]> image(new BYTE[imageSize]);
    for (size_t i = 0; i < imageSize; ++i) image[i] = i < DDC_REACH ? EepromByte(data, size, i) : 0;
    ParseEdid(image.get(), static_cast<DWORD>(imageSize), &info);
    ResetMonitorInfo(&info);
    return 0;
}
