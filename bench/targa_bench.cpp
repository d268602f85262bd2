// Targa run-length load and save of a 24-bit 4000 x 3000 image (12 megapixels) in memory, and the
// run-length codec alone on its rows.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "codecs/targa_rle_decoder.h"
#include "platform/system/stream.h"
#include "readers/targa.h"

namespace {

using namespace vermaline;

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
// 4000 × 3000 / 1e6 = 12 megapixels.
constexpr double kMegapixels = kWidth * double(kHeight) / 1e6;

// A picture that run-length coding meets in practice: flat areas (runs) beside noisy ones
// (literal packets), about half and half.
TTargaGraphic& Picture() {
    // Made once and shared by every benchmark here, including FileBytes.
    static const auto picture = [] {
        TBitmap b(kWidth, kHeight, TPixelFormat::pf24bit);
        uint32_t noise = 1;
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* row = b.ScanLine(y);
            for (int x = 0; x < kWidth; ++x) {
                noise = noise * 1664525u + 1013904223u;
                // A checkerboard of 64-pixel tiles: tiles whose column and row index sum is even
                // are flat, the rest noisy.
                const bool flat = ((x / 64) + (y / 64)) % 2 == 0;
                // Flat tiles take one colour per tile, e.g. tile (2, 4) is 18, 20, 200, giving
                // long runs; noisy ones take generator bytes, giving literal packets.
                row[3 * x] = flat ? uint8_t(x / 64 * 9) : uint8_t(noise >> 24);
                row[3 * x + 1] = flat ? uint8_t(y / 64 * 5) : uint8_t(x + y);
                row[3 * x + 2] = flat ? 200 : uint8_t(noise >> 16);
            }
        }
        auto image = std::make_unique<TTargaGraphic>();
        // The bitmap is copied into the Targa graphic and b is discarded when the lambda returns.
        image->Assign(b);
        return image;
    }();
    return *picture;
}

const std::vector<uint8_t>& FileBytes() {
    // The saved file is made once; the load and row-decode benchmarks read it, and its size is
    // reported.
    static const std::vector<uint8_t> bytes = [] {
        TMemoryStream stream;
        Picture().SaveToStream(stream);
        return stream.Bytes();
    }();
    return bytes;
}

void SetRate(benchmark::State& state) {
    state.counters["MP/s"] = benchmark::Counter(kMegapixels * double(state.iterations()), benchmark::Counter::kIsRate);
    // A plain value, not a rate: the size of the file in megabytes.
    state.counters["file MB"] = double(FileBytes().size()) / 1e6;
}

void BM_TargaRleLoad(benchmark::State& state) {
    const auto& bytes = FileBytes();
    for (auto _ : state) {
        TBytesStream stream(bytes.data(), bytes.size());
        TTargaGraphic image;
        image.LoadFromStream(stream);
        benchmark::DoNotOptimize(image.ScanLine(0));
    }
    SetRate(state);
}
BENCHMARK(BM_TargaRleLoad)->Unit(benchmark::kMillisecond);

void BM_TargaRleSave(benchmark::State& state) {
    TTargaGraphic& image = Picture();
    for (auto _ : state) {
        TMemoryStream stream;
        // The stream is sized to the known file length and rewound first, so the save writes into
        // room already there.
        stream.SetSize(static_cast<int64_t>(FileBytes().size()));
        stream.SetPosition(0);
        image.SaveToStream(stream);
        benchmark::DoNotOptimize(stream.Bytes().data());
    }
    SetRate(state);
}
BENCHMARK(BM_TargaRleSave)->Unit(benchmark::kMillisecond);

// The codec alone: every row decoded from the file's packets, and encoded.
void BM_TargaRleDecodeRows(benchmark::State& state) {
    const auto& bytes = FileBytes();
    std::vector<uint8_t> row(kWidth * 3);
    TTargaRLEDecoder decoder(24);
    for (auto _ : state) {
        // Rebuilt each iteration so every pass starts at the first packet, after the 18-byte Targa
        // header.
        std::span<const uint8_t> source(bytes.data() + 18, bytes.size() - 18);
        for (int y = 0; y < kHeight; ++y) {
            std::span<uint8_t> destination(row);
            // Every row is decoded into the same buffer, kWidth pixels per call.
            decoder.Decode(source, destination, 0, kWidth);
        }
        benchmark::DoNotOptimize(row.data());
    }
    SetRate(state);
}
BENCHMARK(BM_TargaRleDecodeRows)->Unit(benchmark::kMillisecond);

void BM_TargaRleEncodeRows(benchmark::State& state) {
    TTargaGraphic& image = Picture();
    // Twice a raw row: 2 × 4000 × 3 = 24000 bytes of room for each packed row.
    std::vector<uint8_t> packed(2 * kWidth * 3);
    TTargaRLEDecoder encoder(24);
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            // Reset for each row; Encode reports through it the bytes it stored.
            int64_t stored = 0;
            encoder.Encode({image.ScanLine(y), size_t(kWidth) * 3}, packed, kWidth, stored);
            benchmark::DoNotOptimize(stored);
        }
    }
    SetRate(state);
}
BENCHMARK(BM_TargaRleEncodeRows)->Unit(benchmark::kMillisecond);

} // namespace
