// The TIFF file header and image file directories: the content test, the walk along the IFD
// chain, the sorted entry table and the tag queries, and the image properties read from them.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <set>

#include "platform/system/stream_bytes.h"
#include "readers/tiff/tiff.h"
#include "readers/tiff/tiff_tags.h"

namespace vermaline {
namespace {

// The file header: byte order, version (42, or 43 for BigTIFF with 8-byte offsets) and the
// offset of the first IFD; none when it is not a TIFF header.
struct TFileHeader {
    TByteOrder Order = TByteOrder::boLittleEndian;
    uint16_t Version = 0;
    uint64_t FirstIFD = 0;
};

// The header from the first bytes of the file (the first 16 hold BigTIFF's): "MM" says
// big-endian, anything else is read as little-endian.
std::optional<TFileHeader> ParseFileHeader(TByteView bytes) {
    if (bytes.Size() < 8) return std::nullopt;
    TFileHeader header;
    header.Order = bytes.U8(0) == 'M' && bytes.U8(1) == 'M' ? TByteOrder::boBigEndian : TByteOrder::boLittleEndian;
    bytes.SetOrder(header.Order);
    header.Version = bytes.U16(2);
    if (header.Version == 43) {
        // Offset size 8 and a zero word, then the 8-byte offset of the first IFD.
        if (bytes.U16(4) != 8 || !bytes.Has(8, 8)) return std::nullopt;
        header.FirstIFD = bytes.U64(8);
    } else {
        if (header.Version != 42) return std::nullopt;
        header.FirstIFD = bytes.U32(4);
    }
    return header;
}

// The header at the stream's position; the stream reads in the file's order afterwards.
std::optional<TFileHeader> ReadFileHeader(TStreamBytes& in) {
    std::array<uint8_t, 16> bytes;
    const uint64_t got = in.ReadSome(bytes.data(), bytes.size());
    const std::optional<TFileHeader> header = ParseFileHeader(TByteView({bytes.data(), static_cast<size_t>(got)}, in.Truncation()));
    if (header) in.SetOrder(header->Order);
    return header;
}

// The offset of the IFD after the one at offset (0 ends the chain); in reads in the file's order.
uint64_t NextIFDOffset(TStreamBytes& in, int64_t start, uint64_t offset, const TFileHeader& header) {
    if (offset > static_cast<uint64_t>(INT64_MAX - start)) return 0;
    in.Seek(start + static_cast<int64_t>(offset));
    if (header.Version == 43) {
        const uint64_t count = in.ReadU64();
        if (count > 65536) return 0;
        in.Skip(count * 20);
        return in.ReadU64();
    }
    const uint16_t count = in.ReadU16();
    in.Skip(uint64_t(count) * 12);
    return in.ReadU32();
}

TCompressionType CompressionOf(uint32_t code) {
    using enum TCompressionType;
    switch (code) {
    case 1: return ctNone;
    case 2: return ctFaxRLE;
    case 3: return ctFax3;
    case 4: return ctFax4;
    case 5: return ctLZW;
    case 6: return ctOJPEG;
    case 7: return ctJPEG;
    case 8:
    case 32946: return ctLZ77;
    case 32766: return ctNext;
    case 32771: return ctFaxRLEW;
    case 32773: return ctPackedBits;
    case 32809: return ctThunderscan;
    case 32895: return ctIT8CTPAD;
    case 32896: return ctIT8LW;
    case 32897: return ctIT8MP;
    case 32898: return ctIT8BL;
    case 32908: return ctPixarFilm;
    case 32909: return ctPixarLog;
    case 32947: return ctDCS;
    case 34661: return ctJBIG;
    case 34925: return ctLZMA;
    case 50000: return ctZstd;
    case 50001: return ctWebP;
    default: return ctUnknown;
    }
}

TColorScheme SchemeOf(uint32_t photometric, bool alpha) {
    using enum TColorScheme;
    switch (photometric) {
    case 0:
    case 1: return alpha ? csGA : csG;
    case 2: return alpha ? csRGBA : csRGB;
    case 3: return csIndexed;
    case 5: return csCMYK;
    case 6: return csYCbCr;
    case 8:
    case 9:
    case 10: return csCIELab;  // CIE L*a*b*, and the ICC's and the ITU's encodings of it
    default: return csUnknown;
    }
}

// Colour samples of a pixel by photometric interpretation; 0 when it does not say.
uint32_t ColorSamplesOf(uint32_t photometric) {
    switch (photometric) {
    case 0:
    case 1:
    case 3: return 1;
    case 2:
    case 6:
    case 8:
    case 9:
    case 10: return 3;
    case 5: return 4;
    default: return 0;
    }
}

} // namespace

const TTruncation& TIFFTruncation() {
    static const std::string message = [] {
        std::string text = vsStreamReadError;
        text.replace(text.find("%s"), 2, kTIFFLabel);
        return text;
    }();
    static const TTruncation truncation{message.c_str(), RaiseInvalidGraphicText};
    return truncation;
}

TByteOrder TTIFFGraphic::FileByteOrder() const {
    return ImageProperties.Flags.Contains(TImageOption::ioBigEndian) ? TByteOrder::boBigEndian : TByteOrder::boLittleEndian;
}

uint32_t TIFFFieldTypeSize(uint16_t fieldType) {
    static constexpr std::array<uint8_t, 19> kSizes{0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};
    return fieldType < kSizes.size() ? kSizes[fieldType] : 0;
}

bool TTIFFGraphic::CanLoad(TStream& stream) {
    TStreamPositionGuard guard(stream);
    const int64_t left = stream.Size() - stream.Position();
    if (left <= 8) return false;
    std::array<uint8_t, 16> bytes{};
    const int64_t got = stream.Read(bytes.data(), std::min<int64_t>(left, 16));
    if (got < 8 || !((bytes[0] == 'M' && bytes[1] == 'M') || (bytes[0] == 'I' && bytes[1] == 'I'))) return false;
    const std::optional<TFileHeader> header = ParseFileHeader(TByteView({bytes.data(), static_cast<size_t>(got)}, TIFFTruncation()));
    return header && header->FirstIFD < static_cast<uint64_t>(left);
}

void TTIFFGraphic::ReadIFD(TStream& stream, uint64_t offset) {
    TStreamBytes in(stream, TIFFTruncation());
    in.SetOrder(FileByteOrder());
    in.Seek(StartPosition + offset);
    const uint64_t count = BigTIFF ? in.ReadU64() : in.ReadU16();
    // An IFD's entries are sorted tags, at most one per tag number.
    if (count > 65536) RaiseGraphicErrorFmt(vsInvalidImage, {kTIFFLabel});
    const unsigned entryBytes = BigTIFF ? 20 : 12;
    std::vector<uint8_t> storage;
    const TByteView raw = in.ReadView(count * entryBytes, storage);
    IFDEntries.resize(static_cast<size_t>(count));
    // Tag, type and count in the file's order; the value field as the file holds it (its bytes
    // first to last from the lowest-order up), which SwapIFD converts for a big-endian file.
    for (size_t i = 0; i < IFDEntries.size(); ++i) {
        const uint64_t e = i * entryBytes;
        // More values than 2^32 are no tag of an image: counted as none.
        const uint64_t valueCount = BigTIFF ? raw.U64(e + 4) : raw.U32(e + 4);
        const uint64_t field = BigTIFF ? raw.U64LE(e + 12) : raw.U32LE(e + 8);
        IFDEntries[i] = TIFDEntry{raw.U16(e), raw.U16(e + 2), valueCount > UINT32_MAX ? 0 : uint32_t(valueCount), field};
    }
    if (FileByteOrder() == TByteOrder::boBigEndian) SwapIFD();
    SortIFD();
}

void TTIFFGraphic::SwapIFD() {
    const unsigned limit = BigTIFF ? 8 : 4;
    for (TIFDEntry& entry : IFDEntries) {
        const uint32_t size = TIFFFieldTypeSize(entry.FieldType);
        TByteWriter bytes;
        bytes.U64LE(entry.ValueOrOffset);  // the bytes as the file holds them
        const TByteView field(std::span<const uint8_t>(bytes.Bytes().data(), limit), TIFFTruncation(), TByteOrder::boBigEndian);
        if (size == 0 || uint64_t(size) * entry.ValueCount > limit) {
            entry.ValueOrOffset = BigTIFF ? field.U64(0) : field.U32(0);
        } else if (size > 1) {
            // Inline values converted one by one in their own width, the first lowest.
            uint64_t value = 0;
            for (unsigned i = 0; i * size < limit; ++i) {
                const uint64_t v = size == 2 ? field.U16(2 * i) : size == 4 ? field.U32(4 * i) : field.U64(0);
                value |= size == 8 ? v : v << (8 * size * i);
            }
            entry.ValueOrOffset = value;
        }
        // Bytes stay as they are: the first one is already the lowest-order.
    }
}

void TTIFFGraphic::SortIFD() {
    std::stable_sort(IFDEntries.begin(), IFDEntries.end(),
                     [](const TIFDEntry& a, const TIFDEntry& b) { return a.TagCode < b.TagCode; });
}

bool TTIFFGraphic::FindTag(uint32_t tag, uint32_t& index) const {
    const auto at = std::lower_bound(IFDEntries.begin(), IFDEntries.end(), tag,
                                     [](const TIFDEntry& e, uint32_t t) { return e.TagCode < t; });
    index = static_cast<uint32_t>(at - IFDEntries.begin());
    return at != IFDEntries.end() && at->TagCode == tag;
}

uint32_t TTIFFGraphic::GetValue(uint32_t tag, uint32_t defaultValue) const {
    uint32_t index;
    if (!FindTag(tag, index)) return defaultValue;
    const TIFDEntry& e = IFDEntries[index];
    if (e.ValueCount != 1) return static_cast<uint32_t>(e.ValueOrOffset);
    switch (e.FieldType) {
    case tiff::kByte: return e.ValueOrOffset & 0xFF;
    case tiff::kShort:
    case tiff::kSShort: return e.ValueOrOffset & 0xFFFF;
    case tiff::kLong:
    case tiff::kSLong: return static_cast<uint32_t>(e.ValueOrOffset);
    case tiff::kLong8:
    case tiff::kSLong8:
    case tiff::kIFD8: return e.ValueOrOffset > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(e.ValueOrOffset);
    default: return defaultValue;
    }
}

TByteView TTIFFGraphic::ValueBytes(TStream& stream, const TIFDEntry& e, std::vector<uint8_t>& storage) {
    const uint64_t bytes = uint64_t(TIFFFieldTypeSize(e.FieldType)) * e.ValueCount;
    if (bytes <= (BigTIFF ? 8u : 4u)) {
        // Inline values are in native order, first value lowest: laid out little-endian they
        // read back value by value the same way in either file byte order.
        TByteWriter field;
        field.U64LE(e.ValueOrOffset);
        storage = std::move(field.Bytes());
        storage.resize(static_cast<size_t>(bytes));
        return TByteView(storage, TIFFTruncation());
    }
    // Values at an offset: a count or an offset that reaches past the file is the reader's
    // stream-read error, before anything of that size is allocated.
    TStreamBytes in(stream, TIFFTruncation());
    in.SetOrder(FileByteOrder());
    if (e.ValueOrOffset > static_cast<uint64_t>(INT64_MAX - StartPosition)) in.Fail();
    in.Seek(StartPosition + static_cast<int64_t>(e.ValueOrOffset));
    return in.ReadView(bytes, storage);
}

uint32_t TTIFFGraphic::ValueAt(const TByteView& bytes, uint16_t fieldType, size_t index) const {
    const uint32_t size = TIFFFieldTypeSize(fieldType);
    const uint64_t at = uint64_t(index) * size;
    switch (size) {
    case 1: return bytes.U8(at);
    case 2: return bytes.U16(at);
    case 8: {
        // BigTIFF's 8-byte integers; offsets beyond 4 GiB lie outside every file read here.
        const uint64_t v = bytes.U64(at);
        return v > UINT32_MAX ? UINT32_MAX : uint32_t(v);
    }
    default: return bytes.U32(at);
    }
}

float TTIFFGraphic::GetFloatValue(TStream& stream, uint32_t tag, float defaultValue) {
    uint32_t index;
    if (!FindTag(tag, index) || IFDEntries[index].ValueCount != 1) return defaultValue;
    const TIFDEntry e = IFDEntries[index];
    switch (e.FieldType) {
    case tiff::kByte:
    case tiff::kShort:
    case tiff::kSShort:
    case tiff::kLong:
    case tiff::kSLong: return static_cast<float>(GetValue(tag, 0));
    case tiff::kRational:
    case tiff::kSRational:
    case tiff::kDouble: {
        TFloatArray values;
        GetValueList(stream, tag, values);
        return values.empty() ? defaultValue : values[0];
    }
    case tiff::kFloat: return std::bit_cast<float>(static_cast<uint32_t>(e.ValueOrOffset));
    default: return defaultValue;
    }
}

void TTIFFGraphic::GetValueList(TStream& stream, uint32_t tag, TByteArray& values) {
    values.clear();
    uint32_t index;
    if (!FindTag(tag, index) || IFDEntries[index].ValueCount == 0) return;
    const TIFDEntry e = IFDEntries[index];
    std::vector<uint8_t> storage;
    const TByteView bytes = ValueBytes(stream, e, storage);
    if (TIFFFieldTypeSize(e.FieldType) == 1) {
        values.assign(bytes.All().begin(), bytes.All().end());
        return;
    }
    if (TIFFFieldTypeSize(e.FieldType) == 0 || TIFFFieldTypeSize(e.FieldType) > 4) return;
    values.resize(e.ValueCount);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint8_t>(ValueAt(bytes, e.FieldType, i));
}

void TTIFFGraphic::GetValueList(TStream& stream, uint32_t tag, TCardinalArray& values) {
    values.clear();
    uint32_t index;
    if (!FindTag(tag, index) || IFDEntries[index].ValueCount == 0) return;
    const TIFDEntry e = IFDEntries[index];
    const uint32_t size = TIFFFieldTypeSize(e.FieldType);
    // Integers of 1 to 8 bytes; rationals and floating point have no integer value.
    const bool integer = size == 1 || size == 2 || e.FieldType == tiff::kLong || e.FieldType == tiff::kSLong ||
                         e.FieldType == tiff::kIFD || (size == 8 && e.FieldType >= tiff::kLong8);
    if (!integer) return;
    std::vector<uint8_t> storage;
    const TByteView bytes = ValueBytes(stream, e, storage);
    values.resize(e.ValueCount);
    for (size_t i = 0; i < values.size(); ++i) values[i] = ValueAt(bytes, e.FieldType, i);
}

void TTIFFGraphic::GetValueList(TStream& stream, uint32_t tag, TFloatArray& values) {
    values.clear();
    uint32_t index;
    if (!FindTag(tag, index) || IFDEntries[index].ValueCount == 0) return;
    const TIFDEntry e = IFDEntries[index];
    if (TIFFFieldTypeSize(e.FieldType) == 0) return;
    std::vector<uint8_t> storage;
    const TByteView bytes = ValueBytes(stream, e, storage);
    values.resize(e.ValueCount);
    for (size_t i = 0; i < values.size(); ++i) {
        switch (e.FieldType) {
        case tiff::kRational:
        case tiff::kSRational: {
            const uint32_t n = ValueAt(bytes, tiff::kLong, 2 * i), d = ValueAt(bytes, tiff::kLong, 2 * i + 1);
            // A zero denominator has no value; 0 says "unknown" as an absent resolution does.
            if (d == 0)
                values[i] = 0;
            else if (e.FieldType == tiff::kSRational)
                values[i] = static_cast<float>(double(int32_t(n)) / double(int32_t(d)));
            else
                values[i] = static_cast<float>(double(n) / double(d));
            break;
        }
        case tiff::kFloat: values[i] = std::bit_cast<float>(ValueAt(bytes, tiff::kFloat, i)); break;
        case tiff::kDouble: values[i] = static_cast<float>(std::bit_cast<double>(bytes.U64(8 * uint64_t(i)))); break;
        case tiff::kSByte: values[i] = int8_t(ValueAt(bytes, e.FieldType, i)); break;
        case tiff::kSShort: values[i] = int16_t(ValueAt(bytes, e.FieldType, i)); break;
        case tiff::kSLong: values[i] = static_cast<float>(int32_t(ValueAt(bytes, e.FieldType, i))); break;
        default: values[i] = static_cast<float>(ValueAt(bytes, e.FieldType, i)); break;
        }
    }
}

bool TTIFFGraphic::ReadImageProperties(TStream& stream, uint32_t imageIndex) {
    TVantorGraphic::ReadImageProperties(stream, imageIndex);
    IFDEntries.clear();
    StartPosition = stream.Position();
    TImageProperties& p = ImageProperties;
    TStreamBytes in(stream, TIFFTruncation());
    const std::optional<TFileHeader> header = ReadFileHeader(in);
    if (!header) return false;
    if (header->Order == TByteOrder::boBigEndian) p.Flags.Include(TImageOption::ioBigEndian);
    p.FileVersion = header->Version;
    BigTIFF = header->Version == 43;
    uint64_t offset = header->FirstIFD;
    // IFDs are 4 GiB into no file this reader holds in memory.
    if (offset > UINT32_MAX) return false;
    p.IFDOffset = static_cast<uint32_t>(offset);

    if (PageOffset != 0) {
        if (PageOffset > UINT32_MAX) return false;
        offset = PageOffset;
    }
    for (; imageIndex > 0 && PageOffset == 0; --imageIndex) {
        offset = NextIFDOffset(in, StartPosition, offset, *header);
        if (offset == 0 || offset > UINT32_MAX) return false;
    }
    ReadIFD(stream, offset);
    p.IFDOffset = static_cast<uint32_t>(offset);

    p.ImageWidth = GetValue(tiff::kImageWidth, 0);
    p.ImageHeight = GetValue(tiff::kImageLength, 0);
    if (p.ImageWidth == 0 || p.ImageHeight == 0) return false;

    GetValueList(stream, tiff::kRowsPerStrip, p.StripRowCounts);
    if (p.StripRowCounts.empty() || p.StripRowCounts[0] == 0xFFFFFFFF) p.StripRowCounts = {p.ImageHeight};
    StoredSamples = GetValue(tiff::kSamplesPerPixel, 1);
    TCardinalArray bits;
    GetValueList(stream, tiff::kBitsPerSample, bits);
    p.SampleBits = static_cast<uint8_t>(bits.empty() ? 1 : std::min<uint32_t>(bits[0], 255));
    p.TileSizeX = GetValue(tiff::kTileWidth, 0);
    p.TileSizeY = GetValue(tiff::kTileLength, 0);
    if (p.TileSizeX != 0 && p.TileSizeY != 0) p.Flags.Include(TImageOption::ioTiled);

    Photometric = GetValue(tiff::kPhotometric, 0);
    GetValueList(stream, tiff::kExtraSamples, ExtraSampleKinds);
    const uint32_t extra = static_cast<uint32_t>(std::min<size_t>(ExtraSampleKinds.size(), StoredSamples));
    ColorSamples = std::max<uint32_t>(StoredSamples - extra, 1);
    const uint32_t colors = ColorSamplesOf(Photometric);
    if (colors != 0 && StoredSamples >= colors) ColorSamples = colors;
    // The first extra sample that is alpha, associated (1: colours premultiplied) or not (2);
    // unspecified ones (0) are skipped. A fourth sample of RGB without ExtraSamples is taken
    // for alpha, as ImageMagick takes it.
    AlphaSample = -1;
    AssociatedAlpha = false;
    for (uint32_t i = 0; i < ExtraSampleKinds.size() && ColorSamples + i < StoredSamples; ++i)
        if (ExtraSampleKinds[i] == 1 || ExtraSampleKinds[i] == 2) {
            AlphaSample = static_cast<int32_t>(ColorSamples + i);
            AssociatedAlpha = ExtraSampleKinds[i] == 1;
            break;
        }
    if (ExtraSampleKinds.empty() && Photometric == 2 && StoredSamples == 4) AlphaSample = 3;
    const uint32_t samples = ColorSamples + (AlphaSample >= 0 ? 1 : 0);
    p.SampleCount = static_cast<uint8_t>(std::min<uint32_t>(samples, 255));
    p.PixelBits = static_cast<uint8_t>(std::min<uint32_t>(uint32_t(p.SampleBits) * p.SampleCount, 255));
    TCardinalArray formats;
    GetValueList(stream, tiff::kSampleFormat, formats);
    switch (formats.empty() ? 1 : formats[0]) {
    case 2: SampleFormat = TSampleFormat::sfSigned; break;
    case 3: SampleFormat = TSampleFormat::sfFloat; break;
    default: SampleFormat = TSampleFormat::sfUnsigned; break;  // 1, and 4 (undefined data)
    }
    OrientationTag = GetValue(tiff::kOrientation, 1);

    // A file without Compression is uncompressed, the format's default.
    p.CompressionKind = CompressionOf(GetValue(tiff::kCompression, 1));
    p.Scheme = SchemeOf(Photometric, AlphaSample >= 0);
    if (Photometric == 0) p.Flags.Include(TImageOption::ioMinIsWhite);
    if (p.Scheme == TColorScheme::csYCbCr) {
        GetValueList(stream, tiff::kYCbCrSubSampling, p.ChromaSubsampling);
        if (p.ChromaSubsampling.size() < 2) p.ChromaSubsampling = {2, 2};
        ChromaPositioning = GetValue(tiff::kYCbCrPositioning, 1);
        GetValueList(stream, tiff::kYCbCrCoefficients, YCbCrWeights);
        if (YCbCrWeights.size() < 3) YCbCrWeights = {0.299f, 0.587f, 0.114f};
        GetValueList(stream, tiff::kReferenceBlackWhite, ReferenceBlackWhite);
        if (ReferenceBlackWhite.size() < 6) ReferenceBlackWhite = {0, 255, 128, 255, 128, 255};
    }
    p.PlanarLayout = GetValue(tiff::kPlanarConfiguration, 0);
    p.ResolutionX = GetFloatValue(stream, tiff::kXResolution, 0);
    p.ResolutionY = GetFloatValue(stream, tiff::kYResolution, 0);
    if (GetValue(tiff::kResolutionUnit, 2) == 3) {
        p.ResolutionX /= 25.4f;
        p.ResolutionY /= 25.4f;
    }
    p.PredictorKind = GetValue(tiff::kPredictor, 0);
    if (GetValue(tiff::kFillOrder, 1) == 2) p.Flags.Include(TImageOption::ioReversed);
    p.JPEGColorConversion = 0;
    p.JPEGTableFlags = 3;
    return true;
}

std::vector<uint64_t> TTIFFGraphic::PageOffsets(TStream& stream) {
    const int64_t start = stream.Position();
    std::vector<uint64_t> pages;
    try {
        TStreamBytes in(stream, TIFFTruncation());
        const std::optional<TFileHeader> header = ReadFileHeader(in);
        if (!header) return {};
        // A chain that comes back to an IFD it passed, or goes on without end, stops there.
        std::set<uint64_t> seen;
        for (uint64_t offset = header->FirstIFD; offset != 0 && offset <= UINT32_MAX && pages.size() < kMaxTIFFPages &&
                                                 seen.insert(offset).second;
             offset = NextIFDOffset(in, start, offset, *header))
            pages.push_back(offset);
    } catch (const Exception&) {
        // A chain cut off by the end of the file counts the IFDs before it.
    }
    stream.SetPosition(start);
    return pages;
}

} // namespace vermaline
