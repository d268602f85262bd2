/*
 * Reads Paint Shop Pro images of major version 3 and later. CanLoad only peeks at the 36-byte
 * header. ReadImageProperties parses that header and the image attributes block into
 * ImageProperties, and its FileVersion then picks the version 3 or later layout in every block
 * reader, so it must run first. LoadFromStream sets up colour conversion and the bitmap, then
 * walks the top-level blocks. ReadLayerBank finds the first raster layer, ReadChannels unpacks its
 * channels into one plane per colour, and TransferPlanes converts the planes row by row into the
 * bitmap.
 */
#include "readers/paint_shop_pro.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

#include "codecs/lz77_decoder.h"
#include "codecs/psp_rle_decoder.h"
#include "base/decoding_limits.h"

namespace vermaline {

namespace {

constexpr const char* kLabel = "PSP";
constexpr const char kSignature[] = "Paint Shop Pro Image File";
// The whole signature text without its terminating zero, compared regardless of case.
constexpr size_t kSignatureCompared = 25;
// The signature, then the major version as a 16-bit value at offset 32.
constexpr int64_t kHeaderSize = 36;

enum TPSPBlock : uint16_t { pbImageAttributes = 0, pbColorPalette = 2, pbLayerBank = 3, pbLayer = 4 };
enum TPSPCompression : uint16_t { pcNone = 0, pcRLE = 1, pcLZ77 = 2, pcJPEG = 3 };
enum TPSPChannel : uint16_t { pchComposite = 0, pchRed = 1, pchGreen = 2, pchBlue = 3 };
constexpr uint16_t kImageBitmap = 0;  // the bitmap type of a layer's image, not of its masks

// Layer types that hold pixels: version 3 knows normal layers (0) and floating selections;
// later versions undefined (0) and raster (1) layers before vector, adjustment and others.
bool IsRasterLayer(uint32_t version, uint8_t type) { return version == 3 ? type == 0 : type < 2; }

bool SignatureMatches(const uint8_t* head) {
    for (size_t i = 0; i < kSignatureCompared; ++i)
        if (std::tolower(head[i]) != std::tolower(static_cast<unsigned char>(kSignature[i]))) return false;
    return true;
}

// Every short read, whatever message is passed in, becomes one stream read error labelled PSP.
[[noreturn]] void RaiseTruncated(const char*) { RaiseGraphicErrorFmt(vsStreamReadError, {kLabel}); }

// The resolution as a single; values a single cannot hold count as none.
float ResolutionOf(double value, uint8_t metric) {
    constexpr double kCentimetresPerInch = 2.54;
    // Any other metric keeps the value as given; 118.11 per centimetre becomes about 300 per inch.
    if (metric == 2) value *= kCentimetresPerInch;  // per centimetre, to per inch
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) return 0;
    return static_cast<float>(value);
}

} // namespace

// Needs more bytes than the header alone and a major version of at least 3; the guard restores the
// stream position.
bool TPSPGraphic::CanLoad(TStream& stream) {
    TStreamPositionGuard guard(stream);
    if (stream.Size() - stream.Position() <= kHeaderSize) return false;
    std::array<uint8_t, kHeaderSize> head{};
    if (stream.Read(head.data(), kHeaderSize) != kHeaderSize) return false;
    return SignatureMatches(head.data()) && TByteView(head, vsStreamReadError, RaiseTruncated).U16LE(32) >= 3;
}

// A version 3 header is 4 identifier bytes, the 16-bit ID, a 32-bit initial length and the 32-bit
// length, 14 bytes; later versions drop the initial length, 10 bytes. Only the first identifier
// byte decides Valid.
TPSPGraphic::TBlockHeader TPSPGraphic::ReadBlockHeader(TStreamBytes& bytes) const {
    // Bytes too few for a block header end the blocks like a header without "~".
    const uint64_t headerSize = ImageProperties.FileVersion == 3 ? 14 : 10;
    if (bytes.Remaining() < headerSize) return {};
    std::array<uint8_t, 4> identifier{};
    bytes.Read(identifier.data(), identifier.size());
    TBlockHeader header;
    header.Valid = identifier[0] == '~';
    header.ID = bytes.ReadU16LE();
    if (ImageProperties.FileVersion == 3) bytes.Skip(4);  // initial data length
    const uint32_t length = bytes.ReadU32LE();
    // End counts from the first byte after the header: a header ending at 50 with length 100 gives
    // End 150.
    header.End = bytes.Position() + length;
    return header;
}

