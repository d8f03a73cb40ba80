// Transactions from several threads at once, as the graphics thread, the
// output poll and the HDMI audio clock make them: each completes intact.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "driver/core/i2c.h"
#include "i2c_board.h"

using i2c_test::I2CBoard;
using sim::i2c::EdidEeprom;
using sim::i2c::RegisterDevice;

namespace {

constexpr int kRounds = 40;

TEST(I2CConcurrency, TransactionsOnSeveralPortsAndTheControllerStayIntact) {
    I2CBoard board;
    const BYTE ports[] = {0x31, 0x2C, 0x26, 0x3D};
    std::vector<RegisterDevice*> devices;
    for (BYTE port : ports) devices.push_back(&board.Port(port).Attach<RegisterDevice>(0x40));
    std::vector<BYTE> edid(256);
    for (int i = 0; i < 256; ++i) edid[i] = static_cast<BYTE>(255 - i);
    board.Controller().Bus().Attach<EdidEeprom>(edid);

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                const BYTE reg = static_cast<BYTE>(round);
                const BYTE value = static_cast<BYTE>(t * 64 + round);
                I2CWriteByte(ports[t], 0x40, reg, value);
                if (I2CReadByte(ports[t], 0x40, reg) != value) ++wrong;
            }
        });
    }
    threads.emplace_back([&] {
        for (int round = 0; round < kRounds; ++round)
            if (HwI2CReadByte(0xA0, static_cast<BYTE>(round)) != edid[round]) ++wrong;
    });
    for (auto& thread : threads) thread.join();

    EXPECT_EQ(wrong.load(), 0);
    for (int t = 0; t < 4; ++t) {
        for (int round = 0; round < kRounds; ++round)
            EXPECT_EQ(devices[t]->Get(static_cast<BYTE>(round)), t * 64 + round) << "port " << int(ports[t]);
        // Each round is one write and one read: nothing else reached the device.
        EXPECT_EQ(devices[t]->Accesses().size(), 2u * kRounds);
    }
}

TEST(I2CConcurrency, ReadModifyWritesUnderOneLockLoseNoUpdate) {
    // Two threads each set their own bit of one register, the way a device
    // update merges a field into a register that other fields share.
    I2CBoard board;
    RegisterDevice& device = board.Port(0x31).Attach<RegisterDevice>(0x72);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([t] {
            for (int bit = t; bit < 8; bit += 2) {
                I2CBusLock lock;
                const BYTE old = I2CReadByte(0x31, 0x72, 0x41);
                I2CWriteByte(0x31, 0x72, 0x41, static_cast<BYTE>(old | 1 << bit));
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(device.Get(0x41), 0xFF);
}

}  // namespace
