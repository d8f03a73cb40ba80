// A board with the newer 2D engine and a few helpers to program it the way a
// driver would: whole-word register writes, and pixels read straight out of
// video memory.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/2d/regs/engine2d_regs.h"
#include "sim/board.h"
#include "sim/engine2d/engine2d.h"

namespace engine2d_test {

inline sim::BoardConfig Rk70Board() {
    sim::BoardConfig config;
    config.chipId = 0x5122;
    config.videoMemory = 8u << 20;
    return config;
}

class EngineBoard {
public:
    explicit EngineBoard(sim::BoardConfig config = Rk70Board()) : board(std::move(config)) {}

    sim::engine2d::Engine2D& Engine() { return *board.Find<sim::engine2d::Engine2D>(); }
    void Write(DWORD offset, DWORD value) { board.Mmio().Write(offset, 4, value); }
    DWORD Status() { return board.Mmio().Read(r2d::R2dStatus, 4); }
    BYTE* Memory() { return board.VideoMemory(); }

    // A surface of `bytes` per pixel at `offset` with `pitch` bytes a row.
    DWORD Pixel(DWORD offset, DWORD pitch, unsigned bytes, int x, int y) {
        DWORD v = 0;
        std::memcpy(&v, Memory() + offset + y * pitch + x * bytes, bytes);
        return v;
    }
    void SetPixel(DWORD offset, DWORD pitch, unsigned bytes, int x, int y, DWORD v) {
        std::memcpy(Memory() + offset + y * pitch + x * bytes, &v, bytes);
    }

    // The registers of one rectangle operation, command last.
    struct Rect {
        DWORD mode;
        DWORD dstBase, srcBase;  // bytes
        DWORD dstPitch, srcPitch;
        int dx, dy, sx, sy;
        unsigned w, h;
        DWORD command;
    };
    void Program(const Rect& r) {
        Write(r2d::R2dMode, r.mode);
        Write(r2d::R2dDstBase, r.dstBase >> 3);
        Write(r2d::R2dSrcBase, r.srcBase >> 3);
        Write(r2d::R2dPitch, (r.dstPitch >> 3) << 16 | (r.srcPitch >> 3));
        Write(r2d::R2dSrcPos, static_cast<DWORD>(r.sy) << 16 | (static_cast<DWORD>(r.sx) & 0xFFFF));
        Write(r2d::R2dDstPos, static_cast<DWORD>(r.dy) << 16 | (static_cast<DWORD>(r.dx) & 0xFFFF));
        Write(r2d::R2dDimension, (r.h - 1) << 16 | (r.w - 1));
        Write(r2d::R2dCommand, r.command);
    }

    sim::Board board;
};

}  // namespace engine2d_test
