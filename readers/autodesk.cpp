/*
 * Reads Autodesk Animator images. ParseAutodeskHeader checks the 32-byte header. CanLoad,
 * ReadImageProperties and LoadFromStream all read that header through it. CanLoad keeps the
 * stream's position. ReadImageProperties fills the image properties, keeps the header in Header
 * and leaves the stream just after it, where LoadFromStream then reads the palette and the rows.
 */
#include "readers/autodesk.h"

#include <array>
#include <optional>

#include "platform/system/stream_bytes.h"

namespace vermaline {

namespace {

constexpr const char* kLabel = "Autodesk";
constexpr uint16_t kMagic = 0x9119;
constexpr size_t kPaletteSize = 256 * 3;

// Short data: the reader's stream read message.
[[noreturn]] void RaiseTruncated(const char*) { RaiseGraphicErrorFmt(vsStreamReadError, {kLabel}); }

// Every short read in this file goes through RaiseTruncated, which ignores the message it is
// given. A cut-off file therefore reports vsStreamReadError labelled "Autodesk".
const TTruncation kTruncation{messages::kStreamRead, RaiseTruncated};

// The header at the stream's position, or none.
std::optional<TAutodeskHeader> ReadHeader(TStreamBytes& bytes) {
    std::array<uint8_t, TAutodeskHeader::kSize> h;
    bytes.Read(h.data(), h.size());
    return ParseAutodeskHeader(TByteView(h, kTruncation));
}

} // namespace

std::optional<TAutodeskHeader> ParseAutodeskHeader(const TByteView& bytes) {
    // Other depths or a compressed body would be read as 8-bit indices; an empty image is none.
    if (bytes.U16LE(0) != kMagic || bytes.U8(10) != 8 || bytes.U8(11) != 0) return std::nullopt;
    const TAutodeskHeader header{bytes.U16LE(2), bytes.U16LE(4)};
    // The header is read from bytes 2 and 4 as little-endian width and height. Either one being 0
    // rejects the file here, after the magic, depth and compression checks.
    if (header.Width == 0 || header.Height == 0) return std::nullopt;
    return header;
}

bool TAutodeskGraphic::CanLoad(TStream& stream) {
    TStreamPositionGuard guard(stream);
    TStreamBytes bytes(stream, kTruncation);
    // More than 32 bytes must remain, so a lone header with no palette or rows is refused. The
    // guard restores the position whether or not the header is read.
    return bytes.Remaining() > TAutodeskHeader::kSize && ReadHeader(bytes).has_value();
}

bool TAutodeskGraphic::ReadImageProperties(TStream& stream, uint32_t imageIndex) {
    TVantorGraphic::ReadImageProperties(stream, imageIndex);
    TStreamBytes bytes(stream, kTruncation);
    const std::optional<TAutodeskHeader> header = ReadHeader(bytes);
    if (!header) return false;
    Header = *header;
    auto& p = ImageProperties;
    p.Scheme = TColorScheme::csIndexed;
    p.ImageWidth = header->Width;
    p.ImageHeight = header->Height;
    p.SampleBits = 8;
    p.SampleCount = 1;
    p.PixelBits = 8;
    p.CompressionKind = TCompressionType::ctNone;
    return true;
}

void TAutodeskGraphic::LoadFromStream(TStream& stream) {
    Clear();
    StartPosition = stream.Position();
    if (!ReadImageProperties(stream, 0)) RaiseGraphicErrorFmt(vsInvalidImage, {kLabel});
    // This view starts where ReadImageProperties stopped, so its first bytes are the palette.
    TStreamBytes bytes(stream, kTruncation);
    const uint16_t width = Header.Width, height = Header.Height;
    TProgressPhase phase(*this, vsTransfering, width);

    std::array<uint8_t, kPaletteSize> palette;
    bytes.Read(palette.data(), palette.size());
    // 6-bit levels: 63 becomes 252.
    std::array<TPaletteEntry, 256> entries;
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = {uint8_t(palette[3 * i] << 2), uint8_t(palette[3 * i + 1] << 2), uint8_t(palette[3 * i + 2] << 2), 0};
    // The rows are stored as they are: they must be there before the bitmap is made.
    PrepareBitmap(TPixelFormat::pf8bit, width, height, TPixelData{bytes.Remaining(), 1, width, kTruncation});
    SetPalette(CreatePalette(entries));
    for (uint32_t y = 0; y < height; ++y) {
        // Each row is exactly width bytes with no padding. Row y of the file fills scan line y,
        // top row first.
        bytes.Read(ScanLine(int(y)), width);
        phase.Row(y, height);
    }
}

} // namespace vermaline
