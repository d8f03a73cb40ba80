// Blt3D on the newer 3D core (RK50, RK60, RK70; RK80 with its own rows):
// one stream of space blocks, built into the open run or the staging buffer.
#include <bit>
#include <iterator>

#include "driver/3dutils/blt3d.h"
#include "driver/3dutils/blt3d_geometry.h"
#include "driver/3dutils/regs/engine3d_regs.h"
#include "driver/3dutils/stream3d.h"

namespace {

// Where RK80's stream differs from that of RK50-RK70.
struct NewerCore {
    // Room asked of Begin3DStream before the first word is written, so a word added to a block
    // must still fit. For RK50 the payload is 95 words, 380 bytes, with nine space headers on top.
    DWORD reserveBytes;
    DWORD stateWord92;
    const DWORD* rasterWords;  // space 0x20030000
    size_t rasterCount;
    const DWORD* vertexFormat;  // space 0x00040000
    size_t vertexFormatCount;
    bool rk80Blocks;     // the 0x10030000 and 0x31030000 blocks and the flush runs
    // 786432 is 1.5 * 2^19, where neighbouring floats lie 1/16 apart: adding it leaves the
    // coordinate in the low mantissa bits in sixteenths. For x = 10 the word is 0x494000A0, and
    // 0xA0 is 10 * 16. Small negative corners from a turned triangle stay in the same binade.
    float positionBias;  // added to x and y; RK80's vertices carry no colour words
};

constexpr DWORD RasterRK50[] = {0x0140B6D0, 0x50040055, 0x00720005, 0x00001060, 0x01C00530, 0xB01C0053,
                                0x008040B6, 0x000D0060, 0x01C00530, 0x301C0053, 0x00F20105, 0x000D0820};
// Same as the last four words of RasterRK50 except the third, 0x00F20005 against 0x00F20105.
constexpr DWORD RasterRK80[] = {0x01C00530, 0x301C0053, 0x00F20005, 0x000D0820};
constexpr DWORD VertexFormatRK50[] = {0x24000003, 0x00000008, 0x01020100, 0x02060503, 0x03000908, 0x20000000,
                                      0x23000F02, 0x25F6C000, 0x28FFC000, 0x40800000, 0x41400000, 0x4200493F,
                                      0x43800000, 0x44400000, 0x4500493F, 0x46800000, 0x47400000, 0x4800003F,
                                      0x49000000, 0x50000000, 0x51000000, 0x52147FFF};
constexpr DWORD VertexFormatRK80[] = {0x00A80106, 0x010000C2, 0x02000142, 0x03000000, 0x12000003, 0x201C5C00,
                                      0x23002E02, 0x24000003, 0x25F0C000, 0x28F0C000, 0x2A3F8000, 0x2B3F8000,
                                      0x2F582000, 0x40800000, 0x41400000, 0x4200493F, 0x43800000, 0x44400000,
                                      0x4500493F, 0x46800000, 0x47000000, 0x4800003F, 0x49000000, 0x50000000,
                                      0x51000000, 0x52147FFF, 0x60800001, 0x61800000, 0x62104001};
constexpr DWORD CombinerRK80[] = {0x0008014C, 0, 0, 0x0008021F, 0x00084124, 0, 0, 0x00080283};

// Both records are filled by position, so a field inserted into NewerCore has to be inserted here
// and in CoreRK80 at the same place.
constexpr NewerCore CoreRK50{640, 0x92010003, RasterRK50, std::size(RasterRK50), VertexFormatRK50,
                             std::size(VertexFormatRK50), false, 0.0f};
constexpr NewerCore CoreRK80{1200, 0x92010001, RasterRK80, std::size(RasterRK80), VertexFormatRK80,
                             std::size(VertexFormatRK80), true, 786432.0f};

constexpr DWORD SPACE_STATE = 0x00010000;
constexpr DWORD SPACE_TEXTURE = 0x00020000;
constexpr DWORD SPACE_SAMPLER = 0x20020000;
constexpr DWORD SPACE_CONVERT = 0xFE020000;
constexpr DWORD SPACE_RK80_ZERO = 0x10030000;
constexpr DWORD SPACE_RK80_COMBINER = 0x31030000;
constexpr DWORD SPACE_BLEND = 0x21030000;
constexpr DWORD SPACE_RASTER = 0x20030000;
constexpr DWORD SPACE_VERTEX_FORMAT = 0x00040000;
constexpr DWORD SPACE_PRIMITIVE = 0x00000000;
constexpr DWORD COLOUR_WORD = 0xFFFF0000;
// The bit pattern of 1.0f, sent as the fourth word of each vertex.
constexpr DWORD ONE = 0x3F800000;

void EmitWords(const DWORD* words, size_t count) {
    for (size_t i = 0; i < count; ++i) Emit3DWord(words[i]);
}

// Returns 0 only for a format it cannot take, decided before the stream is begun; a refused stream
// still returns 1. Once Begin3DStream succeeds there is no early return, so the stream always
// reaches Submit3DStream.
DWORD Blt3DNewer(const NewerCore& core, DWORD srcOffset, DWORD dstOffset, DWORD dstPitch, DWORD srcFormat,
                 DWORD dstFormat, DWORD srcWidth, DWORD srcHeight, Blt3DRect src, Blt3DRect dst, DWORD rotation,
                 DWORD waitIdle, DWORD flags) {
    const DWORD srcCode = Format3DCode(srcFormat);
    const DWORD dstCode = Format3DCode(dstFormat);
    if (srcCode == FORMAT_3D_UNSUPPORTED || dstCode == FORMAT_3D_UNSUPPORTED) return 0;

    const bool mirror = flags & 1;
    // For a mirrored source of rows 0 to 50, v0 is 49.5 / 50 and v1 is -48.5 / 50. Halfway, where
    // the rectangle ends, v is 0.5 / 50, the first row's centre.
    const Quad3D quad = TurnedQuad(dst, rotation, NewerTexCoords(srcWidth, srcHeight, src, mirror));
    const auto l = static_cast<DWORD>(dst.left);
    const auto t = static_cast<DWORD>(dst.top);
    const auto r = static_cast<DWORD>(dst.right);
    const auto b = static_cast<DWORD>(dst.bottom);
    // Must be the same rounding that NewerTexCoords divides u by, or the picture is scaled
    // sideways: a width of 100 gives 112 in both.
    const DWORD textureWidth = (srcWidth + 15) & ~DWORD{15};

    if (!Begin3DStream(core.reserveBytes)) return 1;
    Emit3DSpaceHeader(SPACE_STATE);
    // Edges are packed in pairs, so each must stay below 4096 or it runs into its neighbour: top
    // 16 and bottom 256 give 0x80010100. The triangle reaches past the rectangle, so its vertices
    // alone do not bound the drawing. The shifts drop low bits: the offset has to be a multiple of
    // 256 and the pitch a multiple of 32.
    const DWORD state[] = {0x00000000, 0x01C01540, 0x20007FFF, 0x86FFFFFF, 0x870000FF,
                           0x80000000 | t << 12 | b, 0x81000000 | l << 12 | r, 0x82000000 | t << 12 | b,
                           0x83000000 | l << 12 | r, 0x88001ED4, 0x89000800, 0x50000000 | dstOffset >> 8,
                           0x52000000 | dstCode | dstPitch >> 5, 0x53010C0F};
    EmitWords(state, std::size(state));

    Emit3DSpaceHeader(SPACE_TEXTURE);
    // A 640 by 480 source gives the size word 0x201E0280 and, with logarithms 10 and 9,
    // 0x2200009A. The source offset loses its low 8 bits here, so it too has to be a multiple of
    // 256.
    const DWORD texture[] = {srcOffset >> 8, 0x18000100, 0x20000000 | srcHeight << 12 | textureWidth, 0x21000001,
                             0x22000000 | Log2Ceil(srcHeight) << 4 | Log2Ceil(srcWidth), 0x30000000 | srcCode};
    EmitWords(texture, std::size(texture));

    Emit3DSpaceHeader(SPACE_SAMPLER);
    Emit3DWord(0x31002490);
    // Chosen by the same flag that turned the v coordinates round; the two have to change
    // together.
    Emit3DWord(mirror ? 0x32000051 : 0x32000049);

    Emit3DSpaceHeader(SPACE_CONVERT);
    // Sent for every source format, where the older core sends its conversion words for YUV
    // sources only.
    const DWORD convert[] = {0x00000011, 0x01000021, 0x08000101};
    EmitWords(convert, std::size(convert));

    // Other spaces have been opened since the first state block, so the state space needs a new
    // header before these words.
    Emit3DSpaceHeader(SPACE_STATE);
    const DWORD stages[] = {0x90018000, 0x91000001, core.stateWord92, 0x93000001, 0x94000000, 0x95000000,
                            0x96000000, 0x97000000, 0x98000000, 0x99000000, 0x9A000000};
    EmitWords(stages, std::size(stages));

    if (core.rk80Blocks) {
        Emit3DSpaceHeader(SPACE_RK80_ZERO);
        for (int i = 0; i < 8; ++i) Emit3DWord(0);
        Emit3DSpaceHeader(SPACE_RK80_COMBINER);
        EmitWords(CombinerRK80, std::size(CombinerRK80));
    }

    Emit3DSpaceHeader(SPACE_BLEND);
    Emit3DWord(0x301001B0);
    Emit3DSpaceHeader(SPACE_RASTER);
    EmitWords(core.rasterWords, core.rasterCount);
    Emit3DSpaceHeader(SPACE_VERTEX_FORMAT);
    EmitWords(core.vertexFormat, core.vertexFormatCount);

    Emit3DSpaceHeader(SPACE_PRIMITIVE);
    // A vertex is x, y, 0, 1, then two colour words on RK50 only, then u and v: eight words there,
    // six on RK80. A change here belongs with the core's vertex format table and reserveBytes.
    for (const QuadVertex3D& v : quad.vertex) {
        Emit3DWord(std::bit_cast<DWORD>(v.x + core.positionBias));
        Emit3DWord(std::bit_cast<DWORD>(v.y + core.positionBias));
        Emit3DWord(0);
        Emit3DWord(ONE);
        if (!core.rk80Blocks) {
            Emit3DWord(COLOUR_WORD);
            Emit3DWord(COLOUR_WORD);
        }
        Emit3DWord(std::bit_cast<DWORD>(v.u));
        Emit3DWord(std::bit_cast<DWORD>(v.v));
    }
    // The flush runs are written at the pointer passed in, and the returned end must be stored
    // back before the stream is submitted.
    if (core.rk80Blocks) Stream3DWritePtr = Emit3DFlushRunsRK80(Stream3DWritePtr);

    Submit3DStream(waitIdle != 0);
    return 1;
}

}  // namespace

