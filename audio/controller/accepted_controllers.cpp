/*
 * Looks up a PCI vendor and device pair in a fixed table; both halves must match the same row, and
 * class codes are not checked here.
 */
#include "audio/controller/accepted_controllers.h"

namespace {

struct AcceptedId {
    WORD vendor;
    WORD device;
};

constexpr AcceptedId kAccepted[] = {
    {0x1106, 0x3288},
    {0x8086, 0x2668}, {0x8086, 0x27D8}, {0x8086, 0x27DE}, {0x8086, 0x27B8},
    {0x8086, 0x284B}, {0x8086, 0x811B}, {0x8086, 0x293E},
};

}  // namespace

bool IsAcceptedController(WORD vendor, WORD device) {
    for (const AcceptedId& id : kAccepted)
        if (id.vendor == vendor && id.device == device) return true;
    return false;
}

