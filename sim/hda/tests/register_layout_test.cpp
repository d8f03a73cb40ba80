// The register layout the driver writes through and the simulated controller
// decodes, held against the HD Audio register map as transcribed by hand
// (controller registers, stream descriptor registers, ring entries).
#include <gtest/gtest.h>

#include <string>

#include "audio/regs/controller_regs.h"
#include "sim/hda/hda_controller.h"

namespace {

using namespace hda;

// A row serves both sides of the comparison: the tables below fill it by hand, and Declared fills
// it from a register type. The width counts bytes, not bits, so GCTL is 4.
struct MapRow {
    const char* name;
    DWORD offset;
    unsigned width;
};

// Offsets and sizes in bytes from the controller's register map.
constexpr MapRow kControllerMap[] = {
    {"GCAP", 0x00, 2},      {"VMIN", 0x02, 1},       {"VMAJ", 0x03, 1},      {"OUTPAY", 0x04, 2},
    {"INPAY", 0x06, 2},     {"GCTL", 0x08, 4},       {"WAKEEN", 0x0C, 2},    {"STATESTS", 0x0E, 2},
    {"GSTS", 0x10, 2},      {"OUTSTRMPAY", 0x18, 2}, {"INSTRMPAY", 0x1A, 2}, {"INTCTL", 0x20, 4},
    {"INTSTS", 0x24, 4},    {"WALCLK", 0x30, 4},     {"SSYNC", 0x38, 4},     {"CORBLBASE", 0x40, 4},
    {"CORBUBASE", 0x44, 4}, {"CORBWP", 0x48, 2},     {"CORBRP", 0x4A, 2},    {"CORBCTL", 0x4C, 1},
    {"CORBSTS", 0x4D, 1},   {"CORBSIZE", 0x4E, 1},   {"RIRBLBASE", 0x50, 4}, {"RIRBUBASE", 0x54, 4},
    {"RIRBWP", 0x58, 2},    {"RINTCNT", 0x5A, 2},    {"RIRBCTL", 0x5C, 1},   {"RIRBSTS", 0x5D, 1},
    {"RIRBSIZE", 0x5E, 1},  {"ICOI", 0x60, 4},       {"ICII", 0x64, 4},      {"ICIS", 0x68, 2},
    {"DPLBASE", 0x70, 4},   {"DPUBASE", 0x74, 4},
};

// Stream descriptor n: 0x80 + 0x20 n plus these.
constexpr MapRow kDescriptorMap[] = {
    {"CTL", 0x00, 1},   {"CTL2", 0x02, 1},  {"STS", 0x03, 1},   {"LPIB", 0x04, 4},  {"CBL", 0x08, 4},
    {"LVI", 0x0C, 2},   {"FIFOW", 0x0E, 2}, {"FIFOS", 0x10, 2}, {"FMT", 0x12, 2},   {"BDPL", 0x18, 4},
    {"BDPU", 0x1C, 4},
};

// Reads the static constants of a register type, so no controller is needed. A type that lacks one
// of the three fails to compile here.
template <typename R>
MapRow Declared() {
    return {R::kName, R::kOffset, R::kWidth};
}

// Pairs the header's declarations with the hand-written tables by index, first for the
// controller's registers and then for one stream descriptor.
TEST(HdaRegisterLayout, HeaderOffsetsAndWidthsMatchTheRegisterMap) {
    // The order must be that of kControllerMap, since the loop compares equal indexes: GCTL is
    // entry 5 in both. A register added to one list needs its row at the same place in the other.
    const MapRow declared[] = {
        Declared<GCAP>(),      Declared<VMIN>(),      Declared<VMAJ>(),       Declared<OUTPAY>(),
        Declared<INPAY>(),     Declared<GCTL>(),      Declared<WAKEEN>(),     Declared<STATESTS>(),
        Declared<GSTS>(),      Declared<OUTSTRMPAY>(), Declared<INSTRMPAY>(), Declared<INTCTL>(),
        Declared<INTSTS>(),    Declared<WALCLK>(),    Declared<SSYNC>(),      Declared<CORBLBASE>(),
        Declared<CORBUBASE>(), Declared<CORBWP>(),    Declared<CORBRP>(),     Declared<CORBCTL>(),
        Declared<CORBSTS>(),   Declared<CORBSIZE>(),  Declared<RIRBLBASE>(),  Declared<RIRBUBASE>(),
        Declared<RIRBWP>(),    Declared<RINTCNT>(),   Declared<RIRBCTL>(),    Declared<RIRBSTS>(),
        Declared<RIRBSIZE>(),  Declared<ICOI>(),      Declared<ICII>(),       Declared<ICIS>(),
        Declared<DPLBASE>(),   Declared<DPUBASE>(),
    };
    // This must be fatal, because the loop takes its bound from one array and indexes both; with a
    // shorter table it would read past the end.
    ASSERT_EQ(std::size(declared), std::size(kControllerMap));
    for (size_t i = 0; i < std::size(declared); ++i) {
        SCOPED_TRACE(kControllerMap[i].name);
        // Both names are C strings, so their characters are compared rather than their addresses.
        // A swapped or misplaced row shows up here even if offset and width happen to agree.
        EXPECT_STREQ(declared[i].name, kControllerMap[i].name);
        EXPECT_EQ(declared[i].offset, kControllerMap[i].offset);
        EXPECT_EQ(declared[i].width, kControllerMap[i].width);
    }
    // These offsets count from the start of a descriptor, so SDnCTL is 0x00. The table's names are
    // short forms and are not compared below, which leaves the order of the rows as the only
    // pairing.
    const MapRow descriptor[] = {
        Declared<SDnCTL>(), Declared<SDnCTL2>(), Declared<SDnSTS>(),  Declared<SDnLPIB>(),
        Declared<SDnCBL>(), Declared<SDnLVI>(),  Declared<SDnFIFOW>(), Declared<SDnFIFOS>(),
        Declared<SDnFMT>(), Declared<SDnBDPL>(), Declared<SDnBDPU>(),
    };
    ASSERT_EQ(std::size(descriptor), std::size(kDescriptorMap));
    for (size_t i = 0; i < std::size(descriptor); ++i) {
        SCOPED_TRACE(kDescriptorMap[i].name);
        EXPECT_EQ(descriptor[i].offset, kDescriptorMap[i].offset);
        EXPECT_EQ(descriptor[i].width, kDescriptorMap[i].width);
    }
    // Checks base and stride together with the register's own offset: for descriptor 3 the sum is
    // 0x80 + 0x60 + 0x12 = 0xF2.
    EXPECT_EQ(StreamDescriptors::At<SDnFMT>(3), 0x80u + 0x20u * 3 + 0x12u);
}

// Both bit positions are inclusive and count from bit 0 of the declared register, so a one-bit
// field has the same high and low.
struct FieldRow {
    const char* name;
    unsigned high, low;         // from the header
    unsigned mapHigh, mapLow;   // from the register map
};

// Puts the header's bounds of field type F beside the expected ones. The name only labels a
// failure and need not match the C++ identifier: GCAP::OK64 is listed as GCAP.64OK.
template <typename F>
FieldRow FieldOf(const char* name, unsigned mapHigh, unsigned mapLow) {
    return {name, F::kHigh, F::kLow, mapHigh, mapLow};
}

TEST(HdaRegisterLayout, FieldsMatchTheRegisterMap) {
    // Header and map values share a row here, so the order of the rows does not matter. SDnCTL2 is
    // declared as a register of its own, so its map positions are lowered by 16: STRM at 23:20
    // must be declared as 7:4.
    const FieldRow rows[] = {
        FieldOf<GCAP::OSS>("GCAP.OSS", 15, 12),           FieldOf<GCAP::ISS>("GCAP.ISS", 11, 8),
        FieldOf<GCAP::BSS>("GCAP.BSS", 7, 3),             FieldOf<GCAP::NSDO>("GCAP.NSDO", 2, 1),
        FieldOf<GCAP::OK64>("GCAP.64OK", 0, 0),           FieldOf<GCTL::CRST>("GCTL.CRST", 0, 0),
        FieldOf<GCTL::FCNTRL>("GCTL.FCNTRL", 1, 1),       FieldOf<GCTL::UNSOL>("GCTL.UNSOL", 8, 8),
        FieldOf<STATESTS::SDIWAKE>("STATESTS.SDIWAKE", 14, 0),
        FieldOf<INTCTL::GIE>("INTCTL.GIE", 31, 31),       FieldOf<INTCTL::CIE>("INTCTL.CIE", 30, 30),
        FieldOf<INTCTL::SIE>("INTCTL.SIE", 29, 0),        FieldOf<INTSTS::GIS>("INTSTS.GIS", 31, 31),
        FieldOf<INTSTS::CIS>("INTSTS.CIS", 30, 30),       FieldOf<INTSTS::SIS>("INTSTS.SIS", 29, 0),
        FieldOf<CORBWP::WP>("CORBWP.CORBWP", 7, 0),       FieldOf<CORBRP::RST>("CORBRP.CORBRPRST", 15, 15),
        FieldOf<CORBRP::RP>("CORBRP.CORBRP", 7, 0),       FieldOf<CORBCTL::CMEIE>("CORBCTL.CMEIE", 0, 0),
        FieldOf<CORBCTL::CORBRUN>("CORBCTL.CORBRUN", 1, 1), FieldOf<CORBSTS::CMEI>("CORBSTS.CMEI", 0, 0),
        FieldOf<CORBSIZE::SZCAP>("CORBSIZE.CORBSZCAP", 7, 4), FieldOf<CORBSIZE::SIZE>("CORBSIZE.CORBSIZE", 1, 0),
        FieldOf<RIRBWP::RST>("RIRBWP.RIRBWPRST", 15, 15), FieldOf<RIRBWP::WP>("RIRBWP.RIRBWP", 7, 0),
        FieldOf<RINTCNT::COUNT>("RINTCNT.RINTCNT", 7, 0), FieldOf<RIRBCTL::RINTCTL>("RIRBCTL.RINTCTL", 0, 0),
        FieldOf<RIRBCTL::RIRBDMAEN>("RIRBCTL.RIRBDMAEN", 1, 1), FieldOf<RIRBCTL::RIRBOIC>("RIRBCTL.RIRBOIC", 2, 2),
        FieldOf<RIRBSTS::RINTFL>("RIRBSTS.RINTFL", 0, 0), FieldOf<RIRBSTS::RIRBOIS>("RIRBSTS.RIRBOIS", 2, 2),
        FieldOf<RIRBSIZE::SZCAP>("RIRBSIZE.RIRBSZCAP", 7, 4), FieldOf<RIRBSIZE::SIZE>("RIRBSIZE.RIRBSIZE", 1, 0),
        FieldOf<DPLBASE::DPBE>("DPLBASE.DPBE", 0, 0),
        // SDnCTL as one 24-bit register: byte 0 bits 4:0, byte 2 bits 23:16.
        FieldOf<SDnCTL::SRST>("SDnCTL.SRST", 0, 0),       FieldOf<SDnCTL::RUN>("SDnCTL.RUN", 1, 1),
        FieldOf<SDnCTL::IOCE>("SDnCTL.IOCE", 2, 2),       FieldOf<SDnCTL::FEIE>("SDnCTL.FEIE", 3, 3),
        FieldOf<SDnCTL::DEIE>("SDnCTL.DEIE", 4, 4),       FieldOf<SDnCTL2::STRIPE>("SDnCTL.STRIPE", 17 - 16, 16 - 16),
        FieldOf<SDnCTL2::TP>("SDnCTL.TP", 18 - 16, 18 - 16), FieldOf<SDnCTL2::DIR>("SDnCTL.DIR", 19 - 16, 19 - 16),
        FieldOf<SDnCTL2::STRM>("SDnCTL.STRM", 23 - 16, 20 - 16),
        FieldOf<SDnSTS::BCIS>("SDnSTS.BCIS", 2, 2),       FieldOf<SDnSTS::FIFOE>("SDnSTS.FIFOE", 3, 3),
        FieldOf<SDnSTS::DESE>("SDnSTS.DESE", 4, 4),       FieldOf<SDnSTS::FIFORDY>("SDnSTS.FIFORDY", 5, 5),
        FieldOf<SDnLVI::LVI>("SDnLVI.LVI", 7, 0),
        // The command word and the response's extended DWORD.
        FieldOf<CorbCommand::CAD>("verb.CAd", 31, 28),    FieldOf<CorbCommand::NID>("verb.NID", 27, 20),
        FieldOf<CorbCommand::VERB>("verb.Verb", 19, 0),   FieldOf<RirbEntry::CODEC>("response.Codec", 3, 0),
        FieldOf<RirbEntry::UNSOL>("response.UnSol", 4, 4),
    };
    // Checking both ends catches a shifted field as well as one that is too wide or too narrow.
    // The checks are not fatal, so one run reports each field that differs.
    for (const FieldRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.high, row.mapHigh);
        EXPECT_EQ(row.low, row.mapLow);
    }
    // The size capability bits offer 2, 16 and 256 entries, select 0, 1, 2.
    EXPECT_EQ(kRingEntries[0], 2);
    EXPECT_EQ(kRingEntries[1], 16);
    // With 256 entries the indexes run from 0 to 255, which just fills the 8-bit pointer fields
    // checked above.
    EXPECT_EQ(kRingEntries[2], 256);
}

