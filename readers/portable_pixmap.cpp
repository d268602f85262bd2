/*
 * Reads the portable bitmap, greymap and pixmap variants into 1-bit, 8-bit grey or 24-bit blue,
 * green, red bitmaps. All input passes through one buffered character reader over SourceStream:
 * GetChar and AtEnd refill the buffer, GetNumber and GetBit parse text, and ReadData copies binary
 * rows. LoadFromStream reads the header, returns to StartPosition and reads it again, which leaves
 * the reader at the first pixel. It then checks the values and hands off to one of four row
 * loaders, which scale samples through a table.
 */
#include "readers/portable_pixmap.h"

#include <algorithm>
#include <cstring>

#include "platform/system/stream_bytes.h"
#include "base/decoding_limits.h"

namespace vermaline {

namespace {

// Label in the messages that refuse a file; kReadLabel goes with read errors.
constexpr const char* kInvalidLabel = "PBM, PGM ou PPM";
constexpr const char* kReadLabel = "PPM";

// The largest maximum value the formats allow (two bytes per binary sample).
constexpr uint32_t kLargestMaxValue = 65535;

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Samples scaled from 0..maximum to 0..255, rounded; values above the maximum are white.
class TSampleScale {
public:
    // maxValue must be at least 1, which LoadFromStream checks before any scale is built. Rounding
    // is to the nearest value: with maximum 100, 50 gives (12750 + 50) / 100 = 128; with 65535,
    // 32768 gives 128.
    explicit TSampleScale(uint32_t maxValue) : table_(size_t(maxValue) + 1) {
        for (uint32_t v = 0; v <= maxValue; ++v) table_[v] = uint8_t((uint64_t(v) * 255 + maxValue / 2) / maxValue);
    }
    uint8_t operator()(uint32_t value) const { return value < table_.size() ? table_[value] : 255; }

private:
    std::vector<uint8_t> table_;
};

} // namespace

bool TPPMGraphic::CanLoad(TStream& stream) {
    TStreamPositionGuard guard(stream);
    TStreamBytes bytes(stream, kInvalidLabel);
    if (bytes.Remaining() <= 10) return false;
    const uint8_t magic = bytes.ReadU8();
    const uint8_t digit = bytes.ReadU8();
    return magic == 'P' && digit >= '1' && digit <= '6';
}

// ---- The character reader -----------------------------------------------------------------------

void TPPMGraphic::EmptyBuffer() {
    // An index past the count makes the next GetChar refill from the stream's current position,
    // dropping whatever an earlier read left buffered.
    CharIndex = kBufferSize;
    CharCount = 0;
}

bool TPPMGraphic::Refill() {
    const int64_t got = SourceStream->Read(CharBuffer.data(), kBufferSize);
    // Only what this fill brought is valid: a short last fill never exposes an earlier one's bytes.
    CharCount = got > 0 ? size_t(got) : 0;
    CharIndex = 0;
    return CharCount > 0;
}

uint8_t TPPMGraphic::GetChar() {
    if (CharIndex >= CharCount && !Refill()) RaiseGraphicErrorFmt(vsStreamReadError, {kReadLabel});
    return CharBuffer[CharIndex++];
}

// A refill here only moves the next bytes into the buffer; none is consumed, so GetChar still
// returns them.
bool TPPMGraphic::AtEnd() { return CharIndex >= CharCount && !Refill(); }

uint32_t TPPMGraphic::GetNumber() {
    uint8_t c = GetChar();
    // Any non-digit is skipped, not only whitespace; after a comment, reading goes on from the
    // character following its line end.
    while (!IsDigit(c)) {
        if (c == '#')
            while (c != '\n' && c != '\r') c = GetChar();
        c = GetChar();
    }
    // Because one character after the number is consumed, the single whitespace that ends a binary
    // header (as in "255\n") is gone before ReadData reads the first sample.
    uint64_t value = 0;
    while (IsDigit(c)) {
        // Saturates: any number this large is refused by the size and maximum checks.
        value = std::min<uint64_t>(value * 10 + (c - '0'), UINT32_MAX);
        // The character after the number is consumed; at the very end of the data there is none.
        if (AtEnd()) break;
        c = GetChar();
    }
    return uint32_t(value);
}

uint8_t TPPMGraphic::GetBit() {
    uint8_t c = GetChar();
    // Separators, letters and comments are all skipped, so "0110" and "0 1 1 0" each give four
    // pixels.
    while (c != '0' && c != '1') {
        if (c == '#')
            while (c != '\n' && c != '\r') c = GetChar();
        c = GetChar();
    }
    return uint8_t(c - '0');
}

void TPPMGraphic::ReadData(uint8_t* target, size_t count) {
    while (count > 0) {
        // Copies in pieces no larger than what the buffer holds, refilling between them; a stream
        // that ends before count bytes raises vsStreamReadError.
        if (CharIndex >= CharCount && !Refill()) RaiseGraphicErrorFmt(vsStreamReadError, {kReadLabel});
        const size_t n = std::min(count, CharCount - CharIndex);
        std::memcpy(target, CharBuffer.data() + CharIndex, n);
        CharIndex += n;
        target += n;
        count -= n;
    }
}

// ---- Header ---------------------------------------------------------------------------------------

bool TPPMGraphic::ReadHeader(THeader& header) {
    // Reading starts at the stream's present position, not at buffered leftovers.
    EmptyBuffer();
    if (GetChar() != 'P') return false;
    const uint8_t digit = GetChar();
    if (!IsDigit(digit)) throw EConvertError(Format(messages::kInvalidInteger, std::string(1, char(digit)).c_str()));
    header.Digit = char(digit);
    // Other digits return with width, height and maximum left at their defaults, for the caller to
    // refuse.
    if (digit < '1' || digit > '6') return true;
    // The numbers may follow the magic on its own line ("P6 640 480 255") or on later lines.
    header.Width = GetNumber();
    header.Height = GetNumber();
    // Bitmaps store no maximum; 1 keeps them from being taken as 16-bit.
    header.MaxValue = (digit == '1' || digit == '4') ? 1 : GetNumber();
    return true;
}

bool TPPMGraphic::ReadImageProperties(TStream& stream, uint32_t imageIndex) {
    TVantorGraphic::ReadImageProperties(stream, imageIndex);
    SourceStream = &stream;
    THeader header;
    if (!ReadHeader(header)) return false;
    auto& p = ImageProperties;
    p.CompressionKind = TCompressionType::ctNone;
    // A maximum above 255 means two bytes per binary sample, so P6 with maximum 65535 reports 3 ×
    // 16 = 48 bits per pixel.
    const bool wide = header.MaxValue > 255;
    switch (header.Digit) {
        case '1':
        case '4':
            p.SampleCount = 1;
            p.SampleBits = 1;
            p.Scheme = TColorScheme::csIndexed;
            break;
        case '2':
        case '5':
            p.SampleCount = 1;
            p.SampleBits = wide ? 16 : 8;
            p.Scheme = TColorScheme::csIndexed;
            break;
        case '3':
        case '6':
            p.SampleCount = 3;
            p.SampleBits = wide ? 16 : 8;
            p.Scheme = TColorScheme::csRGB;
            break;
        default:
            // Digits outside 1..6 leave the properties unset but still succeed; LoadFromStream
            // refuses them.
            return true;
    }
    p.ImageWidth = header.Width;
    p.ImageHeight = header.Height;
    p.PixelBits = uint8_t(p.SampleCount * p.SampleBits);
    return true;
}

// ---- Loading --------------------------------------------------------------------------------------

void TPPMGraphic::LoadFromStream(TStream& stream) {
    Clear();
    StartPosition = stream.Position();
    SourceStream = &stream;
    if (!ReadImageProperties(stream, 0)) RaiseGraphicErrorFmt(vsInvalidImage, {kInvalidLabel});
    // The header is read a second time from the start, so the buffer and position of the character
    // reader match this pass and end just past the header (at the first sample for binary files).
    stream.SetPosition(StartPosition);
    THeader header;
    ReadHeader(header);
    // A digit outside 1..6 (such as P7, the arbitrary map) names no format this class reads; an
    // empty size or a maximum of 0 or above 65535 is no valid file either.
    if (header.Digit < '1' || header.Digit > '6' || header.Width == 0 || header.Height == 0 || header.MaxValue == 0 ||
        header.MaxValue > kLargestMaxValue)
        RaiseGraphicErrorFmt(vsInvalidImage, {kInvalidLabel});
    TProgressPhase phase(*this, vsTransfering, header.Width);
    switch (header.Digit) {
        case '1':
            LoadPlainBitmap(header, phase);
            break;
        case '4':
            LoadRawBitmap(header, phase);
            break;
        case '2':
        case '5':
            LoadGrey(header, header.Digit == '5', phase);
            break;
        default:
            LoadColor(header, header.Digit == '6', phase);
            break;
    }
}

void TPPMGraphic::LoadPlainBitmap(const THeader& header, TProgressPhase& phase) {
    SetupColorManager(TColorScheme::csIndexed, 1, 1, TColorScheme::csIndexed, 1, 1, kInvalidLabel);
    PrepareBitmap(TPixelFormat::pf1bit, header.Width, header.Height);
    SetPalette(ColorManager.CreateGrayscalePalette(true));
    for (uint32_t y = 0; y < header.Height; ++y) {
        uint8_t* line = ScanLine(int(y));
        uint8_t bits = 0;
        for (uint32_t x = 0; x < header.Width; ++x) {
            // Pixels fill each byte from its high bit: x = 7 completes byte 0. With width 10, two
            // bits remain and are shifted left by 6 into byte 1.
            bits = uint8_t(bits << 1 | GetBit());
            if (x % 8 == 7) {
                line[x / 8] = bits;
                bits = 0;
            }
        }
        // The last partial byte holds its pixels in the high bits.
        if (header.Width % 8 != 0) line[header.Width / 8] = uint8_t(bits << (8 - header.Width % 8));
        phase.Row(y, header.Height);
    }
}

void TPPMGraphic::LoadRawBitmap(const THeader& header, TProgressPhase& phase) {
    SetupColorManager(TColorScheme::csIndexed, 1, 1, TColorScheme::csIndexed, 1, 1, kInvalidLabel);
    PrepareBitmap(TPixelFormat::pf1bit, header.Width, header.Height);
    SetPalette(ColorManager.CreateGrayscalePalette(true));
    const size_t rowBytes = PackedRowBytes(header.Width, 1);
    for (uint32_t y = 0; y < header.Height; ++y) {
        // Binary bitmap rows are whole bytes, already packed high bit first, so each is copied
        // straight into its scan line.
        ReadData(ScanLine(int(y)), rowBytes);
        phase.Row(y, header.Height);
    }
}

void TPPMGraphic::LoadGrey(const THeader& header, bool binary, TProgressPhase& phase) {
    SetupColorManager(TColorScheme::csIndexed, 8, 1, TColorScheme::csIndexed, 8, 1, kInvalidLabel);
    PrepareBitmap(TPixelFormat::pf8bit, header.Width, header.Height);
    SetPalette(ColorManager.CreateGrayscalePalette(false));
    const TSampleScale scale(header.MaxValue);
    const size_t sampleBytes = header.MaxValue > 255 ? 2 : 1;
    // The buffer serves binary rows only; plain rows are parsed number by number.
    std::vector<uint8_t> row(binary ? header.Width * sampleBytes : 0);
    for (uint32_t y = 0; y < header.Height; ++y) {
        uint8_t* line = ScanLine(int(y));
        if (binary) {
            ReadData(row.data(), row.size());
            const TValueRun<uint16_t, TByteOrder::boBigEndian> wide(row);
            for (uint32_t x = 0; x < header.Width; ++x) line[x] = scale(sampleBytes == 2 ? wide[x] : row[x]);
        } else {
            for (uint32_t x = 0; x < header.Width; ++x) line[x] = scale(GetNumber());
        }
        phase.Row(y, header.Height);
    }
}

void TPPMGraphic::LoadColor(const THeader& header, bool binary, TProgressPhase& phase) {
    PrepareBitmap(TPixelFormat::pf24bit, header.Width, header.Height);
    const TSampleScale scale(header.MaxValue);
    const size_t sampleBytes = header.MaxValue > 255 ? 2 : 1;
    // A binary row holds width × 3 samples of one or two bytes: 15 bytes for width 5 at maximum
    // 255, 30 at 65535.
    std::vector<uint8_t> row(binary ? size_t(header.Width) * 3 * sampleBytes : 0);
    // Red, green and blue (read in that order) into blue, green, red; sample(at) gives the
    // sample at index at of the row.
    const auto convert = [&](uint8_t* line, auto&& sample) {
        for (uint32_t x = 0; x < header.Width; ++x, line += 3) {
            uint8_t rgb[3];
            for (size_t s = 0; s < 3; ++s) rgb[s] = scale(sample(3 * size_t(x) + s));
            line[0] = rgb[2];
            line[1] = rgb[1];
            line[2] = rgb[0];
        }
    };
    for (uint32_t y = 0; y < header.Height; ++y) {
        uint8_t* line = ScanLine(int(y));
        if (!binary) {
            // The text form ignores the index and reads the next number, which is correct only
            // because convert asks for indices in increasing order.
            convert(line, [&](size_t) { return GetNumber(); });
        } else {
            ReadData(row.data(), row.size());
            // The samples of 16 bits are big-endian.
            const TValueRun<uint16_t, TByteOrder::boBigEndian> wide(row);
            if (sampleBytes == 2)
                convert(line, [&](size_t at) { return uint32_t(wide[at]); });
            else
                convert(line, [&](size_t at) { return uint32_t(row[at]); });
        }
        phase.Row(y, header.Height);
    }
}

} // namespace vermaline
