// BMP load and save of a 24-bit 4000 x 3000 image in memory, beside reading the same bytes
// from a stream into a fresh buffer (the floor a reader cannot beat).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/image/bitmap.h"
#include "platform/system/stream.h"

namespace {

using namespace vermaline;

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr double kMegapixels = kWidth * double(kHeight) / 1e6;

// The 4000 x 3000 source is built once on first call; each pixel's three bytes vary with x, y and
// x^y. The 3*x indexing assumes three bytes per pixel, and each row is 12000 bytes, which is
// already a multiple of 4.
const TBitmap& Picture() {
    static const auto bitmap = [] {
        auto b = std::make_unique<TBitmap>(kWidth, kHeight, TPixelFormat::pf24bit);
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* row = b->ScanLine(y);
            for (int x = 0; x < kWidth; ++x) {
                row[3 * x] = uint8_t(x);
                row[3 * x + 1] = uint8_t(y);
                row[3 * x + 2] = uint8_t(x ^ y);
            }
        }
        return b;
    }();
    return *bitmap;
}

// The BMP file of Picture() is encoded once and shared by the load benchmark and by SetRate's byte
// count; the const_cast is there because SaveToStream is called through the const reference.
const std::vector<uint8_t>& FileBytes() {
    static const std::vector<uint8_t> bytes = [] {
        TMemoryStream stream;
        const_cast<TBitmap&>(Picture()).SaveToStream(stream);
        return stream.Bytes();
    }();
    return bytes;
}

// Reports megapixels per second over all iterations and one file's bytes per iteration, so load,
// save and the raw copy report comparable throughput.
void SetRate(benchmark::State& state) {
    state.counters["MP/s"] = benchmark::Counter(kMegapixels * double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FileBytes().size()));
}

void BM_ReadFileBytes(benchmark::State& state) {
    const auto& bytes = FileBytes();
    for (auto _ : state) {
        TBytesStream stream(bytes.data(), bytes.size());
        // The buffer is left uninitialised so the timed work is the stream copy rather than a zero
        // fill.
        auto buffer = std::make_unique_for_overwrite<uint8_t[]>(bytes.size());
        stream.ReadBuffer(buffer.get(), static_cast<int64_t>(bytes.size()));
        benchmark::DoNotOptimize(buffer.get());
        benchmark::ClobberMemory();
    }
    SetRate(state);
}
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond);

void BM_BmpLoad(benchmark::State& state) {
    const auto& bytes = FileBytes();
    for (auto _ : state) {
        TBytesStream stream(bytes.data(), bytes.size());
        TBitmap bitmap;
        bitmap.LoadFromStream(stream);
        // Touching the first scan line keeps the decoded bitmap from being optimised away.
        benchmark::DoNotOptimize(bitmap.ScanLine(0));
    }
    SetRate(state);
}
BENCHMARK(BM_BmpLoad)->Unit(benchmark::kMillisecond);

void BM_BmpSave(benchmark::State& state) {
    TBitmap& bitmap = const_cast<TBitmap&>(Picture());
    for (auto _ : state) {
        TMemoryStream stream;
        // The stream is sized to the known file length and then rewound, so the save writes from
        // byte 0 into room of the final size.
        stream.SetSize(static_cast<int64_t>(FileBytes().size()));
        stream.SetPosition(0);
        bitmap.SaveToStream(stream);
        benchmark::DoNotOptimize(stream.Memory());
    }
    SetRate(state);
}
BENCHMARK(BM_BmpSave)->Unit(benchmark::kMillisecond);

} // namespace
