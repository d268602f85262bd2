// Old-style JPEG (compression 6), in the layouts libtiff reads: the JPEGInterchangeFormat stream
// holding the markers (or the whole image), followed by the strips' data; or tables in the
// JPEGQTables, JPEGDCTables and JPEGACTables tags, from which the markers are made, followed by
// the strips' entropy-coded data. The strips make one scan of the whole image.
#include <algorithm>

#include "codecs/old_jpeg_decoder.h"
#include "platform/system/stream_bytes.h"
#include "base/decoding_limits.h"
#include "readers/tiff/tiff.h"
#include "readers/tiff/tiff_tags.h"

namespace vermaline {
namespace {

[[noreturn]] void Fail(const char* message) { RaiseGraphicErrorFmt(message, {kTIFFLabel}); }

enum : uint16_t {
    kJPEGInterchangeFormat = 513,
    kJPEGInterchangeFormatLength = 514,
    kJPEGRestartInterval = 515,
    kJPEGQTables = 519,
    kJPEGDCTables = 520,
    kJPEGACTables = 521,
};

void PutMarker(std::vector<uint8_t>& out, uint8_t marker, size_t length) {
    out.insert(out.end(), {0xFF, marker, uint8_t(length >> 8), uint8_t(length)});
}

// Where the markers of a JPEG stream put its scan (SOS), or npos; the component identifiers of its
// frame (SOF) go to ids.
size_t FindScan(const std::vector<uint8_t>& jpeg, std::vector<uint8_t>& ids) {
    size_t i = 2;
    while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF) {
        const uint8_t marker = jpeg[i + 1];
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            i += 2;
            continue;
        }
        if (marker == 0xDA) return i;
        const size_t length = size_t(jpeg[i + 2]) << 8 | jpeg[i + 3];
        if ((marker == 0xC0 || marker == 0xC1) && i + 10 <= jpeg.size()) {
            ids.clear();
            for (size_t c = 0, n = jpeg[i + 9]; c < n && i + 10 + 3 * c < jpeg.size(); ++c) ids.push_back(jpeg[i + 10 + 3 * c]);
        }
        i += 2 + length;
    }
    return std::string::npos;
}

} // namespace

