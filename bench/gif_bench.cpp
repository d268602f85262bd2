// LZW decoding and encoding of a 12-megapixel 8-bit frame, ours beside giflib's, on two kinds of
// indices: a photograph reduced to 256 colours (smooth fields with dither noise) and a drawing
// (runs of few colours). The "bytes" counter is the size of the image data each encoder writes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/system/stream.h"
#include "gif/gif_image.h"
#ifdef VERMALINE_HAVE_GIFLIB
#include <gif_lib.h>
#endif

namespace vermaline {
namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// Both index images are built once, on first call, and reused: slot 0 is the drawing and slot 1
// the photo. The drawing has blocks of 97 x 61 pixels with values 0 to 6, and a diagonal every 331
// columns lifted by 9, so indices stay within 0 to 15.
const std::vector<uint8_t>& Indices(bool photo) {
    static const std::vector<uint8_t> images[2] = {
        [] {  // drawing
            std::vector<uint8_t> p(size_t(kWidth) * kHeight);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    p[size_t(y) * kWidth + x] = uint8_t(((x / 97) ^ (y / 61)) % 7 + ((x - y) % 331 == 0 ? 9 : 0));
            return p;
        }(),
        [] {  // photo
            std::vector<uint8_t> p(size_t(kWidth) * kHeight);
            // The photo is a sine-cosine field around 128 with a swing of up to 100, plus noise of
            // 0 to 3 from the top two bits of a linear congruential step. v stays within 28 to
            // 231, so the uint8_t cast never wraps.
            uint32_t seed = 1;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    const double v = 128 + 100 * std::sin(x * 0.003 + y * 0.002) * std::cos(y * 0.004) + int(seed >> 30);
                    p[size_t(y) * kWidth + x] = uint8_t(v);
                }
            return p;
        }()};
    return images[photo ? 1 : 0];
}

// A one-frame GIF. The frame is handed to image's list, and frame keeps a non-owning pointer for
// direct access while image lives.
struct TFrame {
    TGIFImage image;
    TGIFSubImage* frame;
    explicit TFrame(bool photo) {
        auto owned = std::make_unique<TGIFSubImage>(image);
        frame = owned.get();
        image.Images().Add(std::move(owned));
        frame->DoSetBounds(0, 0, kWidth, kHeight);
        // A 256-entry grey map makes every index 0 to 255 a listed colour. The memcpy then relies
        // on PixelData holding kWidth*kHeight bytes once the bounds are set.
        for (int i = 0; i < 256; ++i) frame->ColorMap().Add(RGB(uint8_t(i), uint8_t(i), uint8_t(i)));
        std::memcpy(frame->PixelData(), Indices(photo).data(), Indices(photo).size());
    }
};

// Encodes the frame once, outside any timed loop, as the input for OursDecode.
std::vector<uint8_t> OurData(bool photo) {
    TFrame f(photo);
    TMemoryStream stream;
    f.frame->Compress(stream);
    return stream.Bytes();
}

void OursEncode(benchmark::State& state, bool photo) {
    TFrame f(photo);
    int64_t bytes = 0;
    for (auto _ : state) {
        TMemoryStream stream;
        f.frame->Compress(stream);
        // Only the last iteration's size is kept, and every iteration encodes the same frame.
        bytes = stream.Size();
    }
    state.counters["bytes"] = double(bytes);
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

void OursDecode(benchmark::State& state, bool photo) {
    TFrame f(photo);
    const std::vector<uint8_t> data = OurData(photo);
    for (auto _ : state) {
        // A fresh stream in each iteration restarts reading at the first byte of the same encoded
        // data.
        TMemoryStream stream(data);
        f.frame->Decompress(stream);
        benchmark::DoNotOptimize(f.frame->PixelData());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

#ifdef VERMALINE_HAVE_GIFLIB
// An in-memory sink and source for giflib's callbacks: Put appends to bytes, and Get reads onward
// from at.
struct TBuffer {
    std::vector<uint8_t> bytes;
    size_t at = 0;
};

int Put(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<TBuffer*>(gif->UserData);
    out->bytes.insert(out->bytes.end(), data, data + n);
    return n;
}

int Get(GifFileType* gif, GifByteType* data, int n) {
    auto* in = static_cast<TBuffer*>(gif->UserData);
    // Near the end of the buffer, Get returns fewer bytes than asked, so at never passes
    // bytes.size().
    const int k = int(std::min<size_t>(size_t(n), in->bytes.size() - in->at));
    std::memcpy(data, in->bytes.data() + in->at, size_t(k));
    in->at += size_t(k);
    return k;
}

std::vector<uint8_t> GiflibFile(bool photo) {
    TBuffer out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, Put, &error);
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i) map->Colors[i] = {GifByteType(i), GifByteType(i), GifByteType(i)};
    // The screen descriptor carries no global table; the 256 greys go in the image descriptor's
    // local map, the 768-byte table subtracted later.
    EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, nullptr);
    EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, map);
    // The whole frame is passed as one line of kWidth*kHeight pixels, giflib's call for writing a
    // run of rows at once.
    EGifPutLine(gif, const_cast<GifPixelType*>(Indices(photo).data()), kWidth * kHeight);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out.bytes;
}

void GiflibEncode(benchmark::State& state, bool photo) {
    size_t bytes = 0;
    // Each iteration builds a whole file in memory. The 13 subtracted bytes are the signature and
    // screen descriptor, and the final 1 is the trailer byte.
    for (auto _ : state) bytes = GiflibFile(photo).size();
    // The file less its header, descriptor and 768-byte table: the image data alone.
    state.counters["bytes"] = double(bytes - 13 - 10 - 768 - 1);
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

void GiflibDecode(benchmark::State& state, bool photo) {
    const std::vector<uint8_t> file = GiflibFile(photo);
    for (auto _ : state) {
        // TBuffer copies file in every iteration, so that copy is timed along with decoding.
        TBuffer in{file, 0};
        int error = 0;
        GifFileType* gif = DGifOpen(&in, Get, &error);
        // DGifSlurp reads every block and decodes the raster into SavedImages, where the first
        // frame's RasterBits are then touched.
        DGifSlurp(gif);
        benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
        DGifCloseFile(gif, &error);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

// The giflib runs are registered only when the build defines VERMALINE_HAVE_GIFLIB; ours below
// always run.
BENCHMARK_CAPTURE(GiflibEncode, photo, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GiflibEncode, drawing, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GiflibDecode, photo, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GiflibDecode, drawing, false)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_CAPTURE(OursEncode, photo, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OursEncode, drawing, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OursDecode, photo, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OursDecode, drawing, false)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vermaline
