#include "readers/autodesk.h"

#include <array>

#include "platform/system/stream_bytes.h"

namespace vermaline {

namespace {

constexpr const char* kLabel = "Autodesk";
constexpr uint16_t kMagic = 0x9119;
constexpr size_t kHeaderSize = 32;   // the magic and the 30-byte header
constexpr size_t kPaletteSize = 256 * 3;

// Short data: the reader's stream read message.
[[noreturn]] void RaiseTruncated(const char*) { RaiseGraphicErrorFmt(vsStreamReadError, {kLabel}); }

struct TAutodeskHeader {
    uint16_t Magic = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t BitsPerPixel = 0;
    uint8_t Compression = 0;
};

TAutodeskHeader ReadHeader(TStreamBytes& bytes) {
    std::array<uint8_t, kHeaderSize> h;
    bytes.Read(h.data(), h.size());
    return {LoadU16LE(&h[0]), LoadU16LE(&h[2]), LoadU16LE(&h[4]), h[10], h[11]};
}

} // namespace

bool TAutodeskGraphic::CanLoad(TStream& stream) {
    TStreamPositionGuard guard(stream);
    TStreamBytes bytes(stream, TTruncation{messages::kStreamRead, RaiseTruncated});
    if (bytes.Remaining() <= kHeaderSize) return false;
    const TAutodeskHeader header = ReadHeader(bytes);
    return header.Magic == kMagic && header.BitsPerPixel == 8 && header.Compression == 0;
}

bool TAutodeskGraphic::ReadImageProperties(TStream& stream, uint32_t imageIndex) {
    TVantorGraphic::ReadImageProperties(stream, imageIndex);
    TStreamBytes bytes(stream, TTruncation{messages::kStreamRead, RaiseTruncated});
    const TAutodeskHeader header = ReadHeader(bytes);
    if (header.Magic != kMagic) return false;
    auto& p = ImageProperties;
    p.Scheme = TColorScheme::csIndexed;
    p.ImageWidth = header.Width;
    p.ImageHeight = header.Height;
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
    stream.SetPosition(StartPosition);
    TStreamBytes bytes(stream, TTruncation{messages::kStreamRead, RaiseTruncated});
    const TAutodeskHeader header = ReadHeader(bytes);
    // Other depths or a compressed body would be read as 8-bit indices; an empty image is none.
    if (header.BitsPerPixel != 8 || header.Compression != 0 || header.Width == 0 || header.Height == 0)
        RaiseGraphicErrorFmt(vsInvalidImage, {kLabel});
    TProgressPhase phase(*this, vsTransfering, header.Width);

    std::array<uint8_t, kPaletteSize> palette;
    bytes.Read(palette.data(), palette.size());
    // The rows must be there before the bitmap is made.
    if (bytes.Remaining() < uint64_t(header.Width) * header.Height) RaiseTruncated(messages::kStreamRead);
    // 6-bit levels: 63 becomes 252.
    std::array<TPaletteEntry, 256> entries;
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = {uint8_t(palette[3 * i] << 2), uint8_t(palette[3 * i + 1] << 2), uint8_t(palette[3 * i + 2] << 2), 0};
    PrepareBitmap(TPixelFormat::pf8bit, header.Width, header.Height);
    SetPalette(CreatePalette(entries));
    for (uint32_t y = 0; y < header.Height; ++y) {
        bytes.Read(ScanLine(int(y)), header.Width);
        phase.Row(y, header.Height);
    }
}

} // namespace vermaline
