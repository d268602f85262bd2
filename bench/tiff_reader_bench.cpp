// The TIFF reader beside libtiff, in process, on the same files: a 12-megapixel RGB picture
// uncompressed, PackBits, LZW (with the predictor), Deflate (with the predictor) and JPEG, and a
// 1728 × 2200 fax page in Group 3 and Group 4. The files are written by libtiff once per run.
// Ours loads into a bitmap (decoding and converting rows). libtiff is measured two ways: every
// strip decoded with TIFFReadEncodedStrip into one reused strip buffer (decoding only), and the
// whole image produced as pixels with TIFFReadRGBAImageOriented into a full raster (decoding and
// converting, the work ours does).
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/system/stream.h"
#include "readers/tiff/tiff.h"

namespace {

using namespace vermaline;

constexpr uint32_t kWidth = 4000, kHeight = 3000;
constexpr uint32_t kPageWidth = 1728, kPageHeight = 2200;

struct TCase {
    const char* Name;
    uint16_t Compression;
    uint16_t Predictor;
    bool Page;  // the bilevel fax page
};

const TCase kCases[] = {
    {"none", COMPRESSION_NONE, 1, false},       {"packbits", COMPRESSION_PACKBITS, 1, false},
    {"lzw", COMPRESSION_LZW, 2, false},         {"deflate", COMPRESSION_ADOBE_DEFLATE, 2, false},
    {"jpeg", COMPRESSION_JPEG, 1, false},       {"group3", COMPRESSION_CCITTFAX3, 1, true},
    {"group4", COMPRESSION_CCITTFAX4, 1, true},
};

std::string PathOf(const TCase& c) { return std::string("/tmp/vermaline_tiff_bench_") + c.Name + ".tif"; }

// Smooth colour fields with edges and a little noise; the page is text-like blocks of black.
void WriteFile(const TCase& c) {
    TIFF* tif = TIFFOpen(PathOf(c).c_str(), "w");
    const uint32_t width = c.Page ? kPageWidth : kWidth, height = c.Page ? kPageHeight : kHeight;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.Page ? 1 : 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, c.Page ? 1 : 3);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.Page ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, c.Compression);
    if (c.Predictor != 1) TIFFSetField(tif, TIFFTAG_PREDICTOR, c.Predictor);
    if (c.Compression == COMPRESSION_JPEG) TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 90);
    const uint32_t rowsPerStrip = c.Page ? height : 64;
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    const tmsize_t rowBytes = c.Page ? (width + 7) / 8 : width * 3;
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    uint32_t noise = 1;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            if (c.Page) {
                const bool ink = (y / 40) % 2 == 1 && (x / 12) % 3 != 0 && ((x * 7 + y * 3) % 11) < 6 && x > 100 && x < 1600;
                if (x % 8 == 0) row[x / 8] = 0;
                if (ink) row[x / 8] = uint8_t(row[x / 8] | (0x80 >> (x % 8)));
                continue;
            }
            noise = noise * 1664525u + 1013904223u;
            const int n = static_cast<int>(noise >> 28) - 8;
            const double u = x / 300.0, v = y / 200.0;
            const int edge = static_cast<int>(((x / 250 + y / 170) % 3) * 40);
            row[3 * x] = static_cast<uint8_t>(std::clamp(int(128 + 90 * std::sin(u + 0.7 * v)) + n, 0, 255));
            row[3 * x + 1] = static_cast<uint8_t>(std::clamp(int(120 + 80 * std::cos(1.3 * v - u)) + edge / 2 + n, 0, 255));
            row[3 * x + 2] = static_cast<uint8_t>(std::clamp(int(100 + 60 * std::sin(2.1 * u * v)) + edge + n, 0, 255));
        }
        TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFClose(tif);
}

void EnsureFiles() {
    static const bool made = [] {
        for (const TCase& c : kCases) WriteFile(c);
        return true;
    }();
    (void)made;
}

void BM_Vermaline(benchmark::State& state) {
    EnsureFiles();
    const TCase& c = kCases[state.range(0)];
    state.SetLabel(c.Name);
    for (auto _ : state) {
        TFileStream stream(PathOf(c), TFileMode::fmOpenRead);
        TTIFFGraphic image;
        image.LoadFromStream(stream);
        benchmark::DoNotOptimize(image.ScanLine(0));
    }
}

void BM_libtiff(benchmark::State& state) {
    EnsureFiles();
    const TCase& c = kCases[state.range(0)];
    state.SetLabel(c.Name);
    TIFFSetWarningHandler(nullptr);
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(PathOf(c).c_str(), "r");
        if (c.Compression == COMPRESSION_JPEG) TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        std::vector<uint8_t> strip(static_cast<size_t>(TIFFStripSize(tif)));
        for (uint32_t s = 0; s < TIFFNumberOfStrips(tif); ++s) TIFFReadEncodedStrip(tif, s, strip.data(), -1);
        benchmark::DoNotOptimize(strip.data());
        TIFFClose(tif);
    }
}

void BM_libtiffRGBA(benchmark::State& state) {
    EnsureFiles();
    const TCase& c = kCases[state.range(0)];
    state.SetLabel(c.Name);
    TIFFSetWarningHandler(nullptr);
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(PathOf(c).c_str(), "r");
        uint32_t width = 0, height = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
        std::vector<uint32_t> raster(size_t(width) * height);
        TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 0);
        benchmark::DoNotOptimize(raster.data());
        TIFFClose(tif);
    }
}

BENCHMARK(BM_Vermaline)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_libtiff)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_libtiffRGBA)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->MinTime(0.5);

} // namespace
