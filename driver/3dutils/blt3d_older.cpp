// Blt3D on the older 3D core (RK10, RK20): blocks of the older form, in a
// command run, or played one by one from the staging buffer by the CPU.
#include <bit>
#include <iterator>

#include "driver/3dutils/blt3d.h"
#include "driver/3dutils/blt3d_geometry.h"
#include "driver/3dutils/regs/engine3d_regs.h"
#include "driver/3dutils/stream3d.h"
#include "driver/agp/cm.h"
#include "driver/agp/regs/run_format.h"
#include "driver/core/hw_globals.h"

namespace {

// Has to cover the longest stream, that of a planar source: 61 payload words, 244 bytes, and five
// block headers.
constexpr DWORD RESERVE_BYTES = 384;
constexpr DWORD PLANE_ALIGN = 32;

struct OlderSource {
    DWORD code;
    bool yuv;
    // Set only together with yuv; it adds two chroma pitch words and real U and V offsets to the
    // texture block.
    bool planar;
    bool uFirst;  // 4:2:0 with the U plane right after the luma plane
};

// On an unknown format *out is left as it was, so the caller must go by the result. Formats 8 and
// 9 read alike here, though OlderDestinationCode tells them apart.
bool OlderSourceOf(DWORD format, OlderSource* out) {
    switch (format) {
        case 4: *out = {engine3d::FORMAT_565, false, false, false}; return true;
        case 7: *out = {engine3d::FORMAT_555, false, false, false}; return true;
        case 8:
        case 9: *out = {engine3d::FORMAT_8888, false, false, false}; return true;
        case FOURCC_YUY2:
        case FOURCC_YUYV: *out = {engine3d::OLDER_FORMAT_YUY2, true, false, false}; return true;
        case FOURCC_YV12: *out = {engine3d::OLDER_FORMAT_420, true, true, false}; return true;
        case FOURCC_YVU9:
        case FOURCC_WMV9:
        case FOURCC_MPG4: *out = {engine3d::OLDER_FORMAT_420, true, true, true}; return true;
        default: return false;
    }
}

// Narrower than the source table: no YUV format can be drawn to.
bool OlderDestinationCode(DWORD format, DWORD* code) {
    switch (format) {
        case 4: *code = engine3d::OLDER_DST_565; return true;
        case 7: *code = engine3d::OLDER_DST_555; return true;
        case 8: *code = engine3d::OLDER_DST_8880; return true;
        case 9: *code = engine3d::OLDER_DST_8888; return true;
        default: return false;
    }
}

// The mask works only while PLANE_ALIGN is a power of two. 100 becomes 128, and 96 stays 96.
DWORD RoundUp32(DWORD offset) { return (offset + PLANE_ALIGN - 1) & ~(PLANE_ALIGN - 1); }

// A missing manager counts as off, so CmdManagerInstance may be used once this has returned true.
bool CommandBufferOn() { return CmdManagerInstance && !CmdManagerInstance->disabled; }

// With the command buffer off every block is played on its own: the one just
// written goes out before the next is started.
void BeginBlock(Tamber* device, DWORD space, bool first) {
    // The first block has nothing of this blit before it to play. The last has no successor, so
    // Blt3DRK20 flushes it itself.
    if (!first && !CommandBufferOn()) Flush3DStreamRK20(device);
    Emit3DHeaderRK20(space);
}

void EmitWords(const DWORD* words, size_t count) {
    for (size_t i = 0; i < count; ++i) Emit3DWord(words[i]);
}

}  // namespace

