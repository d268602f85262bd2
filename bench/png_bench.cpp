// PNG decoding of a 12-megapixel 8-bit RGB photo-like image and of a palette image of the same
// size (both written by libpng at zlib level 6 with its adaptive filters), by our reader and by
// libpng itself, in process, into 24-bit blue-green-red rows and 8-bit index rows. Pillow's and
// ImageMagick's whole-process times on the same files: bench/png_vs_peers.sh.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/system/stream.h"
#include "readers/png/png.h"

namespace {

using namespace vermaline;

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// Smooth colour fields with a little noise, compressing roughly like a photograph.
std::vector<uint8_t> PhotoRows() {
    // Unpadded RGB rows, 3 bytes per pixel. Red follows a slow sine, green a cosine of y alone,
    // and blue a diagonal ramp (x+y)/28 reaching 249 at the far corner. Each channel gets noise of
    // -4 to 3 from the top three bits of a linear congruential step, clamped to 0 to 255.
    std::vector<uint8_t> rows(size_t(kWidth) * kHeight * 3);
    uint32_t seed = 1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 29) - 4;
            uint8_t* p = &rows[(size_t(y) * kWidth + x) * 3];
            p[0] = uint8_t(std::clamp(int(128 + 100 * std::sin(x * 0.003 + y * 0.001)) + noise, 0, 255));
            p[1] = uint8_t(std::clamp(int(128 + 90 * std::cos(y * 0.004)) + noise, 0, 255));
            p[2] = uint8_t(std::clamp(int((x + y) / 28) + noise, 0, 255));
        }
    return rows;
}

std::vector<uint8_t> PaletteRows() {
    std::vector<uint8_t> rows(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) rows[size_t(y) * kWidth + x] = uint8_t((x / 16 + y / 12 + ((x * y) >> 10)) & 0xFF);
    return rows;
}

// Writes a complete PNG into out through a write callback; the flush callback is null.
std::vector<uint8_t> Encode(const std::vector<uint8_t>& pixels, int colorType) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, kWidth, kHeight, 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette(256);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        // Palette entry i is (i, 255-i, i*7 truncated to 8 bits), which gives each index its own
        // colour.
        for (int i = 0; i < 256; ++i) palette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
        png_set_PLTE(png, info, palette.data(), 256);
    }
    png_write_info(png, info);
    // The stride is derived from the buffer: 36,000,000 / 3000 = 12000 bytes for RGB, and 4000 for
    // indices.
    const size_t stride = pixels.size() / kHeight;
    for (int y = 0; y < kHeight; ++y) png_write_row(png, const_cast<png_bytep>(&pixels[y * stride]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Each file is encoded once, on first use, and both decoders read the same bytes.
const std::vector<uint8_t>& RgbFile() {
    static const std::vector<uint8_t> file = Encode(PhotoRows(), PNG_COLOR_TYPE_RGB);
    return file;
}
const std::vector<uint8_t>& PaletteFile() {
    static const std::vector<uint8_t> file = Encode(PaletteRows(), PNG_COLOR_TYPE_PALETTE);
    return file;
}

void Ours(benchmark::State& state, const std::vector<uint8_t>& file) {
    for (auto _ : state) {
        TBytesStream stream(file.data(), file.size());
        TPNGGraphic png;
        png.LoadFromStream(stream);
        // Reading the last scan line keeps the decode from being dropped.
        benchmark::DoNotOptimize(png.ScanLine(kHeight - 1));
    }
    // MB/s counts compressed file bytes, not pixel bytes, so both decoders are rated on the same
    // input size.
    state.counters["MB/s"] = benchmark::Counter(double(file.size()) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

// libpng into rows of the same layout as our bitmap (24-bit blue first, or 8-bit indices),
// padded to 4 bytes.
void Libpng(benchmark::State& state, const std::vector<uint8_t>& file, int bytesPerPixel) {
    // Rows are padded to a multiple of 4: 12000 bytes for 24-bit rows, which are already aligned,
    // and 4000 bytes for index rows.
    const size_t stride = (size_t(kWidth) * bytesPerPixel + 3) & ~size_t(3);
    for (auto _ : state) {
        // A fresh image each time, as a reader delivers one.
        std::vector<uint8_t> pixels(stride * kHeight);
        struct Reader {
            const std::vector<uint8_t>* file;
            size_t at;
        } reader{&file, 0};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // Feeds libpng from the in-memory file, advancing at by each request's length.
        png_set_read_fn(png, &reader, [](png_structp p, png_bytep data, png_size_t n) {
            auto* r = static_cast<Reader*>(png_get_io_ptr(p));
            std::memcpy(data, r->file->data() + r->at, n);
            r->at += n;
        });
        png_read_info(png, info);
        // png_set_bgr makes libpng emit blue first, as our bitmap does. Palette images come out as
        // raw indices because no expansion is requested.
        if (bytesPerPixel == 3) png_set_bgr(png);
        // Updating the info after the transform request applies it before any row is read.
        png_read_update_info(png, info);
        for (int y = 0; y < kHeight; ++y) png_read_row(png, &pixels[y * stride], nullptr);
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["MB/s"] = benchmark::Counter(double(file.size()) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void BM_OursRgb(benchmark::State& state) { Ours(state, RgbFile()); }
void BM_LibpngRgb(benchmark::State& state) { Libpng(state, RgbFile(), 3); }
void BM_OursPalette(benchmark::State& state) { Ours(state, PaletteFile()); }
void BM_LibpngPalette(benchmark::State& state) { Libpng(state, PaletteFile(), 1); }

// Each benchmark runs a fixed eight iterations instead of a count the library picks.
BENCHMARK(BM_OursRgb)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_LibpngRgb)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_OursPalette)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_LibpngPalette)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace
