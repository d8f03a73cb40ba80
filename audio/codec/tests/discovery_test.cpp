// Finding the codec: every address that answered reset is asked for its
// ids after the codec has had time to settle; the highest address with a
// supported codec that has an audio function group wins.
#include <gtest/gtest.h>

#include <map>

#include "audio/codec/tests/codec_rig.h"
#include "platform/debug.h"
#include "platform/threads.h"

namespace {

using sim::hda::CodecIdentity;
using sim::hda::CodecModel;

// A codec of the model its ids choose (or of model 7 when they choose none).
CodecModel Small(CodecIdentity identity) {
    // The cast keeps the low 16 bits, the device id: 0x10EC0880 gives 0x0880 and so model 12. An
    // id not named here, such as 0x2668 from 0x80862668, gets model 7's nodes, so an unsupported
    // codec differs from a supported one only in its ids.
    const WORD device = static_cast<WORD>(identity.vendorDevice);
    const unsigned model = device == 0x0880 ? 12 : device == 0x0260 ? 13 : device == 0x0441 ? 9 : 7;
    return sim::hda::ModelFixture(model, identity);
}

// The codec's only function group is a modem group.
CodecModel WithoutAudioGroup(DWORD vendorDevice) {
    CodecModel model = Small({vendorDevice, 0x00100000});
    // Only node 1's type changes, so a codec with a supported id such as 0x10EC0260 is passed over
    // for its missing audio group alone.
    for (auto& node : model.nodes)
        if (node.nid == 1) node.parameters[sim::hda::kFunctionGroupType] = sim::hda::kModemFunctionGroup;
    return model;
}

TEST(HdaCodecDiscovery, TheHighestAddressWithAUsableCodecWins) {
    struct Case {
        const char* what;
        std::map<BYTE, CodecModel> codecs;
        DWORD result;
        BYTE address;
        WORD device;
    };
    const Case cases[] = {
        {"supported codecs at 0 and 2",
         {{0, Small({0x11060397, 0x00100000})}, {2, Small({0x10EC0880, 0x00100000})}}, 0, 2, 0x0880},
        {"an unsupported vendor at 2", {{0, Small({0x11060397, 0})}, {2, Small({0x80862668, 0})}}, 0, 0, 0x0397},
        {"an unsupported device at 2 (bit 15 set)",
         {{0, Small({0x11060397, 0})}, {2, Small({0x11068397, 0})}}, 0, 0, 0x0397},
        {"no audio function group at 2", {{0, Small({0x11060397, 0})}, {2, WithoutAudioGroup(0x10EC0260)}}, 0, 0,
         0x0397},
        {"the audio group after a modem group", {{5, Small({0x10EC0260, 0, true})}}, 0, 5, 0x0260},
        {"nothing usable", {{1, Small({0x80862668, 0})}, {3, WithoutAudioGroup(0x11060397)}}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CodecRig rig;
        for (const auto& [address, model] : c.codecs) rig.Plug(address, model);
        // Emptied just before the start, so that the empty-log check below speaks for this start
        // alone.
        platform::ClearDebugLog();
        ASSERT_EQ(rig.Start(), c.result);
        if (c.result != 0) {
            EXPECT_EQ(rig.Codec().CodecModelIndex(), kNoCodecModel);
            EXPECT_TRUE(platform::DebugLog().empty());
            continue;
        }
        const CodecInfo& info = rig.Codec().Info();
        EXPECT_EQ(info.codecAddress, c.address);
        EXPECT_EQ(info.deviceId, c.device);
        EXPECT_EQ(info.functionGroupType, 1);
        // The codec at address 5 sets the third identity field, which puts a modem group at node 1
        // and the audio group at node 2; firstNode is still 1.
        EXPECT_EQ(info.audioFunctionGroup, c.address == 5 ? 2 : 1);
        EXPECT_EQ(info.firstNode, 1);
    }
}

TEST(HdaCodecDiscovery, EachPresentCodecIsGivenAHundredMillisecondsOnTheBoardClock) {
    CodecRig rig;
    rig.Plug(0, Small({0x11060397, 0}));
    rig.Plug(4, Small({0x80862668, 0}));
    rig.Plug(9, Small({0x10EC0880, 0}));
    // The controller is started before the clock is read, to keep its own start-up out of the
    // measured time.
    ASSERT_TRUE(rig.StartController());
    const DWORD before = GetTickCount();
    ASSERT_EQ(rig.Start(), 0u);
    // Three codecs at 100 ms each make 300 ms; the unsupported one at address 4 is waited for too.
    // The exact comparison also catches a wait added elsewhere in Start().
    EXPECT_EQ(GetTickCount() - before, 300u);
}

TEST(HdaCodecDiscovery, TheChosenCodecIsPrintedWithItsAddressAndIds) {
    CodecRig rig;
    rig.Plug(3, Small({0x11060441, 0x00100000}));
    platform::ClearDebugLog();
    ASSERT_EQ(rig.Start(), 0u);
    const auto log = platform::DebugLog();
    ASSERT_EQ(log.size(), 1u);
    // The ids are printed in hex without leading zeros, so 0x0441 appears as 441.
    EXPECT_EQ(log[0], "[CHDCodec::RetrieveCodecInfo] Codec Address = 3, Vender ID = 1106, Device ID = 441, ");
    const CodecInfo& info = rig.Codec().Info();
    EXPECT_EQ(info.vendorId, 0x1106);
    EXPECT_EQ(info.revision, 0x1000);  // bits 23:8 of the revision parameter
}

}  // namespace