bool TPSPGraphic::ReadImageProperties(TStream& stream, uint32_t imageIndex) {
    TVantorGraphic::ReadImageProperties(stream, imageIndex);
    TStreamBytes bytes(stream, vsStreamReadError, RaiseTruncated);
    std::array<uint8_t, kHeaderSize> head{};
    if (bytes.Remaining() < kHeaderSize) return false;
    bytes.Read(head.data(), kHeaderSize);
    const uint16_t major = TByteView(head, vsStreamReadError, RaiseTruncated).U16LE(32);
    if (!SignatureMatches(head.data()) || major < 3) return false;
    TImageProperties& p = ImageProperties;
    // Set before ReadBlockHeader, which picks the header size from it.
    p.FileVersion = major;

    // The general image attributes are the first block.
    const TBlockHeader block = ReadBlockHeader(bytes);
    if (!block.Valid || block.ID != pbImageAttributes) return false;
    if (major >= 4) bytes.Skip(4);  // chunk length
    const int32_t width = bytes.ReadI32LE();
    const int32_t height = bytes.ReadI32LE();
    // The resolution is a little-endian double in two 32-bit halves, low half first; the memcpy
    // below reinterprets the bits.
    const uint64_t resolutionBits = uint64_t(bytes.ReadU32LE()) | (uint64_t(bytes.ReadU32LE()) << 32);
    const uint8_t metric = bytes.ReadU8();
    const uint16_t compression = bytes.ReadU16LE();
    const uint16_t depth = bytes.ReadU16LE();
    bytes.Skip(2 + 4);  // plane count, colour count
    const bool greyscale = bytes.ReadU8() != 0;
    // Skips whatever the attributes block holds after the greyscale flag, so reading goes on at
    // the next block.
    bytes.Seek(block.End);
    if (width <= 0 || height <= 0) return false;

    p.ImageWidth = static_cast<uint32_t>(width);
    p.ImageHeight = static_cast<uint32_t>(height);
    // Depth 24 gives three 8-bit samples; any other depth is one sample of that many bits,
    // greyscale or indexed by the flag, so depth 8 with the flag set gives csG at 8 bits. Depths
    // other than 1, 4 and 8 are refused in LoadFromStream, not here.
    if (depth == 24) {
        p.SampleBits = 8;
        p.SampleCount = 3;
        p.Scheme = TColorScheme::csRGB;
    } else {
        p.SampleBits = static_cast<uint8_t>(std::min<uint16_t>(depth, 255));
        p.SampleCount = 1;
        p.Scheme = greyscale ? TColorScheme::csG : TColorScheme::csIndexed;
    }
    p.PixelBits = static_cast<uint8_t>(p.SampleBits * p.SampleCount);
    switch (compression) {
    case pcNone: p.CompressionKind = TCompressionType::ctNone; break;
    case pcRLE: p.CompressionKind = TCompressionType::ctRLE; break;
    case pcLZ77: p.CompressionKind = TCompressionType::ctLZ77; break;
    case pcJPEG: p.CompressionKind = TCompressionType::ctJPEG; break;
    // Kept as unknown so that LoadFromStream refuses it.
    default: p.CompressionKind = TCompressionType::ctUnknown; break;
    }
    double resolution;
    std::memcpy(&resolution, &resolutionBits, sizeof resolution);
    p.ResolutionX = ResolutionOf(resolution, metric);
    p.ResolutionY = p.ResolutionX;
    return true;
}

