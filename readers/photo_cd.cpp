#include "readers/photo_cd.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/system/stream_bytes.h"

namespace vermaline {

namespace {

constexpr const char* kLabel = "PCD";
constexpr size_t kSector = 2048;
constexpr size_t kHeaderArea = 3 * kSector;
constexpr size_t kAttributeOffset = 0xE02;     // its low 2 bits: the rotation code
constexpr uint32_t kBaseIndex = 2;             // 768 x 512
constexpr uint32_t kLargestIndex = 5;
// Where the uncompressed image data starts: sector 4, 23 or 96 by resolution step, and sector 5
// (the first thumbnail) in overview files.
constexpr size_t kDataSector[3] = {4, 23, 96};
constexpr size_t kOverviewSector = 5;

[[noreturn]] void RaiseReadError(const char* message) { throw EReadError(message); }

bool IsOverview(const uint8_t* bytes) { return std::memcmp(bytes, "PCD_OPA", 7) == 0; }
bool IsImagePack(const uint8_t* bytes) { return std::memcmp(bytes + kSector, "PCD", 3) == 0; }

} // namespace

void UpsampleChroma(std::span<uint8_t> plane, uint32_t w, uint32_t h, uint32_t stride) {
    if (w == 0 || h == 0 || 2 * size_t(w) > stride || plane.size() < (2 * size_t(h) - 1) * stride + 2 * size_t(w))
        return;
    uint8_t* base = plane.data();
    const auto row = [&](size_t r) { return base + r * stride; };
    // Horizontal: each row r becomes row 2r at double width, from the last row up so that no row
    // is overwritten before it is read.
    std::vector<uint8_t> in(w);
    for (uint32_t r = h; r-- > 0;) {
        std::memcpy(in.data(), row(r), w);
        uint8_t* out = row(2 * size_t(r));
        for (uint32_t i = 0; i + 1 < w; ++i) {
            out[2 * i] = in[i];
            out[2 * i + 1] = uint8_t((in[i] + in[i + 1] + 1) / 2);
        }
        out[2 * w - 2] = in[w - 1];
        out[2 * w - 1] = in[w - 1];
    }
    // Vertical: the odd rows between two expanded rows.
    for (uint32_t r = 0; r + 1 < h; ++r) {
        const uint8_t* a = row(2 * size_t(r));
        const uint8_t* c = row(2 * size_t(r) + 2);
        uint8_t* b = row(2 * size_t(r) + 1);
        for (uint32_t i = 0; i + 1 < w; ++i) {
            b[2 * i] = uint8_t((a[2 * i] + c[2 * i] + 1) / 2);
            b[2 * i + 1] = uint8_t((a[2 * i] + a[2 * i + 2] + c[2 * i] + c[2 * i + 2] + 2) / 4);
        }
        b[2 * w - 2] = uint8_t((a[2 * w - 2] + c[2 * w - 2] + 1) / 2);
        b[2 * w - 1] = uint8_t((a[2 * w - 1] + c[2 * w - 1] + 1) / 2);
    }
    std::memcpy(row(2 * size_t(h) - 1), row(2 * size_t(h) - 2), 2 * size_t(w));
}

bool TPCDGraphic::CanLoad(TStream& stream) {
    TStreamPositionGuard guard(stream);
    TStreamBytes bytes(stream, TTruncation{messages::kStreamRead, RaiseReadError});
    if (bytes.Remaining() <= kHeaderArea) return false;
    std::array<uint8_t, kSector + 3> head;
    bytes.Read(head.data(), head.size());
    return IsOverview(head.data()) || IsImagePack(head.data());
}

bool TPCDGraphic::ReadImageProperties(TStream& stream, uint32_t imageIndex) {
    TVantorGraphic::ReadImageProperties(stream, imageIndex);
    std::vector<uint8_t> header(kHeaderArea);
    stream.ReadBuffer(header.data(), int64_t(header.size()));
    auto& p = ImageProperties;
    p.IsOverview = IsOverview(header.data());
    if (!p.IsOverview && !IsImagePack(header.data())) return false;
    uint32_t index = std::min(imageIndex, kLargestIndex);
    // An overview file holds thumbnails, whose attribute bytes are not the pack's: they are shown
    // as stored.
    if (p.IsOverview) index = 0;
    p.RotationCode = p.IsOverview ? 0 : header[kAttributeOffset] & 3;
    uint32_t width = 192u << index, height = 128u << index;
    if (p.RotationCode == 1 || p.RotationCode == 3) std::swap(width, height);
    p.ImageWidth = width;
    p.ImageHeight = height;
    p.Scheme = TColorScheme::csPhotoYCC;
    p.SampleBits = 8;
    p.SampleCount = 3;
    p.PixelBits = 24;
    p.CompressionKind = index < 3 ? TCompressionType::ctNone : TCompressionType::ctPCDHuffmann;
    p.ImageTotal = TByteView(header, TTruncation{messages::kStreamRead, RaiseReadError}).U16BE(10);
    return true;
}

void TPCDGraphic::LoadFromStream(TStream& stream) {
    Clear();
    StartPosition = stream.Position();
    if (!ReadImageProperties(stream, kBaseIndex)) return;
    const TImageProperties& p = ImageProperties;
    // The unrotated size: Base, or the first thumbnail of an overview file.
    const uint32_t index = p.IsOverview ? 0 : kBaseIndex;
    const uint32_t width = 192u << index, height = 128u << index;
    const size_t planeSize = size_t(width) * height;
    std::vector<uint8_t> luma(planeSize), c1(planeSize), c2(planeSize);
    {
        TProgressPhase prepare(*this, vsPreparing, p.ImageWidth);
        stream.SetPosition(StartPosition);
        SetupColorManager(TColorScheme::csPhotoYCC, 8, 3, TColorScheme::csBGR, 8, 3, kLabel);
        const float weights[3] = {0.2125f, 0.7154f, 0.0721f};
        ColorManager.SetYCbCrParameters(weights, 2, 2);
    }
    {
        TProgressPhase loading(*this, vsLoadingData, p.ImageWidth);
        TStreamBytes bytes(stream, TTruncation{messages::kStreamRead, RaiseReadError});
        bytes.Skip((p.IsOverview ? kOverviewSector : kDataSector[index]) * kSector);
        // Each pair of luma rows is followed by one row of each chroma plane at half width.
        for (uint32_t y = 0; y < height; y += 2) {
            loading.Row(y, height);
            bytes.Read(&luma[size_t(y) * width], 2 * size_t(width));
            bytes.Read(&c1[size_t(y / 2) * width], width / 2);
            bytes.Read(&c2[size_t(y / 2) * width], width / 2);
        }
    }
    {
        TProgressPhase upsampling(*this, vsUpsampling, p.ImageWidth);
        upsampling.Row(80, 100);
        UpsampleChroma(c1, width / 2, height / 2, width);
        upsampling.Row(100, 100);
        UpsampleChroma(c2, width / 2, height / 2, width);
    }
    TProgressPhase transfer(*this, vsTransfering, p.ImageWidth);
    PrepareBitmap(TPixelFormat::pf24bit, p.ImageWidth, p.ImageHeight);
    std::vector<uint8_t> converted(size_t(width) * 3);
    for (uint32_t y = 0; y < height; ++y) {
        const size_t at = size_t(y) * width;
        ColorManager.ConvertRow({&luma[at], &c1[at], &c2[at]}, converted.data(), width, 0xFF);
        switch (p.RotationCode) {
            case 1:  // a quarter turn counter-clockwise: the last column becomes the top row
                for (uint32_t x = 0; x < width; ++x)
                    std::memcpy(ScanLine(int(width - 1 - x)) + 3 * size_t(y), &converted[3 * size_t(x)], 3);
                break;
            case 3:  // a quarter turn clockwise: the first column becomes the top row
                for (uint32_t x = 0; x < width; ++x)
                    std::memcpy(ScanLine(int(x)) + 3 * size_t(height - 1 - y), &converted[3 * size_t(x)], 3);
                break;
            case 2: {  // a half turn: the last row, right to left, becomes the top row
                uint8_t* line = ScanLine(int(height - 1 - y));
                for (uint32_t x = 0; x < width; ++x)
                    std::memcpy(line + 3 * size_t(width - 1 - x), &converted[3 * size_t(x)], 3);
                break;
            }
            default:
                std::memcpy(ScanLine(int(y)), converted.data(), converted.size());
                break;
        }
        transfer.Row(y, height);
    }
}

} // namespace vermaline
