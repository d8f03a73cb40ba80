// What the driver's PCI walks find on boards of every chip, through the
// bus-data call and through configuration mechanism 1 on the CPU ports.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "platform/ddk.h"
#include "sim/board.h"

namespace {

using sim::Board;
using sim::BoardConfig;
using sim::PciAddress;

// Both walks return this type, so one set of checks serves either path.
struct Found {
    PciAddress at;
    WORD deviceId;
};

// The start-up's first walk: 256-byte reads of every function; an empty or
// vendorless function ends that device. Matches vendor 0x1106, class 3,
// sub-class 0 or 0x80.
std::optional<Found> WalkWithBusData() {
    // The break statements leave only the function loop and the search goes on with the next
    // device. A display on function 1 is therefore missed when function 0 is empty.
    for (ULONG bus = 0; bus < 255; ++bus) {
        for (ULONG device = 0; device < 32; ++device) {
            for (ULONG function = 0; function < 8; ++function) {
                BYTE config[256];
                // The slot number holds the device in bits 0-4 and the function in bits 5-7:
                // device 20, function 1 is 20 | 32 = 52. A return of 0 means that nothing was
                // read, so config must not be looked at.
                if (HalGetBusDataByOffset(PCIConfiguration, bus, device | function << 5, config, 0, 256) == 0) break;
                // Configuration space is little-endian: bytes 0x06, 0x11 make 0x1106.
                const WORD vendor = config[0] | config[1] << 8;
                if (vendor == 0xFFFF) break;
                if (vendor == 0x1106 && config[0x0B] == 3 && (config[0x0A] == 0 || config[0x0A] == 0x80))
                    return Found{{BYTE(bus), BYTE(device), BYTE(function)}, WORD(config[2] | config[3] << 8)};
            }
        }
    }
    return std::nullopt;
}

// Offset must be a multiple of 4. Bit 31 enables the cycle, so bus 1, device 0, function 0, offset
// 0x10 gives 0x80010010. The address stays latched between the two port accesses, so nothing else
// may write 0xCF8 before the data is read.
DWORD ConfigDword(DWORD bus, DWORD device, DWORD function, DWORD offset) {
    WRITE_PORT_ULONG(reinterpret_cast<PULONG>(0xCF8), 0x80000000u | bus << 16 | device << 11 | function << 8 | offset);
    return READ_PORT_ULONG(reinterpret_cast<PULONG>(0xCFC));
}

// The constructor's walk, here over the CPU ports: function 0 of bus 0-15,
// device 0-15, class code exactly 0x030000.
std::optional<Found> WalkWithPorts() {
    for (DWORD bus = 0; bus < 16; ++bus) {
        for (DWORD device = 0; device < 16; ++device) {
            const DWORD id = ConfigDword(bus, device, 0, 0);
            // The mask drops the revision in the low byte. Sub-class 0x80 leaves 0x03800000 and is
            // passed over, although the bus-data walk accepts it.
            if ((id & 0xFFFF) == 0x1106 && (ConfigDword(bus, device, 0, 8) & 0xFFFFFF00) == 0x03000000)
                return Found{{BYTE(bus), BYTE(device), 0}, WORD(id >> 16)};
        }
    }
    return std::nullopt;
}

TEST(PciWalk, EveryChipIsFoundThroughBothConfigurationPaths) {
    for (const auto& chip : sim::ChipTable()) {
        SCOPED_TRACE(chip.name);
        Board board({.chipId = chip.deviceId, .displayAt = {1, 0, 0}});
        board.Install();
        for (const auto& found : {WalkWithBusData(), WalkWithPorts()}) {
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(found->at, (PciAddress{1, 0, 0}));
            EXPECT_EQ(found->deviceId, chip.deviceId);
        }
        // Where the frame buffer and the register window are.
        const DWORD frameBufferBar = chip.deviceId == 0x7122 ? 0x18 : 0x10;
        // The comparison is exact, flag bits included, because this board is built without any.
        // Chip 0x7122 has its decode window in the first BAR, which moves the frame buffer to the
        // third, at 0x18.
        EXPECT_EQ(ConfigDword(1, 0, 0, frameBufferBar), board.FrameBufferPhysical());
        EXPECT_EQ(ConfigDword(1, 0, 0, 0x14), Board::kRegisterWindow);
        if (chip.deviceId == 0x7122) {
            EXPECT_EQ(ConfigDword(1, 0, 0, 0x10), Board::kDecodeWindow);
        }
    }
}

// The two expectations differ where the walks' limits do: the port walk stops at device 15 and
// wants sub-class 0. Neither reaches a display on function 1 alone.
TEST(PciWalk, OddBoardsPassOneWalkOrNone) {
    struct Row {
        const char* name;
        BoardConfig config;
        bool busDataFinds;
        bool portWalkFinds;
    } rows[] = {
        {"display at device 20", {.displayAt = {0, 20, 0}}, true, false},
        {"sub-class 0x80", {.displaySubClass = 0x80}, true, false},
        {"display on function 1", {.displayAt = {1, 0, 1}}, false, false},
        {"no display function", {.displayPresent = false}, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Board board(row.config);
        board.Install();
        EXPECT_EQ(WalkWithBusData().has_value(), row.busDataFinds);
        EXPECT_EQ(WalkWithPorts().has_value(), row.portWalkFinds);
    }
}

TEST(PciWalk, EmptySlotsAnswerNothing) {
    Board board;
    board.Install();
    BYTE buffer[4] = {1, 2, 3, 4};
    EXPECT_EQ(HalGetBusDataByOffset(PCIConfiguration, 5, 3, buffer, 0, 4), 0u);
    EXPECT_EQ(buffer[0], 1) << "nothing is written for an empty slot";
    // All ones is what a PCI read returns when no device answers, and it is why the walks treat
    // vendor 0xFFFF as absent.
    EXPECT_EQ(ConfigDword(5, 3, 0, 0), 0xFFFFFFFFu);
    // Another bus-data type gets 0 as well, even though the board is installed.
    EXPECT_EQ(HalGetBusDataByOffset(Cmos, 0, 0, buffer, 0, 4), 0u);
    // Reads are clipped at the end of configuration space.
    EXPECT_EQ(HalGetBusDataByOffset(PCIConfiguration, 1, 0, buffer, 0xFE, 4), 2u);
}

// The low four bits of a memory BAR are flags, not address. Code that uses a BAR as an address has
// to mask them, as MappedBoard does with ~0xF, or lose them in the division by 256.
TEST(PciWalk, BarFlagBitsAreCarriedInTheBarValues) {
    Board board({.chipId = 0x3371, .barFlags = 0x8});
    board.Install();
    EXPECT_EQ(ConfigDword(1, 0, 0, 0x10), board.FrameBufferPhysical() | 0x8);
    EXPECT_EQ(ConfigDword(1, 0, 0, 0x14), Board::kRegisterWindow | 0x8);
}

TEST(PciWalk, PlacedBarsDecodeTheRegisterWindowAndVideoMemoryThere) {
    Board board({.chipId = 0x5122, .registerWindowBase = 0xDD000000, .frameBufferBase = 0xD8000000});
    board.Install();
    EXPECT_EQ(ConfigDword(1, 0, 0, 0x10), 0xD8000000u);
    EXPECT_EQ(ConfigDword(1, 0, 0, 0x14), 0xDD000000u);
    // The engine status register answers at the window's new place.
    const unsigned reads = board.Engine().Reads();
    // The value read is of no interest. The engine's read counter going up by one proves that the
    // access was decoded at the new base, and comparing with the earlier count avoids assuming
    // that it started at 0.
    board.MmioRead(0xDD000000 + sim::EngineStatus::kOffset, 4);
    EXPECT_EQ(board.Engine().Reads(), reads + 1);
    platform::PhysicalRange range{};
    ASSERT_TRUE(board.FindPhysicalRange(0xD8000000, &range));
    EXPECT_EQ(range.base, 0xD8000000u);
    EXPECT_EQ(board.FrameBufferPhysical(), 0xD8000000u);
}

TEST(PciWalk, MisplacedBarsAreRefused) {
    // The first base is 0x100000 past a multiple of 0x800000. The second is 16 MB past a multiple
    // of its 32 MB size.
    const BoardConfig rows[] = {
        {.registerWindowBase = 0xDD100000},                                   // not on an 8 MB boundary
        {.videoMemory = 32u << 20, .frameBufferBase = 0xD9000000},            // not on its size
        {.registerWindowBase = 0xD8000000, .frameBufferBase = 0xD8000000},    // on top of video memory
        {.registerWindowBase = 0x02000000},                                   // inside system RAM
    };
    // The variable needs a name: the statement Board(row); would declare a new default board
    // called row and test nothing.
    for (const BoardConfig& row : rows) EXPECT_THROW(Board board(row), std::invalid_argument);
}

TEST(PciWalk, ConfigurationWritesReachTheStoreBothPathsRead) {
    Board board;
    board.Install();
    DWORD value = 0x0B;
    // One byte goes in through the bus-data call and is read back through the ports below, while
    // the command word takes the opposite path.
    EXPECT_EQ(HalSetBusDataByOffset(PCIConfiguration, 1, 0, &value, 0x3C, 1), 1u);
    // This selects bus 1, device 0, offset 4. The 16-bit write that follows changes only the lower
    // half of that DWORD.
    WRITE_PORT_ULONG(reinterpret_cast<PULONG>(0xCF8), 0x80010004);
    WRITE_PORT_USHORT(reinterpret_cast<PUSHORT>(0xCFC), 0x0006);
    EXPECT_EQ(board.DisplayFunction()->Peek(0x04) & 0xFFFF, 0x0006u);
    EXPECT_EQ(ConfigDword(1, 0, 0, 0x3C) & 0xFF, 0x0Bu);
    // Read-only fields stay.
    value = 0;
    // The zero is aimed at the vendor and device ids; the device id must still read as the chip's.
    HalSetBusDataByOffset(PCIConfiguration, 1, 0, &value, 0, 4);
    EXPECT_EQ(ConfigDword(1, 0, 0, 0) >> 16, board.Chip().deviceId);
}

// The memory-size strap as start-up reads it: the first function of bus 0
// (or bus 1 device 0) with one of the listed host-bridge ids, DWORD 0xA0,
// bits 12-14. Sizes in MB per code, RK10 first, the other chips second.
DWORD ProbedVideoMemoryMb(bool rk10) {
    static constexpr DWORD kRk10[8] = {32, 32, 32, 8, 16, 32, 64, 32};
    static constexpr DWORD kOthers[8] = {32, 8, 16, 32, 64, 128, 256, 512};
    static constexpr WORD kBridges[] = {0x3353, 0x3208, 0x3324, 0x3327, 0x3364, 0x3409, 0x3410};
    // A step of 0x100 is one function. The range covers the 256 functions of bus 0 and the 8 of
    // bus 1, device 0.
    for (DWORD address = 0x80000000; address < 0x80010800; address += 0x100) {
        WRITE_PORT_ULONG(reinterpret_cast<PULONG>(0xCF8), address);
        const WORD id = static_cast<WORD>(READ_PORT_ULONG(reinterpret_cast<PULONG>(0xCFC)) >> 16);
        for (WORD bridge : kBridges) {
            if (id != bridge) continue;
            // The low byte of address is zero here, so the OR simply sets the register offset.
            WRITE_PORT_ULONG(reinterpret_cast<PULONG>(0xCF8), address | 0xA0);
            const DWORD code = (READ_PORT_ULONG(reinterpret_cast<PULONG>(0xCFC)) & 0x7000) >> 12;
            return rk10 ? kRk10[code] : kOthers[code];
        }
    }
    // Without a listed bridge the answer is 32 MB, the same as several codes give, so this result
    // alone does not prove that a strap was read.
    return 32;
}

// A round trip: the board turns its size into a strap code and the probe turns the code back. The
// sizes listed for each chip are those its table can express.
TEST(MemoryStrap, FollowsTheVideoMemorySize) {
    for (const auto& chip : sim::ChipTable()) {
        const bool rk10 = chip.deviceId == 0x3344;
        for (DWORD mb : rk10 ? std::vector<DWORD>{8, 16, 32, 64} : std::vector<DWORD>{8, 16, 32, 64, 128, 256, 512}) {
            SCOPED_TRACE(std::string(chip.name) + " " + std::to_string(mb) + " MB");
            Board board({.chipId = chip.deviceId, .videoMemory = mb << 20});
            board.Install();
            EXPECT_EQ(ProbedVideoMemoryMb(rk10), mb);
            EXPECT_EQ(board.Memory().VideoSize(), mb << 20);
        }
    }
}

TEST(MemoryStrap, RawStrapAndMissingStrapFunction) {
    {
        // The strap bits are given directly here: 0x3000 is code 3. One board is then probed with
        // both tables.
        Board board({.chipId = 0x3344, .strapBits = 0x3000});
        board.Install();
        EXPECT_EQ(ProbedVideoMemoryMb(true), 8u) << "RK10 reads code 3 as 8 MB";
        EXPECT_EQ(ProbedVideoMemoryMb(false), 32u) << "the other chips read it as 32 MB";
    }
    // The first board's block has ended, so it is gone before this one is installed.
    Board board({.strapPresent = false});
    board.Install();
    EXPECT_EQ(ProbedVideoMemoryMb(false), 32u);
    // The largest entry in the RK10 table is 64, so no code stands for 128 MB and the constructor
    // throws.
    EXPECT_THROW(Board({.chipId = 0x3344, .videoMemory = 128u << 20}), std::invalid_argument)
        << "RK10's strap cannot say 128 MB";
}

}  // namespace