void TPSPGraphic::LoadFromStream(TStream& stream) {
    Clear();
    StartPosition = stream.Position();
    if (!ReadImageProperties(stream, 0)) RaiseGraphicErrorFmt(vsInvalidImage, {kLabel});
    const TImageProperties& p = ImageProperties;
    TStreamBytes bytes(stream, vsStreamReadError, RaiseTruncated);
    {
        // The braces end this progress phase before the blocks are read.
        TProgressPhase preparing(*this, vsPreparing, p.ImageWidth);
        // JPEG channels are not decoded, and no other compression exists.
        if (p.CompressionKind == TCompressionType::ctJPEG || p.CompressionKind == TCompressionType::ctUnknown)
            RaiseGraphicErrorFmt(vsUnsupportedFeature, {vsCompressionScheme, kLabel});
        if (p.SampleBits != 1 && p.SampleBits != 4 && p.SampleBits != 8) RaiseGraphicErrorFmt(vsInvalidColorFormat, {kLabel});
        ColorManager.SourceFlags = {};
        // RGB samples land in BGR order; greyscale and indexed keep their scheme and bit depth.
        const TColorScheme target = p.Scheme == TColorScheme::csRGB ? TColorScheme::csBGR : p.Scheme;
        SetupColorManager(p.Scheme, p.SampleBits, p.SampleCount, target, p.SampleBits, p.SampleCount, kLabel);
        PrepareBitmap(ColorManager.GetPixelFormat(1), p.ImageWidth, p.ImageHeight);
        // Grey images show grey whether or not a palette block follows.
        if (p.Scheme == TColorScheme::csG) SetPalette(ColorManager.CreateGrayscalePalette(false));
    }

    bool layerFound = false;
    // Blocks are walked until the stream ends or a header is invalid. Every palette block is read
    // and passed to SetPalette in turn. Layer banks are tried until one yields a raster layer. The
    // seek to block.End skips whatever a reader left unread.
    while (bytes.Position() < bytes.Size()) {
        const TBlockHeader block = ReadBlockHeader(bytes);
        if (!block.Valid) break;
        if (block.ID == pbColorPalette)
            ReadPalette(bytes);
        else if (block.ID == pbLayerBank && !layerFound)
            layerFound = ReadLayerBank(bytes, block.End);
        bytes.Seek(block.End);
    }
}

void TPSPGraphic::ReadPalette(TStreamBytes& bytes) {
    if (ImageProperties.FileVersion >= 4) bytes.Skip(4);  // chunk length
    // Entries of blue, green, red and a reserved byte; an index reaches the first 256 only.
    const uint32_t count = std::min<uint32_t>(bytes.ReadU32LE(), kMaxPaletteEntries);
    const std::vector<uint8_t> entries = bytes.ReadBlock(uint64_t(count) * 4);
    if (count > 0)
        SetPalette(ColorManager.CreateColorPalette({entries.data()}, TRawPaletteFormat::pfInterlaced8Quad, count, true));
}

bool TPSPGraphic::ReadLayerBank(TStreamBytes& bytes, int64_t bankEnd) {
    const TImageProperties& p = ImageProperties;
    const uint64_t rowStride = PackedRowBytes(p.ImageWidth, p.SampleBits);
    TPlanes planes;
    // planes is filled only for the first raster layer; skipped layers leave it empty.
    while (bytes.Position() < bankEnd && bytes.Position() < bytes.Size()) {
        const TBlockHeader layer = ReadBlockHeader(bytes);
        if (!layer.Valid || layer.ID != pbLayer) return false;
        {
            TProgressPhase loading(*this, vsLoadingData, p.ImageWidth);
            uint8_t type = 0;
            uint16_t channelCount = 0;
            if (p.FileVersion == 3) {
                // A version 3 layer has a 256-byte name and a 115-byte information block whose
                // first byte is the type; raster layers go on with the bitmap count and the
                // channel count.
                bytes.Skip(256);  // layer name
                const std::vector<uint8_t> information = bytes.ReadBlock(115);
                type = information[0];
                if (IsRasterLayer(p.FileVersion, type)) {
                    bytes.Skip(2);  // bitmap count
                    channelCount = bytes.ReadU16LE();
                }
            } else {
                // Layer information chunk: its length, the name, the layer type first of the rest.
                int64_t chunkStart = bytes.Position();
                uint32_t chunkLength = bytes.ReadU32LE();
                bytes.Skip(bytes.ReadU16LE());
                type = bytes.ReadU8();
                // Seeks to the larger of the declared chunk end and the current position, so a
                // short chunk length never moves back. With start 200, length 10 and a 20-byte
                // name, the position stays at 227.
                bytes.Seek(std::max(chunkStart + int64_t(chunkLength), bytes.Position()));
                if (IsRasterLayer(p.FileVersion, type)) {
                    // Layer bitmap chunk: its length, the bitmap count, the channel count.
                    chunkStart = bytes.Position();
                    chunkLength = bytes.ReadU32LE();
                    bytes.Skip(2);
                    channelCount = bytes.ReadU16LE();
                    bytes.Seek(std::max(chunkStart + int64_t(chunkLength), bytes.Position()));
                }
            }
            if (!IsRasterLayer(p.FileVersion, type)) {
                bytes.Seek(layer.End);
                continue;
            }
            ReadChannels(bytes, channelCount, rowStride, planes);
            // Every plane the scheme converts must have come with the layer.
            for (uint32_t k = 0; k < p.SampleCount; ++k)
                if (planes[k].empty()) RaiseGraphicErrorFmt(vsInvalidImage, {kLabel});
        }
        TransferPlanes(planes, rowStride);
        // Only the first raster layer is decoded; later layers in the bank are not read.
        return true;
    }
    return false;
}

