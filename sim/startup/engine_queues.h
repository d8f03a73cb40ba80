// The engines' command queues as the chip latched them: decoded from the
// writes the register window saw at the queue registers, the way the command
// regulator takes them.
//
// Older cores (0x43C/0x440): after the selector word 0xFE0000 at 0x43C, words
// at 0x440 tagged in bits 24-31 program queue q (tags 0x50 + 0x10 q):
//   tag+0 start bits 0-23, tag+1 end bits 0-23,
//   tag+2 start bits 24-31 in bits 0-7 and end bits 24-31 in bits 8-15,
//   tag+3 control; any other word is an enable word of the last queue.
//   The same space carries the 3D engine's reset, which writes zeros to
//   queue 0's tags first: a queue of all zeros is no queue.
// Newer cores (0x41C/0x420): while 0x41C holds 0x100000, words at 0x420 tagged
// 0x70 + 8 q program queue q: tag+0 start, tag+1 end, tag+2 high bytes as
// above, tag+3 size, tag+4 control; a zero word closes the sequence.
#pragma once

#include <array>

#include "platform/types.h"
#include "sim/write_log.h"

namespace sim {

struct EngineQueue {
    unsigned programmed = 0;  // complete start/end/high sequences seen
    DWORD start = 0;
    DWORD end = 0;
    DWORD size = 0;           // newer cores: low 24 bits of the size word
    DWORD control = 0;        // low 24 bits of the control word
    DWORD enable = 0;         // older cores: the last enable word after the queue
};

struct EngineQueues {
    bool legacy = false;      // a queue was programmed through 0x43C/0x440
    std::array<EngineQueue, 2> queue;
};

EngineQueues DecodeEngineQueues(const WriteLog& log);

}  // namespace sim
