// The present's stream: general state with or without fixed-function
// blending, the destination, one or two texture units, the chip's set-up and
// vertex format, the pixel program and one triangle. The fixed blocks are
// written as the engine takes them.
#include "driver/3dutils/present3d.h"

#include <bit>
#include <iterator>
#include <span>

#include "driver/3dutils/regs/engine3d_regs.h"
#include "driver/3dutils/stream3d.h"
#include "driver/agp/regs/run_format.h"

namespace {

// For texture state and sampling, unit 1's space is unit 0's with bit 24 set. The zero blocks
// differ: unit 1's lies 8 further on, as many as the words EmitZeros writes.
constexpr DWORD SPACE_STATE = 0x00010000;
constexpr DWORD SPACE_UNIT0 = 0x00020000;
constexpr DWORD SPACE_UNIT1 = 0x01020000;
constexpr DWORD SPACE_UNIT0_ZERO = 0x10030000;
constexpr DWORD SPACE_UNIT1_ZERO = 0x10030008;
constexpr DWORD SPACE_COMBINER = 0xFE020000;
constexpr DWORD SPACE_UNIT0_SAMPLING = 0x20020000;
constexpr DWORD SPACE_UNIT1_SAMPLING = 0x21020000;
constexpr DWORD SPACE_SETUP = 0x00FE0000;
constexpr DWORD SPACE_VERTEX_FORMAT = 0x00040000;
constexpr DWORD SPACE_RK80_PROGRAM = 0x31030000;
constexpr DWORD SPACE_PIXEL_PROGRAM = 0x20030000;
constexpr DWORD SPACE_PROGRAM_TAIL = 0x21030000;
constexpr DWORD SPACE_PROGRAM_CONSTANTS = 0x22030000;
constexpr DWORD SPACE_VERTICES = 0x00000000;

// Sent only on the blending path; the table without blending carries 0x0000000F as its own fourth
// word instead.
constexpr DWORD BLEND_ENABLE_WORD = 0x0000001F;
constexpr DWORD UNIT_ZERO_WORDS = 8;

constexpr DWORD GeneralStateBlending[] = {
    0x11000000, 0x10000000, 0x01CE1540, 0x150000FF, 0x14FFFFFF, 0x13070000, 0x19800000, 0x18000000, 0x17000000,
    0x16000000, 0x28000000, 0x27000000, 0x1B803FBF, 0x1A800000, 0x1F000000, 0x1E000000, 0x2A000000, 0x29000000,
    0x25000000, 0x24000000, 0x23000000, 0x20007FFF, 0x71000000, 0x70000020, 0x33007000, 0x26000000, 0x7600007F,
    0x75000000, 0x73000000, 0x72000000, 0x780FE000, 0x77003F80, 0x85000000, 0x84000000, 0x8A820000, 0x89000800,
    0x88001ED4};
constexpr DWORD GeneralStateNoBlending[] = {
    0x11000000, 0x10000000, 0x01CE1540, 0x0000000F, 0x150000FF, 0x14FFFFFF, 0x13070000, 0x19800000, 0x18000000,
    0x17000000, 0x16000000, 0x28000000, 0x27000000, 0x1B803FBF, 0x1A800000, 0x1F000000, 0x1E000000, 0x2A000000,
    0x29000000, 0x25000000, 0x24000000, 0x23000000, 0x20007FFF, 0x35000000, 0x34000000, 0x33007000, 0x26000000,
    0x39000000, 0x38000000, 0x37000000, 0x36000000, 0x3D000000, 0x3C000000, 0x3B000000, 0x3A000000, 0x3F000000,
    0x3E000000, 0x71000000, 0x70000020, 0x7600007F, 0x75000000, 0x73000000, 0x72000000, 0x780FE000, 0x77003F80,
    0x85000000, 0x84000000, 0x8A820000, 0x89000800, 0x88001ED4};
// The blending path sends the enable word and twelve words from EmitBlendWords before its 37,
// which makes 50, the length of the other table. The other table holds those twelve words, 0x34 to
// 0x3F in the top byte, as zeroes.
static_assert(std::size(GeneralStateBlending) == 37 && std::size(GeneralStateNoBlending) == 50);

// Sent without a header of its own, right after the clip words, so it still belongs to the state
// space.
constexpr DWORD OutputOneTexture[] = {0x90018000, 0x91000001, 0x92010001, 0x93000001, 0x94000000, 0x95000000,
                                      0x96000000, 0x97000000, 0x98000000, 0x99000000, 0x9A000000, 0x9B000000};
constexpr DWORD OutputTwoTextures[] = {0x90018000, 0x91000003, 0x92020003, 0x93000002, 0x94000000, 0x95000000,
                                       0x96000000, 0x97000000, 0x98000000, 0x99000000, 0x9A000000, 0x9B000001};

constexpr DWORD CombinerOneTexture[] = {0x03002121, 0x02212121, 0x01212121, 0x00000011, 0x07000000,
                                        0x06000000, 0x05000000, 0x04000000, 0x0B000000, 0x0A000000,
                                        0x09000000, 0x08000101, 0x0F000000, 0x0E000000, 0x0D810000,
                                        0x0C000000, 0x13000000, 0x12000000, 0x11000000, 0x10800000};
constexpr DWORD CombinerTwoTextures[] = {0x00000021, 0x01212521, 0x02212121, 0x03002121, 0x04000000,
                                         0x05000000, 0x06000000, 0x07000000, 0x08010102, 0x09000003,
                                         0x0A000000, 0x0B000000, 0x0C000000, 0x0D810000, 0x0E000000,
                                         0x0F000000, 0x10800000, 0x11000000, 0x12000000, 0x13000000};

constexpr DWORD UnitSampling[] = {0x35000000, 0x32000049, 0x31010002, 0x30000000, 0x36000000};

// Goes to the same space, 0x00FE0000, as the tails of the reset sequences, but with other values
// in several words.
constexpr DWORD SetupRK60[] = {0x0A0002C9, 0x08000249, 0x01000000, 0x001C1004, 0x0E000009, 0x0D0002CB,
                               0x0C000000, 0x0B0002FB, 0x130002DB, 0x12000008, 0x110002FF, 0x10000049,
                               0x17000000, 0x16000000, 0x15000000, 0x14000000, 0x4000840F, 0x20000000,
                               0x19000000, 0x18000000, 0x47000404, 0x46000005, 0x44000000};
constexpr DWORD SetupRK80[] = {0x00000000, 0x0800004B, 0x0A000049, 0x0B0000FB, 0x0C000001,
                               0x0D0000CB, 0x0E000009, 0x110000FF, 0x12000000, 0x130000DB,
                               0x200F0000, 0x4000840F, 0x44000000, 0x46000000, 0x47000400};

// Shared by both chips and both texture counts. It follows the first vertex format under the same
// header, so nothing that opens another space may come between them.
constexpr DWORD AttributeBlock[] = {0x07000000, 0x06000000, 0x05000000, 0x04000000, 0x0B000000, 0x0A000000,
                                    0x09000000, 0x08000000, 0x22000000, 0x21000000, 0x0D000000, 0x0C000000,
                                    0x26000000, 0x2D000000, 0x2C000000, 0x29000000, 0x2F582000, 0x2B3F8000,
                                    0x2A3F8000, 0x2E000000, 0x43800000, 0x4200493F, 0x41400000, 0x40800000,
                                    0x47000000, 0x46800000, 0x4500493F, 0x44400000, 0x52147FFF, 0x51000000,
                                    0x50000000, 0x4800003F};

constexpr DWORD ProgramOneTexture[] = {0x01C00530, 0x301C0053, 0x00F20005, 0x000D0820};
constexpr DWORD ProgramTailOneTexture[] = {0x301001B0};
constexpr DWORD ProgramTwoTextures[] = {0x00802490, 0xB8080000, 0x00F0006D, 0x00000C20, 0x0140B6D0, 0x3000C053,
                                        0x00F20105, 0x00000C20, 0x020C0530, 0x30080000, 0x00F20005, 0x00000820};
constexpr DWORD ProgramTailTwoTextures[] = {0x301001B0, 0x311111B1};

// The two-texture program begins with the same eight words and adds four for the second texture.
constexpr DWORD ProgramRK80OneTexture[] = {0x0008014C, 0, 0, 0x0008021F, 0x00084124, 0, 0, 0x00080283};
constexpr DWORD ProgramRK80TwoTextures[] = {0x0008014C, 0, 0, 0x0008021F, 0x00084124, 0,
                                            0,          0x00080283, 0x00088124, 0, 0, 0x00080293};

// A format pairs with the six or eight floats EmitVertex writes for each vertex, so the two must
// change together.
constexpr DWORD VertexFormatRK60OneTexture[] = {0x00A80006, 0x01020100, 0x02090803, 0x03000000, 0x201C5C00,
                                                0x23002E02, 0x24000003, 0x25F0C000, 0x28F0C000};
constexpr DWORD VertexFormatRK60TwoTextures[] = {0x00A80008, 0x01020100, 0x02090803, 0x03000D0C, 0x201C5C00,
                                                 0x23002E02, 0x24000003, 0x25F0CC00, 0x28F0CC00};
constexpr DWORD VertexFormatRK80OneTexture[] = {0x00A80106, 0x010000C2, 0x02000142, 0x03000000, 0x12000003,
                                                0x201C5C00, 0x23002E02, 0x24000003, 0x25F0C000, 0x28F0C000};
constexpr DWORD VertexFormatRK80TwoTextures[] = {0x00A80208, 0x010000C2, 0x02000142, 0x03000242, 0x12000007,
                                                 0x201C5C00, 0x23002E02, 0x24000003, 0x25F0CC00, 0x28F0CC00};
constexpr DWORD SecondVertexFormatRK80OneTexture[] = {0x60800001, 0x61800000, 0x62104001};
constexpr DWORD SecondVertexFormatRK80TwoTextures[] = {0x60800002, 0x61800000, 0x62204002};

// Blend table: b1..b4 of each row; row 2 repeats row 1.
struct BlendRow {
    DWORD b1, b2, b3, b4;
};
constexpr BlendRow BlendTable[] = {{0x5, 0x15, 0x9, 0x19}, {0x5, 0x12, 0x9, 0x11}, {0x5, 0x12, 0x9, 0x11}};

// Where RK80's present differs from that of RK60 and RK70.
struct PresentCore {
    // Bytes asked of Begin3DStream for the whole present, tail included; a table that grows must
    // still fit in it.
    DWORD reserveBytes;
    std::span<const DWORD> setup;
    std::span<const DWORD> vertexFormat[2];  // one texture, two textures
    // Empty on RK60, which makes Present3D skip both this and `program`; a chip that needs one of
    // them must fill in both.
    std::span<const DWORD> secondVertexFormat[2];
    std::span<const DWORD> program[2];
    // Added to x and y of each vertex. At 786432 neighbouring floats are 1/16 apart, so 99.5
    // becomes 786531.5 exactly, while finer fractions are rounded to sixteenths.
    float positionBias;
    bool flushTail;  // the tail writes the flush register instead of padding to 32 bytes
};

const PresentCore CoreRK60{0x500,
                           SetupRK60,
                           {VertexFormatRK60OneTexture, VertexFormatRK60TwoTextures},
                           {},
                           {},
                           0.0f,
                           false};
const PresentCore CoreRK80{0x640,
                           SetupRK80,
                           {VertexFormatRK80OneTexture, VertexFormatRK80TwoTextures},
                           {SecondVertexFormatRK80OneTexture, SecondVertexFormatRK80TwoTextures},
                           {ProgramRK80OneTexture, ProgramRK80TwoTextures},
                           786432.0f,
                           true};

constexpr DWORD RK80_TAIL_FLUSH = 0x00FC0000;
constexpr DWORD TAIL_PAD_PAIR = 0xCC0000CC;
constexpr DWORD TAIL_SPACE = 0x00300000;

void EmitWords(std::span<const DWORD> words) {
    for (DWORD w : words) Emit3DWord(w);
}

// Sends the bit pattern, not a converted number: 1.0f goes out as 0x3F800000.
void EmitFloat(float value) { Emit3DWord(std::bit_cast<DWORD>(value)); }

// The header announces the number of words, so taking it from the span keeps count and contents in
// step when a table changes.
void EmitCounted(DWORD space, std::span<const DWORD> words) {
    Emit3DCountedHeader(space, static_cast<DWORD>(words.size()));
    EmitWords(words);
}

void EmitZeros(DWORD space) {
    Emit3DCountedHeader(space, UNIT_ZERO_WORDS);
    for (DWORD i = 0; i < UNIT_ZERO_WORDS; ++i) Emit3DWord(0);
}

// v & (v - 1) clears the lowest set bit: 256 leaves 0 and passes, 96 leaves 64 and fails. Zero is
// ruled out first, since it would pass that test.
bool IsPowerOfTwo(DWORD v) { return v && !(v & (v - 1)); }

// The six words of a texture unit.
void EmitTextureUnit(DWORD space, const Present3DSurface& surface, DWORD offset) {
    Emit3DSpaceHeader(space);
    const DWORD w = surface.surfaceWidth, h = surface.surfaceHeight;
    const DWORD p = IsPowerOfTwo(w) && IsPowerOfTwo(h) ? 1 : 0;
    // The address goes out in units of 256 bytes, so the low eight bits of the offset are dropped
    // and the surface must start on such a boundary.
    Emit3DWord(surface.useOffset ? engine3d::ValueOf(offset >> 8) : 0);
    Emit3DWord(0x18001100);
    // Each side has twelve bits, so 4095 is the largest that survives the mask. A surface of 640
    // by 480 gives 0x201E0280.
    Emit3DWord(0x20000000 | (h & 0xFFF) << 12 | (w & 0xFFF));
    Emit3DWord(0x21000000);
    // Rounded-down base-2 logarithms of the sides, with bit 15 set only if both are powers of two:
    // 256 by 256 gives 0x22008088, 640 by 480 gives 0x22000089. The mask keeps the -1 that
    // HighestBit returns for 0 from spilling over the upper bits.
    Emit3DWord(0x22000000 | p << 15 | (static_cast<DWORD>(HighestBit(h)) & 0xF) << 4 |
               (static_cast<DWORD>(HighestBit(w)) & 0xF));
    Emit3DWord(0x30000000 | surface.formatCode);
}

void EmitBlendWords(PresentBlendKind kind, BYTE constantAlpha) {
    // Combined never gets here, as Present3D turns blending off for it; row 1 therefore serves
    // PerPixel. The rows differ in b2 and b4 only.
    const BlendRow& row = BlendTable[kind == PresentBlendKind::Constant ? 0 : 1];
    // 255 becomes 1024 and 128 becomes 514 (0x202), so the word tagged 0x3A is 0x3A202202 for 128.
    // PerPixel implies an alpha of 255 and thus 1024.
    const DWORD a = FloatToFixed10(static_cast<float>(constantAlpha / 255.0));
    // b1 and b3 sit at bit 4, b2 and b4 at bit 2. Row 0 gives 0x34000050, 0x35000154, 0x36000490
    // and 0x37000264.
    const DWORD words[] = {0x34000000 | row.b1 << 4,
                           0x35000100 | row.b2 << 2,
                           0x36000400 | row.b3 << 4,
                           0x37000200 | row.b4 << 2,
                           0x38000000,
                           0x39000000 | a << 12,
                           0x3A000000 | a << 12 | a,
                           0x3B000000,
                           0x3C000000 | a << 12,
                           0x3D000000 | a << 12 | a,
                           0x3E000000 | a,
                           0x3F000000 | a};
    EmitWords(words);
}

// Clip value: first edge in bits 12-23, second in bits 0-11.
DWORD ClipEdges(LONG first, LONG second) {
    // Edges 16 and 116 give 0x00010074. The masks keep the sign bits of a negative edge out of the
    // tag that the caller ORs in.
    return (static_cast<DWORD>(first) & 0xFFF) << 12 | (static_cast<DWORD>(second) & 0xFFF);
}

// Writes six floats, or eight with two textures, the counts EmitVertices announces in its header;
// u1 and v1 are ignored for one texture. The bias applies to the position alone.
void EmitVertex(float x, float y, float u0, float v0, bool twoTextures, float u1, float v1, float bias) {
    EmitFloat(x + bias);
    EmitFloat(y + bias);
    EmitFloat(0.0f);
    EmitFloat(1.0f);
    EmitFloat(u0);
    EmitFloat(v0);
    if (twoTextures) {
        EmitFloat(u1);
        EmitFloat(v1);
    }
}

// One right triangle whose legs are twice the destination rectangle, the
// rectangle in its corner; the -0.5 puts texel centres on pixel centres.
void EmitVertices(const Present3DParams& params, bool twoTextures, float bias) {
    const Blt3DRect& d = *params.destinationRect;
    const Blt3DRect& s = *params.sourceRect;
    const auto f = [](LONG v) { return static_cast<float>(v); };
    // Texture coordinates are fractions of the whole surface, not of the rectangle, so these sides
    // are divisors and must not be zero.
    const float W = f(static_cast<LONG>(params.source->surfaceWidth));
    const float H = f(static_cast<LONG>(params.source->surfaceHeight));
    const float DW = f(static_cast<LONG>(params.destination->surfaceWidth));
    const float DH = f(static_cast<LONG>(params.destination->surfaceHeight));
    const float L = f(d.left), T = f(d.top), R = f(d.right), B = f(d.bottom);
    const float l = f(s.left), t = f(s.top), r = f(s.right), b = f(s.bottom);
    // Three vertices of eight or six floats each.
    Emit3DCountedHeader(SPACE_VERTICES, twoTextures ? 24 : 18);
    // For a destination of (0, 0) to (100, 50) the corners are (-0.5, -0.5), (-0.5, 99.5) and
    // (199.5, -0.5), and (R, B) falls on the long side. The source coordinates are doubled in the
    // same way, so they reach r and b exactly at the rectangle's edges. The second pair follows
    // the destination position, so unit 1 reads the pixel being drawn over. Only the clip words
    // cut off the rest of the triangle.
    EmitVertex(L - 0.5f, T - 0.5f, l / W, t / H, twoTextures, L / DW, T / DH, bias);
    EmitVertex(L - 0.5f, 2 * B - T - 0.5f, l / W, (2 * b - t) / H, twoTextures, L / DW, (2 * B - T) / DH, bias);
    EmitVertex(2 * R - L - 0.5f, T - 0.5f, (2 * r - l) / W, t / H, twoTextures, (2 * R - L) / DW, T / DH, bias);
}

void EmitTail(const PresentCore& core) {
    if (core.flushTail) {
        Pad3DStreamTo16();
        // Eight words, 32 bytes: a run header for one register, padded to four words, then the
        // register and its value, padded likewise.
        const DWORD run[] = {runs::REGISTERS, 1, 0, engine3d::PAD, engine3d::FLUSH, RK80_TAIL_FLUSH,
                             engine3d::PAD, engine3d::PAD};
        EmitWords(run);
        return;
    }
    // Tests the address of the write pointer, not the length of the stream so far.
    const auto at32 = [] { return reinterpret_cast<uintptr_t>(Stream3DWritePtr) % 32 == 0; };
    if (at32()) return;
    Pad3DStreamTo16();
    const DWORD header[] = {runs::REGULATOR_STREAM, runs::REGULATOR_STREAM_SET, TAIL_SPACE, engine3d::PAD};
    EmitWords(header);
    // Runs at least once, so the header above always has data behind it. If the header itself ends
    // on a 32-byte boundary, four pairs follow up to the next one; if it ends 16 bytes past one,
    // two pairs do. The loop can end only if it starts on a multiple of 8.
    do {
        Emit3DWord(TAIL_PAD_PAIR);
        Emit3DWord(TAIL_PAD_PAIR);
    } while (!at32());
}

// Builds the present as one stream and submits it at the end. Constant and PerPixel use one
// texture and the engine's blending; Combined reads the destination as a second texture and leaves
// the mixing to the pixel program. Both choices must stay in step through all the tables picked
// below.
void Present3D(const PresentCore& core, const Present3DParams& params) {
    const PresentBlendKind kind = PresentBlendKindOf(params);
    const bool twoTextures = kind == PresentBlendKind::Combined;
    const int units = twoTextures ? 1 : 0;
    const Present3DSurface& dst = *params.destination;
    const Blt3DRect& clip = *params.clipRect;

    // Without room in the stream nothing is emitted or submitted, and the caller is not told,
    // since the function returns nothing.
    if (!Begin3DStream(core.reserveBytes)) return;

    Emit3DSpaceHeader(SPACE_STATE);
    if (twoTextures) {
        EmitWords(GeneralStateNoBlending);
    } else {
        Emit3DWord(BLEND_ENABLE_WORD);
        EmitBlendWords(kind, params.constantAlpha);
        EmitWords(GeneralStateBlending);
    }
    // Each pair of edges goes out twice, under tags 0x80 and 0x82 for rows and 0x81 and 0x83 for
    // columns.
    const DWORD clipRows = ClipEdges(clip.top, clip.bottom);
    const DWORD clipColumns = ClipEdges(clip.left, clip.right);
    Emit3DWord(0x50000000 | (dst.useOffset ? engine3d::ValueOf(params.destinationOffset >> 8) : 0));
    Emit3DWord(0x51000000);
    Emit3DWord(0x12000000);
    // The pitch goes out in units of 32 bytes: 2560 becomes 80 (0x50). It must be below 16384, and
    // formatCode must leave the low nine bits free.
    Emit3DWord(0x52000000 | dst.formatCode | (dst.pitch & 0x3FFF) >> 5);
    Emit3DWord(0x53010C0F);
    Emit3DWord(0x80000000 | clipRows);
    Emit3DWord(0x81000000 | clipColumns);
    Emit3DWord(0x82000000 | clipRows);
    Emit3DWord(0x83000000 | clipColumns);
    EmitWords(twoTextures ? std::span<const DWORD>(OutputTwoTextures) : std::span<const DWORD>(OutputOneTexture));

    EmitTextureUnit(SPACE_UNIT0, *params.source, params.sourceOffset);
    EmitZeros(SPACE_UNIT0_ZERO);
    if (twoTextures) {
        // The destination is bound as texture and target at once, which is what lets the program
        // mix with the pixels already there.
        EmitTextureUnit(SPACE_UNIT1, dst, params.destinationOffset);
        EmitZeros(SPACE_UNIT1_ZERO);
    }

    Emit3DSpaceHeader(SPACE_COMBINER);
    EmitWords(twoTextures ? std::span<const DWORD>(CombinerTwoTextures) : std::span<const DWORD>(CombinerOneTexture));
    Emit3DSpaceHeader(SPACE_UNIT0_SAMPLING);
    EmitWords(UnitSampling);
    if (twoTextures) {
        Emit3DSpaceHeader(SPACE_UNIT1_SAMPLING);
        EmitWords(UnitSampling);
    }
    Emit3DSpaceHeader(SPACE_SETUP);
    EmitWords(core.setup);

    Emit3DSpaceHeader(SPACE_VERTEX_FORMAT);
    EmitWords(core.vertexFormat[units]);
    EmitWords(AttributeBlock);
    if (!core.secondVertexFormat[units].empty()) {
        Emit3DSpaceHeader(SPACE_VERTEX_FORMAT);
        EmitWords(core.secondVertexFormat[units]);
        EmitCounted(SPACE_RK80_PROGRAM, core.program[units]);
    }

    if (twoTextures) {
        EmitCounted(SPACE_PIXEL_PROGRAM, ProgramTwoTextures);
        EmitCounted(SPACE_PROGRAM_TAIL, ProgramTailTwoTextures);
        Emit3DCountedHeader(SPACE_PROGRAM_CONSTANTS, 4);
        // The constant alpha reaches the two-texture program here as a plain fraction, not in the
        // fixed-point form of the blend words; 128 gives about 0.502. Four floats must follow, as
        // the header says.
        EmitFloat(static_cast<float>(params.constantAlpha / 255.0));
        EmitFloat(1.0f);
        EmitFloat(0.0f);
        EmitFloat(0.0f);
    } else {
        EmitCounted(SPACE_PIXEL_PROGRAM, ProgramOneTexture);
        EmitCounted(SPACE_PROGRAM_TAIL, ProgramTailOneTexture);
    }

    // The vertices come after all the state and programs, since the triangle is drawn with what
    // the stream has set up to this point.
    EmitVertices(params, twoTextures, core.positionBias);
    EmitTail(core);
    Submit3DStream(false);
}

}  // namespace