void TPSPGraphic::ReadChannels(TStreamBytes& bytes, uint16_t channelCount, uint64_t rowStride, TPlanes& planes) {
    const TImageProperties& p = ImageProperties;
    const uint64_t planeBytes = rowStride * p.ImageHeight;
    for (uint16_t i = 0; i < channelCount; ++i) {
        const TBlockHeader channel = ReadBlockHeader(bytes);
        if (!channel.Valid) RaiseGraphicErrorFmt(vsInvalidImage, {kLabel});
        const int64_t chunkStart = bytes.Position();
        // Only versions 4 and later start the chunk with its length; for version 3 the 0 makes the
        // seek below stay where reading ended.
        const uint32_t chunkLength = p.FileVersion >= 4 ? bytes.ReadU32LE() : 0;
        const uint32_t compressedSize = bytes.ReadU32LE();
        const uint32_t uncompressedSize = bytes.ReadU32LE();
        const uint16_t bitmapType = bytes.ReadU16LE();
        const uint16_t channelType = bytes.ReadU16LE();
        bytes.Seek(std::max(chunkStart + int64_t(chunkLength), bytes.Position()));

        // Which plane the channel fills; masks, channels of other types and repeats of a plane
        // already read are skipped whole, so the next channel header is found after them.
        int plane = -1;
        if (bitmapType == kImageBitmap) {
            // Composite and red go to plane 0, green (2) to plane 1 and blue (3) to plane 2. For a
            // one-sample image only plane 0 is below SampleCount, so green and blue are skipped.
            if (channelType == pchComposite || channelType == pchRed) plane = 0;
            else if (channelType == pchGreen || channelType == pchBlue) plane = channelType - 1;
        }
        if (plane < 0 || plane >= p.SampleCount || !planes[plane].empty()) {
            bytes.Seek(channel.End);
            continue;
        }
        const std::vector<uint8_t> packed = bytes.ReadBlock(compressedSize);
        std::vector<uint8_t>& target = planes[plane];
        // The plane holds exactly the rows of the image; what the data does not fill stays 0.
        target.assign(planeBytes, 0);
        std::span<const uint8_t> source(packed);
        std::span<uint8_t> destination(target);
        // Asks the decoder for no more than one plane: a declared 5000 bytes into a 4800-byte
        // plane decodes 4800.
        const int64_t unpacked = std::min<int64_t>(uncompressedSize, static_cast<int64_t>(planeBytes));
        switch (p.CompressionKind) {
        case TCompressionType::ctRLE: {
            TPSPRLEDecoder decoder;
            decoder.Decode(source, destination, compressedSize, unpacked);
            break;
        }
        case TCompressionType::ctLZ77: {
            // Each channel is a zlib stream of its own.
            TLZ77Decoder decoder(Z_FINISH, false);
            decoder.DecodeInit();
            decoder.Decode(source, destination, compressedSize, unpacked);
            // A negative inflate result raises a compression error.
            if (decoder.InflateResult() < 0) RaiseGraphicErrorFmt(vsCompression, {kLabel});
            decoder.DecodeEnd();
            break;
        }
        default:
            // Uncompressed data is copied up to one plane; a shorter channel leaves the rest at 0.
            std::copy_n(packed.begin(), std::min<uint64_t>(packed.size(), planeBytes), target.begin());
            break;
        }
        bytes.Seek(channel.End);
    }
}

// For each row, one pointer per sample points into its plane at y times the row stride, and the
// colour manager merges them into the scan line.
void TPSPGraphic::TransferPlanes(const TPlanes& planes, uint64_t rowStride) {
    const TImageProperties& p = ImageProperties;
    TProgressPhase transferring(*this, vsTransfering, p.ImageWidth);
    std::array<const void*, 3> sources{};
    for (uint32_t y = 0; y < p.ImageHeight; ++y) {
        for (uint32_t k = 0; k < p.SampleCount; ++k) sources[k] = planes[k].data() + y * rowStride;
        ColorManager.ConvertRow(TSourceRow(sources.data(), p.SampleCount), ScanLine(static_cast<int>(y)), p.ImageWidth, 255);
        transferring.Row(y, p.ImageHeight);
    }
}

} // namespace vermaline
