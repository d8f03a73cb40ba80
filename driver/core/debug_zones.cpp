#include "driver/core/debug_zones.h"

DBGPARAM dpCurSettings = {
    u"DDI Driver",
    {u"", u"", u"", u"", u"Enter/Exit", u"Init", u"", u"", u"Surface", u"", u"", u"", u"", u"", u"2D", u""},
    0,
};

namespace {
// The board's loader registers a module's zones when it loads; here the
// library does it itself as it is loaded.
[[maybe_unused]] const BOOL ZonesRegistered = RegisterDbgZones(nullptr, &dpCurSettings);
}  // namespace