// What the simulated controller decodes lies at the same offsets with the
// same widths as the map says.
TEST(HdaRegisterLayout, SimulatedWindowDecodesTheRegisterMap) {
    // The board is not installed and the controller stays in reset: the test looks only at the
    // register table, which can be searched without bus accesses or clock time.
    sim::Board board({.displayPresent = false});
    // One stream of each kind gives three descriptors, SD0 to SD2, at 0x80, 0xA0 and 0xC0. The
    // loop over n below relies on that count.
    auto& hda = board.Attach<sim::hda::HdaController>(
        board, sim::hda::ControllerConfig{.inputStreams = 1, .outputStreams = 1, .bidirectionalStreams = 1});
    for (const MapRow& row : kControllerMap) {
        SCOPED_TRACE(row.name);
        // The search goes by offset and the name is checked afterwards, so a misplaced register
        // shows either as no row or as the wrong name. The null check is fatal because the next
        // lines dereference the result.
        const sim::hda::RegisterRow* found = hda.Registers().Find(row.offset);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->name, row.name);
        EXPECT_EQ(found->width, row.width);
    }
    for (unsigned n = 0; n < 3; ++n)
        for (const MapRow& row : kDescriptorMap) {
            // The simulator names each descriptor's registers with its number in front, for
            // example SD1BDPL for BDPL of descriptor 1.
            const std::string name = "SD" + std::to_string(n) + row.name;
            SCOPED_TRACE(name);
            // The address is computed from literal numbers rather than through StreamDescriptors,
            // so the simulator is held to the map and not to the header: FMT of descriptor 2 is
            // 0x80 + 0x40 + 0x12 = 0xD2.
            const sim::hda::RegisterRow* found = hda.Registers().Find(0x80 + 0x20 * n + row.offset);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->name, name);
            EXPECT_EQ(found->width, row.width);
        }
}

}  // namespace