// Without per-pixel alpha the kind is Constant even at 255. With it, 255 needs no extra scaling
// and gives PerPixel, while 254 already gives Combined and its second texture.
PresentBlendKind PresentBlendKindOf(const Present3DParams& params) {
    if (!params.perPixelAlpha) return PresentBlendKind::Constant;
    return params.constantAlpha == 255 ? PresentBlendKind::PerPixel : PresentBlendKind::Combined;
}

// The negated test also sends NaN to 0, and the upper limit is checked before the cast, so the
// conversion stays in range. Fractions are cut off, not rounded: 0.5 gives 512, 0.7 gives 716.
DWORD FloatToFixed10(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 1.0f) return 1024;
    return static_cast<DWORD>(value * 1024.0f);
}

// Bit number of the highest set bit, counted from 0: 256 gives 8, 640 gives 9. Zero has none and
// gives -1, which callers must mask or test.
int HighestBit(DWORD value) { return value ? 31 - std::countl_zero(value) : -1; }

// `params`, its two surfaces and its three rectangles are read without a null test, so the caller
// must supply them all, even the destination surface for a one-texture present.
void Present3DBltRK60(const Present3DParams* params) { Present3D(CoreRK60, *params); }

void Present3DBltRK80(const Present3DParams* params) { Present3D(CoreRK80, *params); }
