// RK10's video present: one YV12 picture into a 32-bit buffer, written
// straight into the 3D engine's parameter port, never through a command run.
#include <bit>
#include <iterator>

#include "driver/3dutils/blt3d.h"
#include "driver/3dutils/blt3d_geometry.h"
#include "driver/3dutils/regs/engine3d_regs.h"
#include "driver/core/hw_globals.h"
#include "platform/ddk.h"

namespace {

constexpr DWORD PLANE_ALIGN = 32;

// Selects a space; the words that follow go to consecutive port addresses.
class PortWriter {
public:
    // Selecting the space comes first, since the data port feeds whichever space was chosen last;
    // a new writer therefore ends the use of the one before it.
    explicit PortWriter(DWORD space) {
        WRITE_REGISTER_ULONG(At(engine3d::SPACE_SELECT), space);
    }
    // The address climbs by 4 a word and does not wrap. The longest block here, 19 words, ends at
    // 0x488, below DATA_PORT_LAST.
    void Write(DWORD word) {
        WRITE_REGISTER_ULONG(At(port_), word);
        port_ += 4;
    }
    void Write(float value) { Write(std::bit_cast<DWORD>(value)); }

private:
    static volatile ULONG* At(DWORD offset) { return reinterpret_cast<volatile ULONG*>(MmioBase + offset); }
    DWORD port_ = engine3d::DATA_PORT;
};

DWORD RoundUp32(DWORD offset) { return (offset + PLANE_ALIGN - 1) & ~(PLANE_ALIGN - 1); }

}  // namespace

// Sends the surface addresses first and the triangle last, because the triangle is drawn with the
// state already in place. Note that vBase comes before uBase in the parameters.
void DrawQuad3D(DWORD dstOffset, DWORD lumaBase, DWORD vBase, DWORD uBase, float x0, float y0, float x1, float y1,
                float x2, float y2, float u0, float v0, float u1, float v1) {
    {
        PortWriter state(0x00010000);
        // A value has 24 bits beside its register number, so the address is split: 0x01234560 goes
        // out as 0x40234560 and 0x41000001.
        state.Write(0x40000000 | (dstOffset & 0xFFFFFF));
        state.Write(0x41000000 | dstOffset >> 24);
    }
    {
        PortWriter texture(0x00020000);
        texture.Write(lumaBase & 0xFFFFFF);
        texture.Write(0x01000000 | (uBase & 0xFFFFFF));
        texture.Write(0x02000000 | (vBase & 0xFFFFFF));
        texture.Write(0x20000000 | lumaBase >> 24 | (uBase >> 24) << 8 | (vBase >> 24) << 16);
    }
    PortWriter primitive(0x00000000);
    primitive.Write(engine3d::OLDER_PRIMITIVE_SETUP);
    primitive.Write(engine3d::OLDER_TRIANGLE_BEGIN);
    const float vertices[3][5] = {{x0, y0, 1.0f, u0, v0}, {x1, y1, 1.0f, u1, v0}, {x2, y2, 1.0f, u0, v1}};
    for (const auto& vertex : vertices)
        for (float value : vertex) primitive.Write(value);
    primitive.Write(engine3d::OLDER_TRIANGLE_END);
}

// The lock is held from the first state word to the triangle's last, as another space selected in
// between would redirect the words. Returns without waiting for the drawing to finish.
void Present3DVideo(Blitter3D* blitter, DWORD dstOffset, DWORD srcOffset, DWORD dstPitch, DWORD srcPitch,
                    DWORD height, DWORD width) {
    const DWORD kx = Log2Ceil(width);
    const DWORD ky = Log2Ceil(height);
    const auto tw = static_cast<float>(DWORD{1} << kx);
    const auto th = static_cast<float>(DWORD{1} << ky);
    // Legs twice the picture: the picture lies inside and the clip cuts the rest.
    const auto x1 = static_cast<float>(2.0 * (static_cast<double>(width) - 1));
    // At 320x240 the legs are 638 and 478, and the last pixel (319, 239) lies exactly on the
    // slanted edge: 319/638 + 239/478 = 1. Shorter legs would lose it.
    const auto y2 = static_cast<float>(2.0 * (static_cast<double>(height) - 1));
    const float u0 = 0.5f / tw;
    const float v0 = 0.5f / th;
    const auto u1 = static_cast<float>((2.0 * width - 0.5) / tw);
    const auto v1 = static_cast<float>((2.0 * height - 0.5) / th);
    const DWORD lumaEnd = srcOffset + height * srcPitch;
    // V precedes U, as YV12 stores them. From offset 0 at 320x240 with pitch 320, V starts at
    // 76800 and U at 76800 + 160 x 120 = 96000.
    const DWORD vBase = RoundUp32(lumaEnd);
    const DWORD uBase = RoundUp32(lumaEnd + (srcPitch / 2) * (height / 2));

    // Direct writes have no run to queue them behind earlier drawing, so the engine must finish
    // before its state changes.
    Wait3DIdle();
    blitter->Lock();
    {
        PortWriter state(0x00010000);
        // The destination pitch shares its word with the format code in bits 16-19, so it must
        // stay below 0x10000.
        const DWORD words[] = {0x008100C0, 0x43FFFFFF, 0x44000CFF, 0x7800FFFF, 0x79000001,
                               0x7AFFFFFF, 0x7B8000FF, 0x70000000 | height, 0x71000000 | width,
                               0x42000000 | engine3d::OLDER_DST_VIDEO | dstPitch};
        for (DWORD w : words) state.Write(w);
    }
    {
        PortWriter texture(0x00020000);
        // A chroma row is half a luma row, hence the halved pitch for two planes. The size words
        // take exponents: 9 for a 512-texel side.
        const DWORD words[] = {0x2B080000 | (srcPitch & 0x3FFF),
                               0x2C000000 | ((srcPitch / 2) & 0x3FFF),
                               0x2D000000 | ((srcPitch / 2) & 0x3FFF),
                               0x4B000000 | kx,
                               0x51000000 | ky,
                               0x7B000000 | engine3d::OLDER_FORMAT_420,
                               0x77000000,
                               0x78002490,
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
                               0x8A000000};
        for (DWORD w : words) texture.Write(w);
    }
    {
        PortWriter convert(0xFE020000);
        const DWORD words[] = {0x0193000B, 0x02ED1316, 0x03071000};
        for (DWORD w : words) convert.Write(w);
    }
    DrawQuad3D(dstOffset, srcOffset, vBase, uBase, 0.0f, 0.0f, x1, 0.0f, 0.0f, y2, u0, v0, u1, v1);
    blitter->Unlock();
}