void TTIFFGraphic::DecodeOldJPEG(TStream& stream, TProgressPhase& phase) {
    const TImageProperties& p = ImageProperties;
    const uint32_t components = StoredSamples;
    if ((components != 1 && components != 3) || p.SampleBits != 8 || (p.PlanarLayout == 2 && components > 1))
        Fail(vsInvalidColorFormat);
    const int64_t fileEnd = stream.Size();
    TStreamBytes in(stream, TIFFTruncation());
    // Bytes at an offset, cut at the end of the file.
    const auto bytesAt = [&](uint64_t offset, uint64_t count) {
        const uint64_t at = StartPosition + offset;
        if (at >= uint64_t(fileEnd)) return std::vector<uint8_t>();
        in.Seek(at);
        std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(count, uint64_t(fileEnd) - at)));
        in.Read(bytes.data(), bytes.size());
        return bytes;
    };

    std::vector<uint8_t> jpeg;
    std::vector<uint8_t> ids;
    const uint32_t interchange = GetValue(kJPEGInterchangeFormat, 0);
    if (interchange != 0) {
        jpeg = bytesAt(interchange, GetValue(kJPEGInterchangeFormatLength, uint32_t(fileEnd)));
        if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) Fail(vsInvalidImage);
        // A stream with its own scan is the whole image.
        if (FindScan(jpeg, ids) != std::string::npos) {
            TOldJPEGDecoder decoder(p.ImageWidth, p.ImageHeight, components, Photometric == 2);
            decoder.OnWarning = OnWarning;
            return ConvertOldJPEG(decoder, jpeg, phase);
        }
        if (jpeg.size() >= 2 && jpeg[jpeg.size() - 2] == 0xFF && jpeg[jpeg.size() - 1] == 0xD9) jpeg.resize(jpeg.size() - 2);
    } else {
        // Markers made from the tables: one quantisation, DC and AC table for each component.
        TCardinalArray q, dc, ac;
        GetValueList(stream, kJPEGQTables, q);
        GetValueList(stream, kJPEGDCTables, dc);
        GetValueList(stream, kJPEGACTables, ac);
        if (q.size() < components || dc.size() < components || ac.size() < components) Fail(vsInvalidImage);
        jpeg = {0xFF, 0xD8};
        for (uint32_t k = 0; k < components; ++k) {
            const std::vector<uint8_t> table = bytesAt(q[k], 64);
            if (table.size() != 64) Fail(vsInvalidImage);
            PutMarker(jpeg, 0xDB, 3 + 64);
            jpeg.push_back(uint8_t(k));
            jpeg.insert(jpeg.end(), table.begin(), table.end());
        }
        for (uint32_t k = 0; k < components; ++k)
            for (const auto& [offset, kind] : {std::pair{dc[k], 0x00}, std::pair{ac[k], 0x10}}) {
                const std::vector<uint8_t> counts = bytesAt(offset, 16);
                if (counts.size() != 16) Fail(vsInvalidImage);
                unsigned values = 0;
                for (uint8_t c : counts) values += c;
                if (values > 256) Fail(vsInvalidImage);
                const std::vector<uint8_t> symbols = bytesAt(uint64_t(offset) + 16, values);
                if (symbols.size() != values) Fail(vsInvalidImage);
                PutMarker(jpeg, 0xC4, 3 + 16 + values);
                jpeg.push_back(uint8_t(kind | k));
                jpeg.insert(jpeg.end(), counts.begin(), counts.end());
                jpeg.insert(jpeg.end(), symbols.begin(), symbols.end());
            }
        // The frame: luma sampled as YCbCrSubSampling says, chroma once per block of it.
        const uint8_t h = components == 3 && p.ChromaSubsampling.size() >= 2 ? p.ChromaSubsampling[0] : 1;
        const uint8_t v = components == 3 && p.ChromaSubsampling.size() >= 2 ? p.ChromaSubsampling[1] : 1;
        if (h < 1 || h > 4 || v < 1 || v > 4) Fail(vsInvalidColorFormat);
        PutMarker(jpeg, 0xC0, 8 + 3 * components);
        jpeg.insert(jpeg.end(), {8, uint8_t(p.ImageHeight >> 8), uint8_t(p.ImageHeight), uint8_t(p.ImageWidth >> 8),
                                 uint8_t(p.ImageWidth), uint8_t(components)});
        ids.clear();
        for (uint32_t k = 0; k < components; ++k) {
            ids.push_back(uint8_t(k + 1));
            jpeg.insert(jpeg.end(), {uint8_t(k + 1), uint8_t(k == 0 ? h << 4 | v : 0x11), uint8_t(k)});
        }
        if (p.ImageWidth > 65535 || p.ImageHeight > 65535) Fail(vsInvalidImage);
        if (const uint32_t interval = GetValue(kJPEGRestartInterval, 0); interval != 0) {
            PutMarker(jpeg, 0xDD, 4);
            jpeg.insert(jpeg.end(), {uint8_t(interval >> 8), uint8_t(interval)});
        }
    }

    // The strips (or tiles) in order.
    const bool tiled = p.Flags.Contains(TImageOption::ioTiled);
    TCardinalArray offsets, counts;
    GetValueList(stream, tiled ? tiff::kTileOffsets : tiff::kStripOffsets, offsets);
    GetValueList(stream, tiled ? tiff::kTileByteCounts : tiff::kStripByteCounts, counts);
    if (offsets.empty()) Fail(vsInvalidImage);
    // Several strips without restart markers of their own each start afresh (byte-aligned, the
    // DC predictions reset): libtiff reads them as restart intervals of one strip's MCUs each,
    // with a restart marker between strips.
    const uint32_t h = components == 3 && p.ChromaSubsampling.size() >= 2 ? p.ChromaSubsampling[0] : 1;
    const uint32_t v = components == 3 && p.ChromaSubsampling.size() >= 2 ? p.ChromaSubsampling[1] : 1;
    const uint64_t stripRows = p.StripRowCounts.empty() ? p.ImageHeight : p.StripRowCounts[0];
    const bool restarts = offsets.size() > 1 && !tiled && GetValue(kJPEGRestartInterval, 0) == 0 && h >= 1 && v >= 1 &&
                          stripRows % (8 * v) == 0;
    if (restarts) {
        const uint64_t interval = (p.ImageWidth + 8 * h - 1) / (8 * h) * (stripRows / (8 * v));
        if (interval == 0 || interval > 65535) Fail(vsInvalidImage);
        PutMarker(jpeg, 0xDD, 4);
        jpeg.insert(jpeg.end(), {uint8_t(interval >> 8), uint8_t(interval)});
    }
    for (size_t s = 0; s < offsets.size(); ++s) {
        const uint64_t count = s < counts.size() && counts[s] != 0 ? counts[s] : uint64_t(fileEnd);
        const std::vector<uint8_t> data = bytesAt(offsets[s], count);
        if (restarts && s > 0) jpeg.insert(jpeg.end(), {0xFF, uint8_t(0xD0 + (s - 1) % 8)});
        // The first strip may bring the scan's own marker; otherwise one is made.
        if (s == 0 && !(data.size() >= 2 && data[0] == 0xFF && data[1] == 0xDA)) {
            PutMarker(jpeg, 0xDA, 6 + 2 * ids.size());
            jpeg.push_back(uint8_t(ids.size()));
            for (size_t k = 0; k < ids.size(); ++k) jpeg.insert(jpeg.end(), {ids[k], uint8_t(k << 4 | k)});
            jpeg.insert(jpeg.end(), {0, 63, 0});
        }
        if (jpeg.size() + data.size() > kMaxImageBytes) Fail(vsInvalidImage);
        jpeg.insert(jpeg.end(), data.begin(), data.end());
    }
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    TOldJPEGDecoder decoder(p.ImageWidth, p.ImageHeight, components, Photometric == 2);
    decoder.OnWarning = OnWarning;
    ConvertOldJPEG(decoder, jpeg, phase);
}

void TTIFFGraphic::ConvertOldJPEG(TDecoder& decoder, const std::vector<uint8_t>& jpeg, TProgressPhase& phase) {
    const TImageProperties& p = ImageProperties;
    const uint64_t stride = uint64_t(p.ImageWidth) * StoredSamples;
    std::vector<uint8_t> pixels(static_cast<size_t>(stride * p.ImageHeight), 0);
    std::span<const uint8_t> source(jpeg);
    std::span<uint8_t> destination(pixels);
    decoder.Decode(source, destination, int64_t(jpeg.size()), int64_t(pixels.size()));
    std::vector<uint8_t> scratch;
    for (uint32_t y = 0; y < p.ImageHeight; ++y) {
        uint8_t* row = pixels.data() + y * stride;
        RemapCodes(row, p.ImageWidth, 0);
        ConvertRow(row, 0, y, scratch);
        phase.Row(y, p.ImageHeight);
    }
}

} // namespace vermaline
