// The direct-access windows programmed by hand, as a driver would: what the
// CPU reads and writes through an enabled window lies turned in memory as
// the chip stores it, and a window whose reciprocal does not fit its pitch
// is flagged and addresses wrongly.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver/2d/regs/engine2d_regs.h"
#include "sim/board.h"
#include "sim/direct_access/direct_windows.h"

namespace {

using namespace r2d;
using sim::direct_access::DirectWindows;
using sim::direct_access::HardwareView;

constexpr DWORD kStart = 0x20000;
// A 20 x 10 surface at 16 bpp: rows of 32 pixels, 16 rows.
constexpr DWORD kW = 20, kH = 10, kPitch = 32, kRows = 16;

class Window : public ::testing::Test {
protected:
    Window() {
        config.chipId = 0x5122;  // RK70
        config.videoMemory = 8u << 20;
        board = std::make_unique<sim::Board>(config);
    }
    void Write(DWORD offset, DWORD value) { board->Mmio().Write(offset, 4, value); }
    // Window 2 over the surface, turned by `rotation`, with the given reciprocal.
    void Map(DWORD rotation, DWORD reciprocal) {
        Write(DirectWindow(2) + window::START, kStart);
        Write(DirectWindow(2) + window::END, kStart + kPitch * kRows * 2);
        Write(DirectWindow(2) + window::RECIPROCAL, reciprocal);
        Write(DirectWindow(2) + window::SIZE, kPitch | (rotation == 2 ? kPitch : kRows) << 16);
        Write(DirectWindow(2) + window::EXTENT, kH << 16 | kW);
        Write(DirectWindow(2) + window::CONTROL, rotation << 3 | window::DEPTH_16);
    }
    WORD& Cpu(DWORD x, DWORD y) { return *reinterpret_cast<WORD*>(board->VideoMemory() + kStart + (y * kPitch + x) * 2); }
    WORD Stored(DWORD byteOffset) {
        WORD v;
        std::memcpy(&v, board->VideoMemory() + kStart + byteOffset, 2);
        return v;
    }
    DirectWindows& Windows() { return *board->Find<DirectWindows>(); }

    sim::BoardConfig config;
    std::unique_ptr<sim::Board> board;
};

TEST_F(Window, CpuPixelsLieTurnedInMemory) {
    // 2^22 / 32 is exact.
    const DWORD reciprocal = (1u << 22) / kPitch;
    for (const DWORD rotation : {1u, 2u, 3u}) {
        SCOPED_TRACE(rotation);
        Map(rotation, reciprocal);
        ASSERT_TRUE(Windows().Window(2).enabled);
        for (DWORD y = 0; y < kH; ++y)
            for (DWORD x = 0; x < kW; ++x) Cpu(x, y) = static_cast<WORD>(rotation << 12 | y << 6 | x);
        HardwareView view(*board);
        for (DWORD y = 0; y < kH; ++y)
            for (DWORD x = 0; x < kW; ++x) {
                // Turned places, worked out from the rotation alone.
                DWORD at = 0;
                if (rotation == 1) at = (x * kRows + (kH - 1 - y)) * 2;
                if (rotation == 2) at = ((kH - 1 - y) * kPitch + (kW - 1 - x)) * 2;
                if (rotation == 3) at = ((kW - 1 - x) * kRows + y) * 2;
                ASSERT_EQ(Stored(at), rotation << 12 | y << 6 | x) << x << "," << y;
            }
    }
    EXPECT_TRUE(Windows().Faults().Faults().empty());
}

TEST_F(Window, DisablingLeavesTheTurnedPixelsAndEnablingShowsThemUnrotated) {
    Map(1, (1u << 22) / kPitch);
    Cpu(3, 4) = 0xBEEF;
    Write(DirectWindow(2) + window::CONTROL, 0);
    EXPECT_EQ(Stored((3 * kRows + (kH - 1 - 4)) * 2), 0xBEEF);
    EXPECT_NE(Cpu(3, 4), 0xBEEF) << "without the window the CPU sees memory as stored";
    Write(DirectWindow(2) + window::CONTROL, 1 << 3 | window::DEPTH_16);
    EXPECT_EQ(Cpu(3, 4), 0xBEEF);
}

// The single-precision reciprocal of a pitch of 112 truncates below
// 2^22 / 112; one of a pitch of 100 is a wrong one for it.
TEST_F(Window, ReciprocalNotMatchingThePitchIsFlaggedAndMisaddresses) {
    Windows().Faults().SetReportFaults(false);
    const DWORD right = static_cast<DWORD>(static_cast<double>(1.0f / 32.0f) * 4194304.0);
    Map(2, right);
    EXPECT_TRUE(Windows().Faults().Faults().empty());
    EXPECT_EQ(Windows().ExpectedReciprocal(112), static_cast<DWORD>(static_cast<double>(1.0f / 112.0f) * 4194304.0));

    Write(DirectWindow(2) + window::CONTROL, 0);
    Map(2, (1u << 22) / 100);
    ASSERT_FALSE(Windows().Faults().Faults().empty());
    EXPECT_NE(Windows().Faults().Faults().back().find("reciprocal"), std::string::npos);
    Cpu(5, 6) = 0x5A5A;
    HardwareView view(*board);
    EXPECT_NE(Stored(((kH - 1 - 6) * kPitch + (kW - 1 - 5)) * 2), 0x5A5A);
}

}  // namespace
