// The driver as the device manager loads it: by name, WAV_Init on the
// active key, the version lines and values, the context it builds, and the
// unload.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "audio/codec/hd_codec.h"
#include "audio/tests/driver_rig.h"
#include "platform/debug.h"
#include "platform/devmgr/devmgr.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

// Whether the debug output, exactly as printed, holds the pattern.
bool Printed(const std::string& pattern) { return std::regex_search(platform::DebugText(), std::regex(pattern)); }

TEST(DriverLoad, EveryModelLoadsAndUnloadsThroughTheDeviceManager) {
    for (unsigned model = 0; model < sim::hda::kModelFixtures; ++model) {
        SCOPED_TRACE(testing::Message() << "model " << model);
        DriverRig rig(model);
        ASSERT_TRUE(rig.Load());
        EXPECT_NE(platform::devmgr::DeviceContext(rig.Device()), 0u);
        EXPECT_EQ(rig.Context().codec->CodecModelIndex(), model);
        EXPECT_TRUE(Printed(R"(\[ZEV HD Audio driver\] Driver version: 1\.2, [A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4}, [0-9]{2}:[0-9]{2}:[0-9]{2})"));
        rig.Unload();
        EXPECT_EQ(platform::GetRegistryString(kSonoriaStatusKey, u"FailLog"), u"Driver Load Fail");
    }
}

}  // namespace
