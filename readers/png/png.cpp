#include "readers/png/png.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/system/stream_bytes.h"
#include "base/decoding_limits.h"
#include "readers/png/png_filters.h"

namespace vermaline {

namespace {

constexpr const char* kLabel = "PNG";
constexpr std::array<uint8_t, 8> kSignature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// Adam7: start row, row step, start column, column step and the mask selecting the pass's pixels
// in each group of eight positions.
struct TPass {
    uint32_t StartRow, RowStep, StartColumn, ColumnStep;
    uint8_t Mask;
};
constexpr std::array<TPass, 7> kPasses{{
    {0, 8, 0, 8, 0x80},
    {0, 8, 4, 8, 0x08},
    {4, 8, 0, 4, 0x88},
    {0, 4, 2, 4, 0x22},
    {2, 4, 0, 2, 0xAA},
    {0, 2, 1, 2, 0x55},
    {1, 2, 0, 1, 0xFF},
}};

[[noreturn]] void Fail(const char* message) { RaiseGraphicErrorFmt(message, {kLabel}); }

// A chunk cut off by the end of the stream.
[[noreturn]] void Truncated(const char*) { Fail(vsStreamReadError); }

// PNG's values are big-endian.
TByteView PNGBytes(std::span<const uint8_t> bytes) { return TByteView(bytes, {nullptr, Truncated}, TByteOrder::boBigEndian); }

// The gamma of a gAMA chunk (its value is 100000 times the gamma); none for a value of 0 or a
// chunk of another length, which say nothing usable.
std::optional<float> ChunkGamma(std::span<const uint8_t> data) {
    if (data.size() != 4) return std::nullopt;
    const uint32_t value = PNGBytes(data).U32(0);
    if (value == 0) return std::nullopt;
    return float(value) / 100000.0f;
}

uint32_t Crc(uint32_t crc, const uint8_t* data, size_t n) {
    // zlib counts in unsigned int; chunks are at most 2^31 - 1 bytes.
    return static_cast<uint32_t>(crc32(crc, data, static_cast<uInt>(n)));
}

// A stored sample of the given depth scaled to 0..255; nullopt when it lies outside the depth's
// range, so it matches no pixel, or when the depth is none PNG has.
std::optional<uint8_t> ScaledSample(uint32_t value, uint8_t depth) {
    if (depth == 16) return static_cast<uint8_t>(value * 255 / 65535);
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return std::nullopt;
    const uint32_t max = (1u << depth) - 1;
    if (value > max) return std::nullopt;
    return static_cast<uint8_t>(value * 255 / max);
}

} // namespace

void LoadPngImage(TStream& stream, TBitmap& bitmap) {
    TPNGGraphic png;
    png.LoadFromStream(stream);
    bitmap.Assign(png);
}

// ---- Chunks -----------------------------------------------------------------------------------

bool TPNGGraphic::CanLoad(TStream& stream) {
    TStreamPositionGuard guard(stream);
    if (stream.Size() - stream.Position() <= 8) return false;
    std::array<uint8_t, 8> bytes{};
    return stream.Read(bytes.data(), 8) == 8 && bytes == kSignature;
}

bool TPNGGraphic::LoadColorProfile() {
    // A name of 1 to 79 bytes and its zero, the compression method (0: zlib), the zlib stream.
    const auto zero = std::find(ChunkData.begin(), ChunkData.end(), uint8_t{0});
    if (zero == ChunkData.end() || zero == ChunkData.begin() || zero - ChunkData.begin() > 79 ||
        ChunkData.end() - zero < 2 || zero[1] != 0)
        return false;
    const uint8_t* stream = &*zero + 2;
    const size_t streamSize = static_cast<size_t>(ChunkData.end() - zero) - 2;
    // Profiles are a few kilobytes, rarely a megabyte; a larger one is not taken.
    constexpr size_t kMaxProfile = 4u << 20;
    std::vector<uint8_t> profile(std::min<size_t>(std::max<size_t>(streamSize * 4, 4096), kMaxProfile));
    for (;;) {
        uLongf length = static_cast<uLongf>(profile.size());
        uLong consumed = static_cast<uLong>(streamSize);
        const int result = uncompress2(profile.data(), &length, stream, &consumed);
        if (result == Z_OK) {
            profile.resize(length);
            profile_ = std::move(profile);
            return true;
        }
        if (result != Z_BUF_ERROR || profile.size() >= kMaxProfile) return false;
        profile.resize(std::min(profile.size() * 2, kMaxProfile));
    }
}

bool TPNGGraphic::IsChunk(const char* type) const {
    // Letter case carries the chunk's properties, not its identity.
    for (int i = 0; i < 4; ++i)
        if ((ChunkHeader.TypeCode[i] & 0xDF) != (uint8_t(type[i]) & 0xDF)) return false;
    return true;
}

bool TPNGGraphic::LoadAndSwapHeader() {
    TStream& stream = *SourceStream;
    std::array<uint8_t, 8> bytes{};
    const int64_t left = stream.Size() - stream.Position();
    if (left < 8 || stream.Read(bytes.data(), 8) != 8) {
        ChunkHeader = TPNGChunkHeader{};
        ChunkLoaded = false;
        return false;
    }
    ChunkLoaded = true;
    ChunkHeader.DataLength = PNGBytes(bytes).U32(0);
    std::copy(bytes.begin() + 4, bytes.end(), ChunkHeader.TypeCode.begin());
    ChunkCRC = Crc(0, ChunkHeader.TypeCode.data(), 4);
    return true;
}

template <class Bytes>
void TPNGGraphic::AppendDataAndCheckCRC(Bytes& data) {
    TStreamBytes bytes(*SourceStream, nullptr, Truncated);
    const uint64_t length = ChunkHeader.DataLength;
    if (length > bytes.Remaining()) bytes.Fail();
    const size_t start = data.size();
    data.resize(start + static_cast<size_t>(length));
    bytes.Read(data.data() + start, length);
    const uint32_t stored = bytes.ReadU32BE();
    ChunkCRC = Crc(ChunkCRC, data.data() + start, static_cast<size_t>(length));
    if (ChunkCRC != stored) Fail(vsInvalidCRC);
}

void TPNGGraphic::ReadDataAndCheckCRC() {
    ChunkData.clear();
    AppendDataAndCheckCRC(ChunkData);
}

void TPNGGraphic::SkipChunk() {
    // Chunks we do not read are not checked; a cut-off one simply ends the file.
    const int64_t end = std::min(SourceStream->Position() + int64_t(ChunkHeader.DataLength) + 4, SourceStream->Size());
    SourceStream->SetPosition(end);
}

TPNGGraphic::TChunkMark TPNGGraphic::Mark() const {
    return {SourceStream->Position(), ChunkHeader, ChunkLoaded, ChunkCRC};
}

void TPNGGraphic::ReturnTo(const TChunkMark& mark) {
    SourceStream->SetPosition(mark.Position);
    ChunkHeader = mark.Header;
    ChunkLoaded = mark.Loaded;
    ChunkCRC = mark.CRC;
}

uint64_t TPNGGraphic::IdatRunBytes() {
    const TChunkMark mark = Mark();
    uint64_t total = 0;
    while (ChunkLoaded && IsChunk("IDAT")) {
        total += ChunkHeader.DataLength;
        SkipChunk();
        LoadAndSwapHeader();
    }
    ReturnTo(mark);
    return total;
}

bool TPNGGraphic::ReadImageProperties(TStream& stream, uint32_t imageIndex) {
    TVantorGraphic::ReadImageProperties(stream, imageIndex);
    SourceStream = &stream;
    std::array<uint8_t, 8> signature{};
    if (stream.Read(signature.data(), 8) != 8 || signature != kSignature) return false;
    if (!LoadAndSwapHeader() || !IsChunk("IHDR") || ChunkHeader.DataLength != 13) return false;
    ImageProperties.Flags.Include(TImageOption::ioBigEndian);
    ReadDataAndCheckCRC();

    const TByteView ihdr(ChunkData, nullptr, Truncated);
    ImageProperties.ImageWidth = ihdr.U32BE(0);
    ImageProperties.ImageHeight = ihdr.U32BE(4);
    if (ImageProperties.ImageWidth == 0 || ImageProperties.ImageHeight == 0) return false;
    const uint8_t depth = ihdr.U8(8), colorType = ihdr.U8(9);
    ImageProperties.CompressionKind = ihdr.U8(10) == 0 ? TCompressionType::ctLZ77 : TCompressionType::ctUnknown;
    ImageProperties.SampleBits = depth;
    switch (colorType) {
    case 0: ImageProperties.Scheme = TColorScheme::csG; ImageProperties.SampleCount = 1; break;
    case 2: ImageProperties.Scheme = TColorScheme::csRGB; ImageProperties.SampleCount = 3; break;
    case 3: ImageProperties.Scheme = TColorScheme::csIndexed; ImageProperties.SampleCount = 1; break;
    case 4: ImageProperties.Scheme = TColorScheme::csGA; ImageProperties.SampleCount = 1; break;
    case 6: ImageProperties.Scheme = TColorScheme::csRGBA; ImageProperties.SampleCount = 4; break;
    default: ImageProperties.Scheme = TColorScheme::csUnknown; ImageProperties.SampleCount = 1; break;
    }
    ImageProperties.PixelBits = static_cast<uint8_t>(ImageProperties.SampleCount * depth);
    ImageProperties.PNGFilterMethod = ihdr.U8(11);
    ImageProperties.IsInterlaced = ihdr.U8(12) != 0;

    while (LoadAndSwapHeader()) {
        if (IsChunk("gAMA")) {
            ReadDataAndCheckCRC();
            if (const std::optional<float> gamma = ChunkGamma(ChunkData)) ImageProperties.Gamma = *gamma;
            break;
        }
        SkipChunk();
        if (IsChunk("IEND")) break;
    }
    return true;
}

// ---- Loading ----------------------------------------------------------------------------------

void TPNGGraphic::LoadFromStream(TStream& stream) {
    Clear();  // nothing of an earlier image (its palette above all) survives
    profile_.clear();
    StartPosition = stream.Position();
    SourceStream = &stream;
    InflateDecoder.reset();
    if (!ReadImageProperties(stream, 0)) Fail(vsInvalidImage);
    stream.SetPosition(StartPosition + 8);

    std::optional<TProgressPhase> preparing(std::in_place, *this, vsPreparing, ImageProperties.ImageWidth);
    PaletteHandle.reset();
    FillColor = clWhite;
    ColorDepthSet = false;
    ImageDecoded = false;
    // Nothing of an earlier image carries over: gamma only when this file has a gAMA chunk.
    ColorManager.TargetFlags.Exclude(TConvertOption::coApplyGamma);

    LoadAndSwapHeader();
    ColorManager.SourceFlags = TConvertOptions{TConvertOption::coNeedByteSwap};
    ReadDataAndCheckCRC();
    std::copy_n(ChunkData.begin(), Header.size(), Header.begin());
    Transparency.Reset(Header[9], Header[8]);
    if (ImageProperties.CompressionKind != TCompressionType::ctLZ77)
        RaiseGraphicErrorFmt(vsUnsupportedFeature, {vsCompressionScheme, kLabel});

    struct TDecoderScope {
        TPNGGraphic& graphic;
        ~TDecoderScope() {
            if (graphic.InflateDecoder) {
                try {
                    graphic.InflateDecoder->DecodeEnd();
                } catch (...) {
                }
                graphic.InflateDecoder.reset();
            }
            graphic.ChunkData = {};
            graphic.ChunkDataLeft = {};
        }
    } scope{*this};

    const uint8_t colorType = Header[9], depth = Header[8];
    bool more = LoadAndSwapHeader();
    while (more) {
        if (IsChunk("IDAT")) {
            preparing.reset();
            LoadIDAT();
            ImageDecoded = true;
            // The chunk after the IDAT run is loaded; it is handled as any other chunk.
            if (!ChunkLoaded) break;
        } else if (IsChunk("PLTE")) {
            if (ChunkHeader.DataLength % 3 != 0) Fail(vsInvalidPalette);
            ReadDataAndCheckCRC();
            if (colorType == 3) {
                PixelBytes = SetupColorDepth(3, depth);
                PaletteHandle = ColorManager.CreateColorPalette({ChunkData.data()}, TRawPaletteFormat::pfInterlaced8Triple,
                                                                static_cast<uint32_t>(ChunkData.size() / 3), false);
            }
            more = LoadAndSwapHeader();
            continue;
        } else if (IsChunk("iCCP")) {
            ReadDataAndCheckCRC();
            // An embedded profile describes the colours fully: it takes the place of gAMA.
            if (LoadColorProfile()) {
                ColorManager.TargetFlags.Exclude(TConvertOption::coApplyGamma);
                ImageProperties.Flags.Exclude(TImageOption::ioUseGamma);
            }
            more = LoadAndSwapHeader();
            continue;
        } else if (IsChunk("gAMA")) {
            ReadDataAndCheckCRC();
            // A profile read before it says more.
            const std::optional<float> gamma = ChunkGamma(ChunkData);
            if (gamma && profile_.empty()) {
                ColorManager.SetGamma(*gamma, 2.2f);
                ColorManager.TargetFlags.Include(TConvertOption::coApplyGamma);
                ImageProperties.Flags.Include(TImageOption::ioUseGamma);
            }
            more = LoadAndSwapHeader();
            continue;
        } else if (IsChunk("bKGD")) {
            LoadBackgroundColor();
            more = LoadAndSwapHeader();
            continue;
        } else if (IsChunk("tRNS")) {
            LoadTransparency();
            more = LoadAndSwapHeader();
            continue;
        }
        // Any other chunk, and the one after the IDAT run.
        SkipChunk();
        if (IsChunk("IEND")) break;
        if ((ChunkHeader.TypeCode[0] & 0x20) == 0) RaiseGraphicError(vsUnknownCriticalChunk);
        more = LoadAndSwapHeader();
    }
    // A file without image data has no image to show.
    if (!ImageDecoded) Fail(vsInvalidImage);
    InflateDecoder->DecodeEnd();
    InflateDecoder.reset();
}

uint32_t TPNGGraphic::SetupColorDepth(uint8_t colorType, uint8_t bitDepth) {
    const auto depthIn = [bitDepth](std::initializer_list<uint8_t> allowed) {
        return std::find(allowed.begin(), allowed.end(), bitDepth) != allowed.end();
    };
    uint32_t pixelBytes = 1;
    switch (colorType) {
    case 0:
        if (!depthIn({1, 2, 4, 8, 16})) Fail(vsInvalidColorFormat);
        SetupColorManager(TColorScheme::csG, bitDepth, 1, TColorScheme::csG,
                          bitDepth == 2 ? 4 : bitDepth == 16 ? 8 : bitDepth, 1, kLabel);
        Format = ColorManager.GetPixelFormat(1);
        PaletteHandle = ColorManager.CreateGrayscalePalette(false);
        pixelBytes = (bitDepth + 7) / 8;
        break;
    case 2:
        if (!depthIn({8, 16})) Fail(vsInvalidColorFormat);
        SetupColorManager(TColorScheme::csRGB, bitDepth, 3, TColorScheme::csBGR, 8, 3, kLabel);
        Format = TPixelFormat::pf24bit;
        pixelBytes = bitDepth * 3 / 8;
        break;
    case 3:
        if (!depthIn({1, 2, 4, 8})) Fail(vsInvalidColorFormat);
        SetupColorManager(TColorScheme::csIndexed, bitDepth, 1, TColorScheme::csIndexed, bitDepth == 2 ? 4 : bitDepth, 1,
                          kLabel);
        Format = ColorManager.GetPixelFormat(1);
        break;
    case 4:
        if (!depthIn({8, 16})) Fail(vsInvalidColorFormat);
        SetupColorManager(TColorScheme::csGA, bitDepth, 1, TColorScheme::csIndexed, 8, 1, kLabel);
        Format = TPixelFormat::pf8bit;
        PaletteHandle = ColorManager.CreateGrayscalePalette(false);
        pixelBytes = bitDepth * 2 / 8;
        break;
    case 6:
        if (!depthIn({8, 16})) Fail(vsInvalidColorFormat);
        SetupColorManager(TColorScheme::csRGBA, bitDepth, 4, TColorScheme::csBGRA, 8, 4, kLabel);
        Format = TPixelFormat::pf32bit;
        pixelBytes = bitDepth * 4 / 8;
        break;
    default:
        Fail(vsInvalidColorFormat);
    }
    ColorDepthSet = true;
    return std::max<uint32_t>(pixelBytes, 1);
}

namespace {

// Bytes of a row of the given pixels, without its filter byte.
uint64_t RowBytes(uint64_t columns, uint8_t depth, uint32_t samples) {
    return PackedRowBytes(static_cast<int64_t>(columns), depth) * samples;
}

// Pixels of an Adam7 pass in a row of the given width (0 when the pass has none).
uint64_t PassColumns(const TPass& pass, uint32_t width) {
    if (pass.StartColumn >= width) return 0;
    return (uint64_t(width) + pass.ColumnStep - pass.StartColumn - 1) / pass.ColumnStep;
}

// Bytes of the whole inflated image data: every row of every pass with its filter byte.
uint64_t InflatedBytes(uint32_t width, uint32_t height, uint8_t depth, uint32_t samples, bool interlaced) {
    if (!interlaced) return (RowBytes(width, depth, samples) + 1) * height;
    uint64_t total = 0;
    for (const TPass& pass : kPasses) {
        const uint64_t columns = PassColumns(pass, width);
        if (columns == 0 || pass.StartRow >= height) continue;
        const uint64_t rows = (height - pass.StartRow + pass.RowStep - 1) / pass.RowStep;
        total += (RowBytes(columns, depth, samples) + 1) * rows;
    }
    return total;
}

} // namespace

void TPNGGraphic::CheckStreamFillsImage(uint64_t inflatedBytes) {
    const TChunkMark mark = Mark();
    std::vector<uint8_t> packed;
    while (ChunkLoaded && IsChunk("IDAT")) {
        AppendDataAndCheckCRC(packed);
        LoadAndSwapHeader();
    }
    // Inflated into a small window, only counted.
    TLZ77Decoder probe(Z_PARTIAL_FLUSH, false);
    probe.DecodeInit();
    std::vector<uint8_t> window(64 << 10);
    std::span<const uint8_t> input = packed;
    uint64_t produced = 0;
    for (;;) {
        std::span<uint8_t> output = window;
        probe.Decode(input, output, static_cast<int64_t>(input.size()), static_cast<int64_t>(output.size()));
        produced += window.size() - output.size();
        if (probe.InflateResult() == Z_STREAM_END) {
            if (produced < inflatedBytes) Fail(vsCompression);
            break;
        }
        // Damaged data is reported where the rows reach it; data cut short leaves zeros.
        if (probe.InflateResult() != Z_OK || output.size() == window.size()) break;
    }
    ReturnTo(mark);
}

std::unique_ptr<TLargeBuffer> TPNGGraphic::InflateIdatRun(uint64_t packedBytes, uint64_t inflatedBytes) {
    std::vector<uint8_t, TLargeBufferAllocator<uint8_t>> packed;
    packed.reserve(static_cast<size_t>(
        std::min<uint64_t>(packedBytes, static_cast<uint64_t>(SourceStream->Size() - SourceStream->Position()))));
    while (ChunkLoaded && IsChunk("IDAT")) {
        AppendDataAndCheckCRC(packed);
        LoadAndSwapHeader();
    }
    auto inflated = std::make_unique<TLargeBuffer>(static_cast<size_t>(inflatedBytes));
    std::span<const uint8_t> input = packed;
    std::span<uint8_t> output(inflated->data(), inflated->size());
    InflateDecoder->Decode(input, output, static_cast<int64_t>(input.size()), static_cast<int64_t>(output.size()));
    const int result = InflateDecoder->InflateResult();
    // A stream that ends before the image does is a fault; bytes after its end are ignored, as
    // libpng ignores them.
    if (result == Z_STREAM_END && !output.empty()) Fail(vsCompression);
    if (result != Z_STREAM_END && result != Z_OK) Fail(vsCompression);
    // Cut short: what was not decoded is zero.
    std::fill(output.begin(), output.end(), uint8_t(0));
    return inflated;
}

void TPNGGraphic::LoadIDAT() {
    TProgressPhase transfering(*this, vsTransfering, ImageProperties.ImageWidth);
    const uint8_t colorType = Header[9], depth = Header[8];
    if (!ColorDepthSet) PixelBytes = SetupColorDepth(colorType, depth);
    const uint32_t samples = depth == 16 ? PixelBytes / 2 : PixelBytes;
    const uint32_t width = ImageProperties.ImageWidth, height = ImageProperties.ImageHeight;
    const bool interlaced = ImageProperties.IsInterlaced;

    // Checked before anything the size of the image is allocated.
    CheckImageSize(width, height, vermaline::BitsPerPixel(Transparency.Active() ? TPixelFormat::pf32bit : Format));
    const uint64_t inflatedBytes = InflatedBytes(width, height, depth, samples, interlaced);
    const uint64_t packedBytes = IdatRunBytes();
    // zlib expands its data at most 1032 times: a run too short to fill the image is either cut
    // short (the rows it does not reach are zeros) or a stream that ends early, refused here.
    if (!WithinExpansion(packedBytes, inflatedBytes, kMaxDeflateExpansion)) CheckStreamFillsImage(inflatedBytes);
    // Inflating the whole run at once is about twice as fast as row by row, but holds all of the
    // image data beside the bitmap: larger images go row by row.
    const bool whole = inflatedBytes <= WholeInflateLimit;
    InflateDecoder = std::make_unique<TLZ77Decoder>(Z_PARTIAL_FLUSH, whole);
    InflateDecoder->DecodeInit();
    const std::unique_ptr<TLargeBuffer> inflated = whole ? InflateIdatRun(packedBytes, inflatedBytes) : nullptr;

    // Transparency the samples' layout does not carry as the bitmap holds it goes through an
    // intermediate row in the colour manager's target layout, then into blue, green, red, alpha.
    const bool composed = Transparency.Active();
    PrepareBitmap(composed ? TPixelFormat::pf32bit : Format, width, height);
    if (PaletteHandle && !composed) SetPalette(PaletteHandle);
    SetAlphaChannel(colorType == 6 || composed);
    // The fill colour everywhere: the first row pixel by pixel (nearest palette entry for
    // indexed bitmaps), then copied to the others. Data inflated whole covers every pixel before
    // anything can fail; only row by row may a fault stop the image part way.
    if (!whole) {
        for (uint32_t x = 0; x < width; ++x) SetPixel(static_cast<int>(x), 0, FillColor);
        for (uint32_t y = 1; y < height; ++y) std::memcpy(ScanLine(static_cast<int>(y)), ScanLine(0), RowStride());
    }

    const uint8_t intermediateBits = ColorManager.TargetBitsPerSample();
    std::vector<uint8_t> intermediate(composed ? Transparency.IntermediateRowBytes(width, intermediateBits) : 0);
    const std::span<const TPaletteEntry> intermediatePalette =
        PaletteHandle ? std::span<const TPaletteEntry>(PaletteHandle->palPalEntry) : std::span<const TPaletteEntry>();
    const auto convert = [&](std::span<const uint8_t> unfiltered, uint32_t y, uint8_t mask) {
        uint8_t* line = ScanLine(static_cast<int>(y));
        if (!composed) {
            ColorManager.ConvertRow({unfiltered.data()}, line, width, mask);
            return;
        }
        ColorManager.ConvertRow({unfiltered.data()}, intermediate.data(), width, mask);
        Transparency.Compose(unfiltered, intermediate.data(), intermediatePalette, intermediateBits, line, width, mask);
    };

    // Each filtered row (filter byte first) is unfiltered in place against the row above it:
    // inside the whole inflated data, or in two row buffers that swap roles.
    const size_t rowBytes = RowBytes(width, depth, samples);
    const std::vector<uint8_t> zeros(rowBytes + 1, 0);   // above the first row of the image and of each pass
    std::vector<uint8_t> current(whole ? 0 : rowBytes + 1), previous(whole ? 0 : rowBytes + 1);
    size_t offset = 0;
    const uint8_t* above = zeros.data();
    const auto nextRow = [&](size_t bytes) -> std::span<const uint8_t> {
        uint8_t* line = whole ? inflated->data() + offset : current.data();
        if (whole)
            offset += bytes + 1;
        else
            ReadRow({line, bytes + 1});
        ApplyFilter(line[0], line + 1, above + 1, PixelBytes, bytes);
        if (!whole) std::swap(current, previous);   // the buffers, not the row: line stays valid
        above = line;
        return {line + 1, bytes};
    };
    if (!interlaced) {
        for (uint32_t y = 0; y < height; ++y) {
            convert(nextRow(rowBytes), y, 0xFF);
            transfering.Row(y, height);
        }
    } else {
        for (size_t p = 0; p < kPasses.size(); ++p) {
            const TPass& pass = kPasses[p];
            const uint64_t columns = PassColumns(pass, width);
            if (columns == 0) continue;
            const size_t passBytes = RowBytes(columns, depth, samples);
            above = zeros.data();
            for (uint32_t row = pass.StartRow; row < height; row += pass.RowStep) {
                convert(nextRow(passBytes), row, pass.Mask);
                if (p + 1 == kPasses.size()) transfering.Row(std::min(row + pass.RowStep, height), height);
            }
        }
    }
    // Data after the end of the image is read (and checked) and discarded.
    while (ChunkLoaded && IsChunk("IDAT")) {
        ReadDataAndCheckCRC();
        LoadAndSwapHeader();
    }
}

void TPNGGraphic::ReadRow(std::span<uint8_t> row) {
    std::span<uint8_t> missing = row;
    while (!missing.empty()) {
        if (ChunkDataLeft.empty()) {
            do {
                if (!ChunkLoaded || !IsChunk("IDAT")) {
                    // The image data ended early: what was not decoded is zero.
                    std::fill(missing.begin(), missing.end(), uint8_t(0));
                    return;
                }
                ReadDataAndCheckCRC();
                ChunkDataLeft = ChunkData;
                LoadAndSwapHeader();
            } while (ChunkDataLeft.empty());
        }
        InflateDecoder->Decode(ChunkDataLeft, missing, static_cast<int64_t>(ChunkDataLeft.size()),
                               static_cast<int64_t>(missing.size()));
        const int result = InflateDecoder->InflateResult();
        if (result == Z_STREAM_END) {
            // Bytes after the end of the stream are ignored, as libpng ignores them; a stream
            // that ends before the image is complete is a fault.
            if (InflateDecoder->GetAvailableOutput() > 0) Fail(vsCompression);
            return;
        }
        if (result != Z_OK) Fail(vsCompression);
    }
}

void TPNGGraphic::LoadBackgroundColor() {
    ReadDataAndCheckCRC();
    const uint8_t colorType = Header[9], depth = Header[8];
    const TByteView data = PNGBytes(ChunkData);
    const auto sample = [&](size_t i) { return ScaledSample(data.U16(2 * i), depth); };
    switch (colorType) {
    case 0:
    case 4:
        if (ChunkData.size() == 2)
            if (const auto grey = sample(0)) FillColor = RGB(*grey, *grey, *grey);
        break;
    case 2:
    case 6:
        if (ChunkData.size() == 6) {
            const auto r = sample(0), g = sample(1), b = sample(2);
            if (r && g && b) FillColor = RGB(*r, *g, *b);
        }
        break;
    default:
        // An index into the palette: the fill takes that entry's colour. Palettes of 2-bit
        // images are spread over 16 entries, like their pixels.
        if (ChunkData.size() == 1 && PaletteHandle && depth <= 8 && ChunkData[0] < (1u << depth)) {
            const unsigned index = ChunkData[0] * ((1u << ColorManager.TargetBitsPerSample()) - 1) / ((1u << depth) - 1);
            if (index >= PaletteHandle->palPalEntry.size()) break;
            const TPaletteEntry& entry = PaletteHandle->palPalEntry[index];
            FillColor = RGB(entry.peRed, entry.peGreen, entry.peBlue);
        }
        break;
    }
}

void TPNGGraphic::LoadTransparency() {
    ReadDataAndCheckCRC();
    Transparency.SetChunk(ChunkData);
}

} // namespace vermaline
