#include "readers/dr_halo.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "codecs/cut_rle_decoder.h"
#include "platform/system/stream_bytes.h"
#include "platform/system/file_names.h"
#include "base/decoding_limits.h"

namespace vermaline {

namespace {

constexpr const char* kLabel = "CUT";

// Palette files: 512-byte sectors; a 40-byte header ("AH", version, size, file type, subtype,
// board, graphics mode, highest index, maximum red, green and blue, a 20-byte name), then 6-byte
// entries of three 16-bit words. An entry never straddles a sector: one that would start past
// byte 506 of a sector starts at the next sector.
constexpr size_t kSector = 512;
constexpr size_t kPaletteHeader = 40;
constexpr size_t kEntry = 6;

[[noreturn]] void RaiseReadError(const char* message) { throw EReadError(message); }
const TTruncation kTruncation{messages::kStreamRead, RaiseReadError};

// A colour word scaled from 0..maximum to 0..255; a maximum of 0 or 255 takes the low byte.
uint8_t ScaleColor(uint16_t value, uint16_t maximum) {
    if (maximum == 0 || maximum == 255) return uint8_t(value);
    return uint8_t((uint32_t(std::min(value, maximum)) * 255 + maximum / 2) / maximum);
}

} // namespace

std::optional<TCUTHeader> ParseCUTHeader(const TByteView& bytes) {
    const TCUTHeader header{bytes.U16LE(0), bytes.U16LE(2)};
    if (header.Width == 0 || header.Height == 0) return std::nullopt;
    return header;
}

bool TCUTGraphic::CanLoad(TStream&) { return false; }

bool TCUTGraphic::ReadImageProperties(TStream& stream, uint32_t imageIndex) {
    TVantorGraphic::ReadImageProperties(stream, imageIndex);
    TStreamBytes bytes(stream, kTruncation);
    std::array<uint8_t, TCUTHeader::kSize> head;
    bytes.Read(head.data(), head.size());
    const std::optional<TCUTHeader> header = ParseCUTHeader(TByteView(head, kTruncation));
    auto& p = ImageProperties;
    p.Scheme = TColorScheme::csIndexed;
    p.SampleBits = 8;
    p.SampleCount = 1;
    p.PixelBits = 8;
    p.CompressionKind = TCompressionType::ctRLE;
    if (!header) return false;
    Header = *header;
    p.ImageWidth = header->Width;
    p.ImageHeight = header->Height;
    return true;
}

void TCUTGraphic::LoadFromFile(const std::string& fileName) {
    PaletteFileName = ChangeFileExt(fileName, ".pal");
    // File names are case-sensitive here: DOS tools wrote palette names in capitals.
    if (!FileExists(PaletteFileName) && FileExists(ChangeFileExt(fileName, ".PAL")))
        PaletteFileName = ChangeFileExt(fileName, ".PAL");
    TVantorGraphic::LoadFromFile(fileName);
}

HPALETTE TCUTGraphic::LoadPalette() const {
    std::vector<TPaletteEntry> entries;
    if (!PaletteFileName.empty() && FileExists(PaletteFileName)) {
        TFileStream file(PaletteFileName, TFileMode::fmOpenRead);
        TStreamBytes bytes(file, kTruncation);
        std::vector<uint8_t> storage;
        const TByteView palette = bytes.ReadView(bytes.Remaining(), storage);
        // Only a Dr. Halo palette ("AH") is read; any other file of that name is not one.
        if (palette.Size() >= kPaletteHeader && palette.U8(0) == 'A' && palette.U8(1) == 'H') {
            const size_t count = std::min<size_t>(size_t(palette.U16LE(12)) + 1, kMaxPaletteEntries);
            const uint16_t maximum[3] = {palette.U16LE(14), palette.U16LE(16), palette.U16LE(18)};
            size_t at = kPaletteHeader;
            for (size_t i = 0; i < count; ++i) {
                if (at % kSector > kSector - kEntry) at += kSector - at % kSector;
                TPaletteEntry entry;
                entry.peRed = ScaleColor(palette.U16LE(at), maximum[0]);
                entry.peGreen = ScaleColor(palette.U16LE(at + 2), maximum[1]);
                entry.peBlue = ScaleColor(palette.U16LE(at + 4), maximum[2]);
                entries.push_back(entry);
                at += kEntry;
            }
        }
    }
    if (entries.empty())
        for (unsigned i = 0; i < kMaxPaletteEntries; ++i) entries.push_back({uint8_t(i), uint8_t(i), uint8_t(i), 0});
    // Indices beyond a short palette show black rather than whatever a lookup would find.
    entries.resize(kMaxPaletteEntries);
    return CreatePalette(entries);
}

void TCUTGraphic::LoadFromStream(TStream& stream) {
    Clear();
    StartPosition = stream.Position();
    if (!ReadImageProperties(stream, 0)) RaiseGraphicErrorFmt(vsInvalidImage, {kLabel});
    const uint32_t width = Header.Width, height = Header.Height;  // the stream is left after the header
    TProgressPhase phase(*this, vsTransfering, width);
    TStreamBytes bytes(stream, kTruncation);
    const std::vector<uint8_t> data = bytes.ReadBlock(bytes.Remaining());
    // Every row record takes at least its byte count and its ending 0, and its packets expand
    // at most as far as run-length packets do: data too short for that many rows is refused
    // before the bitmap is made.
    if (data.size() < 3 * uint64_t(height) - 1) RaiseReadError(messages::kStreamRead);
    PrepareBitmap(TPixelFormat::pf8bit, width, height, TPixelData{data.size(), kMaxRunLengthExpansion, width, kTruncation});
    SetPalette(LoadPalette());
    std::span<const uint8_t> source(data);
    TCUTRLEDecoder decoder;
    for (uint32_t y = 0; y < height; ++y) {
        // Each row begins with its byte count; data that ends before a row's does is cut short.
        if (source.size() < 2) RaiseReadError(messages::kStreamRead);
        std::span<uint8_t> target(ScanLine(int(y)), width);
        decoder.Decode(source, target, 0, width);
        phase.Row(y, height);
    }
}

} // namespace vermaline
