#include "readers/content_tests.h"

#include <array>
#include <span>

#include "platform/system/stream_bytes.h"
#include "platform/image/picture.h"
#include "platform/system/stream.h"
#include "platform/image/bitmap_bmp.h"
#include "readers/icon.h"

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
    // The file header, the largest information header and the masks that may follow it.
    int64_t got = 0;
    const auto b = Peek<14 + 124 + 16>(stream, got);
    const TByteView bytes(std::span<const uint8_t>(b.data(), size_t(got)), messages::kInvalidBitmap);
    return ParseBmpFileHeader(bytes).has_value() && bytes.Size() > 14 &&
           ParseDIBHeader(bytes.Sub(14, bytes.Size() - 14), false).has_value();
}

bool IsIconStream(TStream& stream) {
    int64_t got = 0;
    const auto b = Peek<TIconDirectory::kSize>(stream, got);
    return got == int64_t(b.size()) && ParseIconDirectory(TByteView(b, messages::kInvalidIcon)).has_value();
}

bool IsJpegStream(TStream& stream) {
    int64_t got = 0;
    const auto b = Peek<3>(stream, got);
    return got == 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

bool IsMetafileStream(TStream& stream) {
    int64_t got = 0;
    const auto bytes = Peek<44>(stream, got);
    const TByteView b(std::span<const uint8_t>(bytes.data(), size_t(got)), messages::kStreamRead);
    if (got >= 4 && b.U32LE(0) == 0x9AC6CDD7u) return true;  // placeable
    if (got >= 44 && b.U32LE(0) == 1 && b.U32LE(40) == 0x464D4520u) return true;  // " EMF"
    // A Windows metafile header: memory or disk metafile, 9 words, version 1.0 or 3.0.
    if (got < 18) return false;
    const uint16_t type = b.U16LE(0), words = b.U16LE(2), version = b.U16LE(4);
    return (type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300);
}

} // namespace vermaline