DWORD Blt3DRK20(Tamber* device, DWORD srcOffset, DWORD dstOffset, DWORD srcPitch, DWORD dstPitch, DWORD srcFormat,
                DWORD dstFormat, DWORD srcWidth, DWORD srcHeight, Blt3DRect src, Blt3DRect dst, DWORD sampling,
                DWORD rotation, DWORD waitIdle, DWORD) {
    // Both formats are judged before the lock is taken, so returning 0 needs no clean-up.
    OlderSource source{};
    DWORD dstCode = 0;
    if (!OlderSourceOf(srcFormat, &source) || !OlderDestinationCode(dstFormat, &dstCode)) return 0;

    DWORD u = 0;
    DWORD v = 0;
    if (source.planar) {
        // Each chroma plane has half the luma pitch and half its rows, and both starts are counted
        // from the unrounded luma end. With offset 0, pitch 320 and height 240 they are 76800 and
        // 96000; YV12 takes the first as V, the uFirst formats as U.
        const DWORD lumaEnd = srcOffset + srcPitch * srcHeight;
        const DWORD first = RoundUp32(lumaEnd);
        const DWORD second = RoundUp32(lumaEnd + (srcPitch / 2) * (srcHeight / 2));
        u = source.uFirst ? first : second;
        v = source.uFirst ? second : first;
    }
    // The coordinates are divided by the power-of-two size that the texture block states through
    // Log2Ceil. A source from 0 to 320 drawn to a right edge of 640 has ratio 2, so u1 is 640.5 /
    // 512.
    const Quad3D quad = TurnedQuad(dst, rotation, OlderTexCoords(srcWidth, srcHeight, src, dst));
    const auto l = static_cast<DWORD>(dst.left);
    const auto t = static_cast<DWORD>(dst.top);
    const auto r = static_cast<DWORD>(dst.right);
    const auto b = static_cast<DWORD>(dst.bottom);

    Blitter3D* blitter = Blitter3DInstance;
    blitter->waitOrFlush();
    // Held while the shared write pointer and staging buffer are in use; every return from here on
    // has to unlock.
    blitter->Lock();
    DWORD* runStart = nullptr;
    if (CommandBufferOn()) {
        // A non-null runStart also tells the end of the function that the words went into a run
        // and must be released, not flushed.
        runStart = cmRequestBuffer(CmdManagerInstance, runs::PORT_STREAM, RESERVE_BYTES, 1);
        if (!runStart) {
            // The run was refused: nothing was written and nothing is held.
            blitter->Unlock();
            return 1;
        }
        Stream3DWritePtr = runStart;
    } else {
        Stream3DWritePtr = StagingBuffer3D;
    }

    BeginBlock(device, 0x00010000, true);
    // The destination offset is split, low 24 bits in one word and the top 8 in the next:
    // 0x01234500 gives 0x40234500 and 0x41000001. The pitch goes in unshifted beside the format
    // code.
    const DWORD state[] = {0x008100C0, 0x43FFFFFF, 0x44000CFF, 0x7800FFFF, 0x79000001, 0x7AFFFFFF, 0x7B8000FF,
                           0x70000000 | t << 12 | b, 0x71000000 | l << 12 | r, 0x42000000 | dstCode | dstPitch,
                           0x40000000 | (dstOffset & 0xFFFFFF), 0x41000000 | dstOffset >> 24};
    EmitWords(state, std::size(state));

    BeginBlock(device, 0x00020000, false);
    // Only 14 bits of the pitch are kept, so it has to be below 16384.
    Emit3DWord(0x2B080000 | (srcPitch & 0x3FFF));
    if (source.planar) {
        Emit3DWord(0x2C000000 | ((srcPitch >> 1) & 0x3FFF));
        Emit3DWord(0x2D000000 | ((srcPitch >> 1) & 0x3FFF));
    }
    // The last word gathers the top bytes of the three offsets: source in bits 0-7, U in 8-15, V
    // in 16-23. If all three lie at 0x01xxxxxx it is 0x20010101. Sources that are not planar send
    // zero for U and V.
    const DWORD texture[] = {0x4B000000 | Log2Ceil(srcWidth),
                             0x51000000 | Log2Ceil(srcHeight),
                             0x7B000000 | source.code,
                             0x77000000,
                             sampling == 1 ? 0x78000000u : 0x78002490u,
                             0x79000000,
                             0x80800000,
                             0x8100D022,
                             0x82A00000,
                             0x8380C183,
                             0x85FF0000,
                             0x8600FF00,
                             0x870000FF,
                             0x8800FFFF,
                             0x89000000,
                             0x8A000000,
                             srcOffset & 0xFFFFFF,
                             0x01000000 | (u & 0xFFFFFF),
                             0x02000000 | (v & 0xFFFFFF),
                             0x20000000 | srcOffset >> 24 | (u >> 24) << 8 | (v >> 24) << 16};
    EmitWords(texture, std::size(texture));

    if (source.yuv) {
        BeginBlock(device, 0xFE020000, false);
        const DWORD convert[] = {0x0193000B, 0x02ED1316, 0x03071000};
        EmitWords(convert, std::size(convert));
    }

    // Sent for every source. It has its own header even after the conversion words in the same
    // space, so with the command buffer off the two are played separately.
    BeginBlock(device, 0xFE020000, false);
    const DWORD begin[] = {0x00000001, engine3d::PAD, engine3d::PAD, engine3d::PAD, 0x00000002};
    EmitWords(begin, std::size(begin));

    BeginBlock(device, 0x00000000, false);
    Emit3DWord(engine3d::OLDER_PRIMITIVE_SETUP);
    Emit3DWord(engine3d::OLDER_TRIANGLE_BEGIN);
    // Five words a vertex, x, y, 1.0, u and v, with neither colour words nor a position bias. All
    // three vertices must lie between the begin and end words.
    for (const QuadVertex3D& vertex : quad.vertex) {
        Emit3DWord(std::bit_cast<DWORD>(vertex.x));
        Emit3DWord(std::bit_cast<DWORD>(vertex.y));
        Emit3DWord(std::bit_cast<DWORD>(1.0f));
        Emit3DWord(std::bit_cast<DWORD>(vertex.u));
        Emit3DWord(std::bit_cast<DWORD>(vertex.v));
    }
    Emit3DWord(engine3d::OLDER_TRIANGLE_END);

    if (runStart) {
        // The release takes the bytes really written, not RESERVE_BYTES, hence the difference of
        // byte pointers.
        const auto bytes = static_cast<DWORD>(reinterpret_cast<BYTE*>(Stream3DWritePtr) -
                                              reinterpret_cast<BYTE*>(runStart));
        cmReleaseBuffer(CmdManagerInstance, bytes, 1);
    } else if (!CommandBufferOn()) {
        Flush3DStreamRK20(device);
    }
    if (waitIdle) {
        // Spins until the status reads zero. The lock is still held, so others wanting it wait as
        // well.
        while (Read3DStatus()) {
        }
    }
    blitter->Unlock();
    return 1;
}
