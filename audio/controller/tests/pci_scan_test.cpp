// Finding the controller: the first accepted HD Audio function in bus,
// device, function order, its BAR mapped with the flag bits cleared; decoys
// and later matches are never touched.
#include <gtest/gtest.h>

#include "audio/controller/tests/controller_rig.h"
#include "platform/ddk.h"

namespace {

using sim::PciAddress;
using sim::hda::ControllerConfig;

// One PCI function to place on the board: its bus, device and function, and the ids and class code
// its configuration space shows.
struct FunctionRow {
    PciAddress at;
    WORD vendor;
    WORD device;
    DWORD classCode;
};

struct BoardCase {
    const char* what;
    std::vector<FunctionRow> functions;  // in the order they are added
    int chosen;                          // index into functions, -1: none
};

const FunctionRow kIntel{{0, 0x1B, 0}, 0x8086, 0x2668, 0x040300};

// In the rows with two functions the expected one is added second, so a scan that merely followed
// the order of adding would fail. The decoys are each wrong in one respect: the class, the vendor,
// or a device id that is accepted only with the other vendor.
std::vector<BoardCase> Boards() {
    return {
        {"one controller", {kIntel}, 0},
        {"the other vendor's controller on bus 5, function 7", {{{5, 3, 7}, 0x1106, 0x3288, 0x040300}}, 0},
        {"an accepted id with another class comes first",
         {{{0, 0x01, 0}, 0x8086, 0x27D8, 0x040100}, {{0, 0x1B, 0}, 0x8086, 0x27D8, 0x040300}}, 1},
        {"class 04/03 with an id not accepted comes first",
         {{{0, 0x01, 0}, 0x8086, 0x2669, 0x040300}, {{0, 0x1B, 0}, 0x8086, 0x293E, 0x040300}}, 1},
        {"two matches: the lower bus wins over the lower device",
         {{{2, 0x00, 0}, 0x8086, 0x284B, 0x040300}, {{1, 0x1F, 7}, 0x8086, 0x27B8, 0x040300}}, 1},
        {"two matches on one bus: the lower device wins over the lower function",
         {{{0, 0x1C, 0}, 0x8086, 0x811B, 0x040300}, {{0, 0x1B, 6}, 0x8086, 0x27DE, 0x040300}}, 1},
        {"two matches in one device: the lower function wins",
         {{{0, 0x1B, 3}, 0x8086, 0x2668, 0x040300}, {{0, 0x1B, 1}, 0x1106, 0x3288, 0x040300}}, 1},
        {"only decoys",
         {{{0, 0x1B, 0}, 0x8086, 0x2668, 0x040100},
          {{0, 0x1C, 0}, 0x10EC, 0x2668, 0x040300},
          {{0, 0x1D, 0}, 0x8086, 0x3288, 0x040300}},
         -1},
    };
}

// Runs Init against each board and then looks at every model's register log. The chosen function
// must have been driven, and the others must not have been read or written at all.
TEST(HdaPciScan, InitTakesTheFirstAcceptedControllerAndMapsItsBarWithoutFlagBits) {
    for (const BoardCase& c : Boards()) {
        SCOPED_TRACE(c.what);
        ControllerRig rig;
        std::vector<sim::hda::HdaController*> models;
        for (size_t i = 0; i < c.functions.size(); ++i) {
            const FunctionRow& f = c.functions[i];
            ControllerConfig config;
            config.at = f.at;
            config.vendor = f.vendor;
            config.device = f.device;
            config.classCode = f.classCode;
            // Gives each function its own window 64 KB below the previous one: 0xFEBF0000,
            // 0xFEBE0000, 0xFEBD0000. An access through the wrong BAR then shows up in another
            // model's log.
            config.barBase = 0xFEBF0000 - 0x10000 * static_cast<DWORD>(i);
            // If these bits stayed in the address, the mapping would start 12 bytes too far on and
            // register accesses would miss their offsets.
            config.barFlags = 0xC;  // 64-bit, prefetchable
            models.push_back(&rig.Add(config));
        }
        const DWORD result = rig.Init();
        EXPECT_EQ(result == 0, c.chosen >= 0);
        for (size_t i = 0; i < models.size(); ++i) {
            SCOPED_TRACE(i);
            if (static_cast<int>(i) == c.chosen) {
                // GCTL at its own offset shows the window is mapped at the BAR's base.
                EXPECT_FALSE(ControllerRig::WritesAt(*models[i], hda::GCTL::kOffset).empty());
                EXPECT_TRUE(models[i]->Registers().Undeclared().empty());
            } else {
                // The whole log is checked and not just the writes, so even a read of a function
                // that was passed over fails the test.
                EXPECT_TRUE(models[i]->Registers().Log().empty());
            }
        }
        if (c.chosen < 0) {
            EXPECT_EQ(rig.MappingsLeft(), 0u);  // nothing mapped or allocated
            EXPECT_EQ(platform::LiveCommonBuffers(), 0u);
        }
    }
}

}  // namespace
