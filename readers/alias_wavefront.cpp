#include "readers/alias_wavefront.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "codecs/rla_decoder.h"
#include "platform/system/stream_bytes.h"
#include "base/decoding_limits.h"

namespace vermaline {

namespace {

constexpr const char* kLabel = "RLA";

// A NUL-padded text field.
std::string TextField(std::span<const uint8_t> bytes) {
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t(0));
    return std::string(bytes.begin(), end);
}

// The gamma text as a positive number; 0 when it is empty or no number.
float ParseGamma(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const float value = std::strtof(begin, &end);
    if (end == begin) return 0;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0' || !std::isfinite(value) || value <= 0) return 0;
    return value;
}

[[noreturn]] void RaiseReadError(const char* message) { throw EReadError(message); }

// One channel of one row: its byte count and run-length bytes, decoded and reduced to one byte
// a sample. Samples of more than 8 bits are stored as two byte slices (the most significant bytes
// of the row, then the least significant ones); every depth is scaled to 0..255.
class TChannelReader {
public:
    TChannelReader(uint32_t width, int bits)
        : width_(width), bits_(bits), sampleBytes_(bits > 8 ? 2 : 1), raw_(size_t(width) * sampleBytes_) {}

    void Read(TByteView& file, uint8_t* plane) {
        const uint16_t count = file.ReadU16BE();
        std::span<const uint8_t> packed = file.ReadBytes(count);
        // Whatever the packets leave unwritten is black, never the previous row's samples.
        std::fill(raw_.begin(), raw_.end(), uint8_t(0));
        std::span<uint8_t> target(raw_);
        decoder_.Decode(packed, target, count, int64_t(raw_.size()));
        if (bits_ == 8) {
            std::copy(raw_.begin(), raw_.end(), plane);
            return;
        }
        const uint32_t maximum = (1u << bits_) - 1;
        for (uint32_t x = 0; x < width_; ++x) {
            const uint32_t value = sampleBytes_ == 2 ? uint32_t(raw_[x]) << 8 | raw_[width_ + x] : raw_[x];
            plane[x] = uint8_t((std::min(value, maximum) * 255 + maximum / 2) / maximum);
        }
    }

private:
    uint32_t width_;
    int bits_;
    size_t sampleBytes_;
    std::vector<uint8_t> raw_;
    TRLADecoder decoder_;
};

// The header at the stream's position, or none.
std::optional<TRLAHeader> ReadHeader(TStream& stream) {
    std::array<uint8_t, TRLAHeader::kSize> h;
    stream.ReadBuffer(h.data(), h.size());
    return ParseRLAHeader(TByteView(h, messages::kStreamRead));
}

} // namespace

std::optional<TRLAHeader> ParseRLAHeader(const TByteView& view) {
    TRLAHeader header;
    header.Left = view.I16BE(8);
    header.Right = view.I16BE(10);
    header.Bottom = view.I16BE(12);
    header.Top = view.I16BE(14);
    header.ColorChannels = view.I16BE(20);
    header.MatteChannels = view.I16BE(22);
    header.Revision = view.U16BE(26);
    header.Gamma = TextField(view.Bytes(28, 16));
    header.Space = TextField(view.Bytes(580, 32));
    for (char& c : header.Space) c = char(std::tolower(static_cast<unsigned char>(c)));
    header.ChannelBits = view.I16BE(658);
    header.MatteBits = view.I16BE(662);
    if (header.Revision != 0xFFFE || (header.Space != "rgb" && header.Space != "xyz")) return std::nullopt;
    return header;
}

bool TRLAGraphic::CanLoad(TStream& stream) {
    TStreamPositionGuard guard(stream);
    if (stream.Size() - stream.Position() <= int64_t(TRLAHeader::kSize)) return false;
    return ReadHeader(stream).has_value();
}

