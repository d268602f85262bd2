#include "formats/platform/content_tests.h"

#include <array>

#include "formats/byte_view.h"
#include "formats/platform/stream.h"

namespace vermaline {

namespace {

// The first n bytes at the stream's position (fewer at its end), the position kept.
template <size_t N>
std::array<uint8_t, N> Peek(TStream& stream, int64_t& got) {
    TStreamPositionGuard guard(stream);
    std::array<uint8_t, N> bytes{};
    got = stream.Read(bytes.data(), N);
    return bytes;
}

} // namespace

bool IsBmpStream(TStream& stream) {
    int64_t got = 0;
    const auto b = Peek<18>(stream, got);
    if (got < 18 || b[0] != 'B' || b[1] != 'M') return false;
    const uint32_t size = LoadU32LE(&b[14]);
    // OS/2 1.x (12), OS/2 2.x (16 to 64) and the Windows headers up to v5 (124).
    return size == 12 || (size >= 16 && size <= 64) || size == 108 || size == 124;
}

bool IsIconStream(TStream& stream) {
    int64_t got = 0;
    const auto b = Peek<6>(stream, got);
    return got == 6 && LoadU16LE(&b[0]) == 0 && LoadU16LE(&b[2]) == 1 && LoadU16LE(&b[4]) > 0;
}

bool IsJpegStream(TStream& stream) {
    int64_t got = 0;
    const auto b = Peek<3>(stream, got);
    return got == 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

bool IsMetafileStream(TStream& stream) {
    int64_t got = 0;
    const auto b = Peek<44>(stream, got);
    if (got >= 4 && LoadU32LE(&b[0]) == 0x9AC6CDD7u) return true;  // placeable
    if (got >= 44 && LoadU32LE(&b[0]) == 1 && LoadU32LE(&b[40]) == 0x464D4520u) return true;  // " EMF"
    // A Windows metafile header: memory or disk metafile, 9 words, version 1.0 or 3.0.
    if (got < 18) return false;
    const uint16_t type = LoadU16LE(&b[0]), words = LoadU16LE(&b[2]), version = LoadU16LE(&b[4]);
    return (type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300);
}

} // namespace vermaline