// Formats 5 and 7 share one code, as do 8 and 9. FOURCC_YUYV, which the older core takes as a
// source, is unsupported here.
DWORD Format3DCode(DWORD format) {
    switch (format) {
        case 4: return engine3d::FORMAT_565;
        case 5:
        case 7: return engine3d::FORMAT_555;
        case 8:
        case 9: return engine3d::FORMAT_8888;
        case FOURCC_YUY2: return engine3d::FORMAT_YUY2;
        default: return FORMAT_3D_UNSUPPORTED;
    }
}

// The unnamed parameters are the device, the source pitch and the sampling choice. As the pitch is
// ignored, the source is described only by its width rounded up to 16.
DWORD Blt3DRK50(Tamber*, DWORD srcOffset, DWORD dstOffset, DWORD, DWORD dstPitch, DWORD srcFormat, DWORD dstFormat,
                DWORD srcWidth, DWORD srcHeight, Blt3DRect src, Blt3DRect dst, DWORD, DWORD rotation, DWORD waitIdle,
                DWORD flags) {
    return Blt3DNewer(CoreRK50, srcOffset, dstOffset, dstPitch, srcFormat, dstFormat, srcWidth, srcHeight, src, dst,
                      rotation, waitIdle, flags);
}

// Drops the same parameters as Blt3DRK50 and differs from it only in the core record.
DWORD Blt3DRK80(Tamber*, DWORD srcOffset, DWORD dstOffset, DWORD, DWORD dstPitch, DWORD srcFormat, DWORD dstFormat,
                DWORD srcWidth, DWORD srcHeight, Blt3DRect src, Blt3DRect dst, DWORD, DWORD rotation, DWORD waitIdle,
                DWORD flags) {
    return Blt3DNewer(CoreRK80, srcOffset, dstOffset, dstPitch, srcFormat, dstFormat, srcWidth, srcHeight, src, dst,
                      rotation, waitIdle, flags);
}