bool TRLAGraphic::ReadImageProperties(TStream& stream, uint32_t imageIndex) {
    TVantorGraphic::ReadImageProperties(stream, imageIndex);
    const std::optional<TRLAHeader> parsed = ReadHeader(stream);
    if (!parsed) return false;
    const TRLAHeader& header = *parsed;
    // One colour channel is grey, three are red, green and blue; the first matte, if any, is the
    // alpha. Other layouts would not fill the bitmap's pixels.
    if (header.ColorChannels != 1 && header.ColorChannels != 3) return false;
    if (header.MatteChannels < 0) return false;
    const bool matte = header.MatteChannels > 0;
    const int matteBits = header.MatteBits > 0 ? header.MatteBits : header.ChannelBits;
    if (header.ChannelBits < 1 || header.ChannelBits > 16 || (matte && (matteBits < 1 || matteBits > 16))) return false;
    const int32_t width = int32_t(header.Right) - header.Left + 1;
    const int32_t height = std::abs(int32_t(header.Top) - header.Bottom) + 1;
    if (width < 1) return false;

    auto& p = ImageProperties;
    p.Flags = {TImageOption::ioBigEndian};
    p.ImageWidth = uint32_t(width);
    p.ImageHeight = uint32_t(height);
    p.SampleCount = uint8_t(header.ColorChannels + (matte ? 1 : 0));
    p.SampleBits = uint8_t(header.ChannelBits);
    p.PixelBits = uint8_t(p.SampleCount * p.SampleBits);
    if (header.Space == "xyz")
        p.Scheme = TColorScheme::csUnknown;
    else if (header.ColorChannels == 3)
        p.Scheme = matte ? TColorScheme::csRGBA : TColorScheme::csRGB;
    else
        p.Scheme = matte ? TColorScheme::csGA : TColorScheme::csG;
    // The header gives the gamma of the display the image was made for; the file gamma is its
    // inverse, so that "2.2" shows the samples as they are on the usual display.
    if (const float display = ParseGamma(header.Gamma); display > 0) p.Gamma = 1.0f / display;
    p.CompressionKind = TCompressionType::ctRLE;
    p.IsBottomUp = header.Bottom < header.Top;
    Header = header;
    return true;
}

void TRLAGraphic::LoadFromStream(TStream& stream) {
    Clear();
    StartPosition = stream.Position();
    if (!ReadImageProperties(stream, 0)) return;
    TImageProperties& p = ImageProperties;
    if (p.Scheme == TColorScheme::csUnknown) ColorManager.Error(color_messages::kNoConverter);
    const TRLAHeader& header = Header;
    const uint32_t width = p.ImageWidth, height = p.ImageHeight;
    const bool matte = header.MatteChannels > 0;

    TProgressPhase phase(*this, vsTransfering, width);
    // Every depth is reduced to 8-bit samples before conversion; grey files repeat their one
    // channel as red, green and blue.
    const uint8_t samples = matte ? 4 : 3;
    SetupColorManager(matte ? TColorScheme::csRGBA : TColorScheme::csRGB, 8, samples,
                      matte ? TColorScheme::csBGRA : TColorScheme::csBGR, 8, samples, kLabel);
    if (p.Gamma != 1.0f) {
        ColorManager.SetGamma(p.Gamma, 2.2f);
        ColorManager.TargetFlags += TConvertOption::coApplyGamma;
        p.Flags += TImageOption::ioUseGamma;
    }
    // The whole file from the header on; offsets count from its start. The row table must be
    // there before the bitmap is made.
    stream.SetPosition(StartPosition);
    TStreamBytes bytes(stream, TTruncation{messages::kStreamRead, RaiseReadError});
    std::vector<uint8_t> storage;
    TByteView file = bytes.ReadView(bytes.Remaining(), storage);
    const TByteView offsets = file.Sub(TRLAHeader::kSize, uint64_t(height) * 4);
    PrepareBitmap(ColorManager.GetPixelFormat(1), width, height);
    SetAlphaChannel(matte);

    TChannelReader colorReader(width, header.ChannelBits);
    TChannelReader matteReader(width, header.MatteBits > 0 ? header.MatteBits : header.ChannelBits);
    std::vector<uint8_t> planes(size_t(width) * 4);
    uint8_t* plane[4] = {planes.data(), planes.data() + width, planes.data() + 2 * size_t(width),
                         planes.data() + 3 * size_t(width)};
    for (uint32_t r = 0; r < height; ++r) {
        file.Seek(offsets.U32BE(4 * uint64_t(r)));
        for (int c = 0; c < header.ColorChannels; ++c) colorReader.Read(file, plane[c]);
        if (matte) matteReader.Read(file, plane[3]);
        const void* grey[4] = {plane[0], plane[0], plane[0], plane[3]};
        const void* color[4] = {plane[0], plane[1], plane[2], plane[3]};
        const TSourceRow source(header.ColorChannels == 1 ? grey : color, samples);
        const uint32_t y = p.IsBottomUp ? height - 1 - r : r;
        ColorManager.ConvertRow(source, ScanLine(int(y)), width, 0xFF);
        phase.Row(r, height);
    }
}

} // namespace vermaline
