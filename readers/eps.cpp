/*
 * Finds the TIFF preview inside a DOS EPS file and hands the stream to the TIFF reader, positioned
 * at that preview. ReadHeader reads 30 bytes at the stream's position, ParseHeader takes the magic
 * and the TIFF section's offset (byte 20) and length (byte 24), and HasPreview decides whether
 * there is a preview. CanLoad, ReadImageProperties and LoadFromStream share that one test; the
 * last two then seek to start plus the offset before calling the TIFF reader.
 */
#include "readers/eps.h"

#include <array>

#include "platform/system/stream_bytes.h"

namespace vermaline {
namespace {

constexpr const char* kLabel = "EPS";
constexpr size_t kHeaderBytes = 30;
constexpr std::array<uint8_t, 4> kMagic{0xC5, 0xD0, 0xD3, 0xC6};

struct TEPSHeader {
    bool MagicMatches = false;
    uint32_t TIFFOffset = 0;  // from the header's start
    uint32_t TIFFLength = 0;
};

TEPSHeader ParseHeader(const TByteView& h) {
    TEPSHeader header;
    header.MagicMatches = std::equal(kMagic.begin(), kMagic.end(), h.Bytes(0, kMagic.size()).begin());
    header.TIFFOffset = h.U32LE(20);
    header.TIFFLength = h.U32LE(24);
    return header;
}

// The header at the stream's position, or nullopt-like (magic false) when fewer bytes remain.
TEPSHeader ReadHeader(TStream& stream) {
    std::array<uint8_t, kHeaderBytes> bytes{};
    if (stream.Read(bytes.data(), kHeaderBytes) != static_cast<int64_t>(kHeaderBytes)) return {};
    return ParseHeader(TByteView(bytes, TTruncation{}));
}

// The offset counts from the header's start and must lie past its 30 bytes and inside the stream:
// a header at position 100 with offset 30 in a 5000-byte stream leads to 130.
bool HasPreview(const TEPSHeader& header, int64_t start, int64_t size) {
    return header.MagicMatches && header.TIFFOffset >= kHeaderBytes && header.TIFFLength > 0 &&
           start + int64_t(header.TIFFOffset) < size;
}

} // namespace

bool TEPSGraphic::CanLoad(TStream& stream) {
    TStreamPositionGuard guard(stream);
    const int64_t start = stream.Position();
    // Strictly more than 30 bytes, since a file holding only the header has no room for a preview.
    if (stream.Size() - start <= static_cast<int64_t>(kHeaderBytes)) return false;
    return HasPreview(ReadHeader(stream), start, stream.Size());
}

bool TEPSGraphic::ReadImageProperties(TStream& stream, uint32_t imageIndex) {
    TVantorGraphic::ReadImageProperties(stream, imageIndex);
    const int64_t start = stream.Position();
    const TEPSHeader header = ReadHeader(stream);
    if (!HasPreview(header, start, stream.Size())) return false;
    stream.SetPosition(start + header.TIFFOffset);
    return TTIFFGraphic::ReadImageProperties(stream, imageIndex);
}

void TEPSGraphic::LoadFromStream(TStream& stream) {
    const int64_t start = stream.Position();
    const TEPSHeader header = ReadHeader(stream);
    if (!HasPreview(header, start, stream.Size())) RaiseGraphicErrorFmt(vsInvalidImage, {kLabel});
    stream.SetPosition(start + header.TIFFOffset);
    TTIFFGraphic::LoadFromStream(stream);
}

} // namespace vermaline
