// Decompression bombs: small files that announce or unpack far more than they hold. Each must be
// refused with the system's error, or (when the extra data lies past a small image) read as that
// small image, without a crash or an allocation failure. bench/bombs.sh runs every row of this
// table as a process of its own and reports its time and peak memory.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image/bitmap.h"
#include "base/exceptions.h"
#include "platform/system/stream.h"
#include "readers/pcx.h"
#include "readers/photoshop.h"
#include "readers/png/png.h"
#include "readers/portable_pixmap.h"
#include "readers/sgi.h"
#include "readers/targa.h"
#include "readers/tiff/tiff.h"
#include "readers/autodesk.h"
#include "readers/dr_halo.h"
#include "gif/gif_image.h"

namespace vermaline {
namespace {

using Bytes = std::vector<uint8_t>;

// ---- Byte builders -----------------------------------------------------------------------------

void Le16(Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void Le32(Bytes& b, uint32_t v) { Le16(b, v & 0xFFFF); Le16(b, v >> 16); }
void Be16(Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)}); }
void Be32(Bytes& b, uint32_t v) { Be16(b, v >> 16); Be16(b, v & 0xFFFF); }
void Text(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
Bytes Repeat(const Bytes& unit, size_t times) {
    Bytes out;
    out.reserve(unit.size() * times);
    for (size_t i = 0; i < times; ++i) Append(out, unit);
    return out;
}

// zlib stream of count zero bytes, fed in slices so that no large buffer is needed.
Bytes ZlibZeros(size_t count) {
    z_stream z{};
    deflateInit(&z, 9);
    const Bytes slice(1 << 20, 0);
    Bytes out;
    uint8_t chunk[1 << 16];
    for (size_t done = 0;;) {
        const size_t n = std::min(slice.size(), count - done);
        done += n;
        z.next_in = const_cast<uint8_t*>(slice.data());
        z.avail_in = static_cast<uInt>(n);
        const int flush = done == count ? Z_FINISH : Z_NO_FLUSH;
        int rc;
        do {
            z.next_out = chunk;
            z.avail_out = sizeof chunk;
            rc = deflate(&z, flush);
            out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
        } while (z.avail_out == 0);
        if (rc == Z_STREAM_END) break;
    }
    deflateEnd(&z);
    return out;
}

// count zero bytes in LZW as TIFF (most significant bit first, code width growing one code early)
// and GIF (least significant bit first) write it: a clear code first, a clear code whenever the
// table fills, the end code last.
Bytes LzwZeros(size_t count, int minCodeSize, bool tiff) {
    const int clear = 1 << minCodeSize, end = clear + 1;
    std::vector<int16_t> table(size_t(4096) * 256);
    Bytes out;
    uint64_t bits = 0;
    int used = 0, width = minCodeSize + 1, next = end + 1;   // next: the decoder's next free code
    bool first = true;
    auto put = [&](int code) {
        if (tiff) {
            bits = (bits << width) | uint64_t(code);
            used += width;
            while (used >= 8) out.push_back(uint8_t(bits >> (used -= 8)));
        } else {
            bits |= uint64_t(code) << used;
            used += width;
            for (; used >= 8; used -= 8, bits >>= 8) out.push_back(uint8_t(bits));
        }
        if (code == clear) {
            width = minCodeSize + 1, next = end + 1, first = true;
            std::fill(table.begin(), table.end(), 0);
            return;
        }
        if (!first) ++next;
        first = false;
        if (width < 12 && next == (1 << width) - (tiff ? 1 : 0)) ++width;
    };
    put(clear);
    int prefix = -1, free = end + 1;   // free: the encoder's next code, one ahead of the decoder
    for (size_t i = 0; i < count; ++i) {
        const uint8_t c = 0;
        if (prefix < 0) { prefix = c; continue; }
        const int16_t known = table[size_t(prefix) * 256 + c];
        if (known) { prefix = known; continue; }
        put(prefix);
        table[size_t(prefix) * 256 + c] = int16_t(free++);
        prefix = c;
        if (free >= 4093) { put(prefix); put(clear); prefix = -1; free = end + 1; }
    }
    if (prefix >= 0) put(prefix);
    put(end);
    if (used > 0) out.push_back(uint8_t(tiff ? bits << (8 - used) : bits));
    return out;
}

// ---- Files -------------------------------------------------------------------------------------

void PngChunk(Bytes& b, const char* type, const Bytes& data) {
    Be32(b, uint32_t(data.size()));
    Bytes typed(type, type + 4);
    Append(typed, data);
    Append(b, typed);
    Be32(b, uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
}

Bytes Png(uint32_t width, uint32_t height, uint8_t colorType, const Bytes& idat) {
    Bytes b{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    Be32(ihdr, width);
    Be32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, colorType, 0, 0, 0});
    PngChunk(b, "IHDR", ihdr);
    PngChunk(b, "IDAT", idat);
    PngChunk(b, "IEND", {});
    return b;
}

// A little-endian TIFF of one strip per image; each image of the chain is one IFD, the last
// pointing to nextOfLast (0 ends the chain; an earlier IFD's offset makes a loop).
struct TiffImage {
    uint32_t width, height;
    uint16_t bitsPerSample = 8, compression = 1, photometric = 1;
    Bytes strip;
};
Bytes Tiff(const std::vector<TiffImage>& images, int loopTo = -1) {
    Bytes b{'I', 'I', 42, 0};
    Le32(b, 8);
    constexpr uint32_t kEntries = 9, kIfdBytes = 2 + kEntries * 12 + 4;
    std::vector<uint32_t> ifdAt;
    uint32_t at = 8;
    for (const TiffImage& image : images) ifdAt.push_back(at), at += kIfdBytes + uint32_t(image.strip.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const TiffImage& image = images[i];
        const uint32_t stripAt = ifdAt[i] + kIfdBytes;
        Le16(b, kEntries);
        auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) {
            Le16(b, tag), Le16(b, type), Le32(b, 1), Le32(b, value);
        };
        entry(256, 4, image.width);
        entry(257, 4, image.height);
        entry(258, 3, image.bitsPerSample);
        entry(259, 3, image.compression);
        entry(262, 3, image.photometric);
        entry(273, 4, stripAt);
        entry(277, 3, 1);
        entry(278, 4, image.height);
        entry(279, 4, uint32_t(image.strip.size()));
        const bool last = i + 1 == images.size();
        Le32(b, last ? (loopTo >= 0 ? ifdAt[size_t(loopTo)] : 0) : ifdAt[i + 1]);
        Append(b, image.strip);
    }
    return b;
}

Bytes Bmp(int32_t width, int32_t height) {
    Bytes b{'B', 'M'};
    Le32(b, 54 + 64), Le32(b, 0), Le32(b, 54);
    Le32(b, 40), Le32(b, uint32_t(width)), Le32(b, uint32_t(height)), Le16(b, 1), Le16(b, 24);
    for (int i = 0; i < 6; ++i) Le32(b, 0);
    Append(b, Bytes(64, 0x80));
    return b;
}

// A GIF of a two-colour screen; each frame's data is given already encoded (least significant bit
// first LZW), cut into sub-blocks here.
void GifFrame(Bytes& b, uint16_t width, uint16_t height, int minCodeSize, const Bytes& lzw) {
    b.push_back(0x2C);
    Le16(b, 0), Le16(b, 0), Le16(b, width), Le16(b, height);
    b.push_back(0);
    b.push_back(uint8_t(minCodeSize));
    for (size_t i = 0; i < lzw.size(); i += 255) {
        const size_t n = std::min<size_t>(255, lzw.size() - i);
        b.push_back(uint8_t(n));
        b.insert(b.end(), lzw.begin() + long(i), lzw.begin() + long(i + n));
    }
    b.push_back(0);
}
Bytes GifHeader(uint16_t width, uint16_t height) {
    Bytes b;
    Text(b, "GIF89a");
    Le16(b, width), Le16(b, height);
    b.insert(b.end(), {0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF});   // two-colour global table
    return b;
}

Bytes Targa(uint16_t width, uint16_t height, uint8_t imageType, const Bytes& data) {
    Bytes b{0, 0, imageType, 0, 0, 0, 0, 0};
    Le16(b, 0), Le16(b, 0), Le16(b, width), Le16(b, height);
    b.insert(b.end(), {24, 0x20});   // 24 bits, top-down
    Append(b, data);
    return b;
}

Bytes Pcx(uint16_t xMax, uint16_t yMax, uint16_t bytesPerLine, uint8_t planes, const Bytes& data) {
    Bytes b{10, 5, 1, 8};
    Le16(b, 0), Le16(b, 0), Le16(b, xMax), Le16(b, yMax), Le16(b, 72), Le16(b, 72);
    Append(b, Bytes(48, 0));
    b.push_back(0), b.push_back(planes);
    Le16(b, bytesPerLine), Le16(b, 1);
    Append(b, Bytes(58, 0));
    Append(b, data);
    return b;
}

Bytes Sgi(uint16_t width, uint16_t height) {
    Bytes b;
    Be16(b, 474);
    b.insert(b.end(), {0, 1});   // uncompressed, one byte per sample
    Be16(b, 3), Be16(b, width), Be16(b, height), Be16(b, 3);
    Be32(b, 0), Be32(b, 255);
    b.resize(512, 0);
    Append(b, Bytes(256, 0x40));
    return b;
}

// A run-length grey SGI file whose every row is the same packets: a run of 127 and the end.
Bytes SgiRle(uint16_t width, uint16_t height) {
    Bytes b;
    Be16(b, 474);
    b.insert(b.end(), {1, 1});   // run-length, one byte per sample
    Be16(b, 2), Be16(b, width), Be16(b, height), Be16(b, 1);
    Be32(b, 0), Be32(b, 255);
    b.resize(512, 0);
    const uint32_t rowAt = 512 + 8 * uint32_t(height);
    for (uint32_t r = 0; r < height; ++r) Be32(b, rowAt);
    for (uint32_t r = 0; r < height; ++r) Be32(b, 3);
    b.insert(b.end(), {127, 0x40, 0});
    return b;
}

// An Autodesk cel of 8-bit indices: the magic, the 30-byte header, the palette, then data.
Bytes Cel(uint16_t width, uint16_t height, const Bytes& data) {
    Bytes b;
    Le16(b, 0x9119), Le16(b, width), Le16(b, height), Le16(b, 0), Le16(b, 0);
    b.insert(b.end(), {8, 0});
    b.resize(32 + 768, 0);
    Append(b, data);
    return b;
}

// A Dr. Halo cut file: width, height, a reserved word, then row records.
Bytes Cut(uint16_t width, uint16_t height, const Bytes& rows) {
    Bytes b;
    Le16(b, width), Le16(b, height), Le16(b, 0);
    Append(b, rows);
    return b;
}

Bytes Psd(uint32_t width, uint32_t height) {
    Bytes b;
    Text(b, "8BPS");
    Be16(b, 1);
    Append(b, Bytes(6, 0));
    Be16(b, 3), Be32(b, height), Be32(b, width), Be16(b, 8), Be16(b, 3);
    Be32(b, 0), Be32(b, 0), Be32(b, 0);   // colour mode data, resources, layers
    Be16(b, 0);                           // raw image data
    Append(b, Bytes(256, 0x40));
    return b;
}

// ---- The table ---------------------------------------------------------------------------------

enum class Outcome { Refused, Bounded };   // Bounded: loads as the small image, or is refused

struct Bomb {
    const char* name;
    std::function<Bytes()> build;
    std::function<std::unique_ptr<TGraphic>()> make;
    Outcome outcome;
    int width = 0, height = 0;   // of the image a Bounded file may load as
    const char* message = "";    // the start of a Refused file's message, when it is known
};

void PrintTo(const Bomb& bomb, std::ostream* os) { *os << bomb.name; }

template <class T>
std::function<std::unique_ptr<TGraphic>()> Reader() {
    return [] { return std::make_unique<T>(); };
}

const Bytes kZeros16x16(16 * 16, 0);
constexpr const char* kTooLarge = "Image trop grande";
constexpr const char* kCompression = "Impossible de charger l'image. Erreur de compression";
constexpr const char* kStreamRead = "Erreur de lecture du flux";

std::vector<Bomb> Bombs() {
    return {
        // Headers announcing 2^31 pixels (or the largest size the format can state beyond 2^28).
        {"png_header", [] { return Png(65536, 32768, 2, ZlibZeros(64)); }, Reader<TPNGGraphic>(), Outcome::Refused, 0, 0, kTooLarge},
        {"tiff_header", [] { return Tiff({{65536, 32768, 8, 1, 1, Bytes(64, 0)}}); }, Reader<TTIFFGraphic>(), Outcome::Refused, 0, 0, kTooLarge},
        {"bmp_header", [] { return Bmp(65536, 32768); }, Reader<TBitmap>(), Outcome::Refused},
        {"gif_header", [] { Bytes b = GifHeader(65535, 65535); GifFrame(b, 65535, 32769, 2, LzwZeros(16, 2, false)); b.push_back(0x3B); return b; },
         Reader<TGIFImage>(), Outcome::Refused, 0, 0, kTooLarge},
        {"targa_header", [] { return Targa(65535, 32769, 2, Bytes(64, 0)); }, Reader<TTargaGraphic>(), Outcome::Refused},
        {"pcx_header", [] { return Pcx(65534, 32768, 65535, 1, Bytes(64, 0)); }, Reader<TPCXGraphic>(), Outcome::Refused},
        {"sgi_header", [] { return Sgi(65535, 32769); }, Reader<TSGIGraphic>(), Outcome::Refused},
        {"psd_header", [] { return Psd(65536, 32768); }, Reader<TPSDGraphic>(), Outcome::Refused},
        {"ppm_header", [] { Bytes b; Text(b, "P6\n65536 32768\n255\n"); Append(b, Bytes(64, 0)); return b; }, Reader<TPPMGraphic>(), Outcome::Refused},

        // Small streams unpacking far past a 16 x 16 image.
        {"png_deflate_past", [] { return Png(16, 16, 0, ZlibZeros(size_t(128) << 20)); }, Reader<TPNGGraphic>(), Outcome::Bounded, 16, 16},
        {"tiff_deflate_past", [] { return Tiff({{16, 16, 8, 8, 1, ZlibZeros(size_t(128) << 20)}}); }, Reader<TTIFFGraphic>(), Outcome::Bounded, 16, 16},
        {"tiff_lzw_past", [] { return Tiff({{16, 16, 8, 5, 1, LzwZeros(size_t(32) << 20, 8, true)}}); }, Reader<TTIFFGraphic>(), Outcome::Bounded, 16, 16},
        {"gif_lzw_past", [] { Bytes b = GifHeader(16, 16); GifFrame(b, 16, 16, 2, LzwZeros(size_t(32) << 20, 2, false)); b.push_back(0x3B); return b; },
         Reader<TGIFImage>(), Outcome::Bounded, 16, 16},
        {"targa_rle_past", [] { return Targa(16, 16, 10, Repeat({0xFF, 1, 2, 3}, 100000)); }, Reader<TTargaGraphic>(), Outcome::Bounded, 16, 16},
        {"pcx_rle_past", [] { return Pcx(15, 15, 16, 1, Repeat({0xFF, 0x00}, 100000)); }, Reader<TPCXGraphic>(), Outcome::Bounded, 16, 16},
        {"tiff_packbits_past", [] { return Tiff({{16, 16, 8, 32773, 1, Repeat({0x81, 0x00}, 100000)}}); }, Reader<TTIFFGraphic>(), Outcome::Bounded, 16, 16},
        // Group 4: each all-white row is the one bit of a vertical-0 code.
        {"tiff_fax_past", [] { return Tiff({{16, 16, 1, 4, 0, Bytes(200000, 0xFF)}}); }, Reader<TTIFFGraphic>(), Outcome::Bounded, 16, 16},

        // Small streams for images of 2^28 pixels, the largest size allowed: the data cannot fill
        // them even at the largest expansion of their compression (or 1:1 for stored rows), which
        // is found before the image is allocated.
        {"png_deflate_short", [] { return Png(16384, 16384, 0, ZlibZeros(1 << 16)); }, Reader<TPNGGraphic>(), Outcome::Refused, 0, 0, kCompression},
        {"tiff_deflate_short", [] { return Tiff({{16384, 16384, 8, 8, 1, ZlibZeros(1 << 16)}}); }, Reader<TTIFFGraphic>(), Outcome::Refused, 0, 0, kCompression},
        {"targa_rle_short", [] { return Targa(16384, 16384, 10, Repeat({0xFF, 1, 2, 3}, 1000)); }, Reader<TTargaGraphic>(), Outcome::Refused, 0, 0, kStreamRead},
        {"pcx_rle_short", [] { return Pcx(16383, 16383, 16384, 1, Repeat({0xFF, 0x00}, 1000)); }, Reader<TPCXGraphic>(), Outcome::Refused, 0, 0, kCompression},
        {"sgi_rle_short", [] { return SgiRle(16384, 16384); }, Reader<TSGIGraphic>(), Outcome::Refused, 0, 0, kStreamRead},
        {"cut_rle_short", [] { return Cut(16384, 16384, Repeat({2, 0, 0xFF, 0x01, 0}, 16384)); }, Reader<TCUTGraphic>(), Outcome::Refused, 0, 0, kStreamRead},
        {"autodesk_short", [] { return Cel(16384, 16384, Bytes(1 << 16, 1)); }, Reader<TAutodeskGraphic>(), Outcome::Refused, 0, 0, kStreamRead},

        // Many tiny frames and long IFD chains.
        // Loading takes about 0.1 s, but freeing the image deletes its frames from the front of
        // the list one at a time (TGIFList::Clear), quadratic in the frames: seconds in an
        // optimised build, minutes under AddressSanitizer, until the list is cleared at once.
        {"gif_65535_frames", [] {
             Bytes b = GifHeader(1, 1);
             const Bytes lzw = LzwZeros(1, 2, false);
             for (int i = 0; i < 65535; ++i) GifFrame(b, 1, 1, 2, lzw);
             b.push_back(0x3B);
             return b;
         }, Reader<TGIFImage>(), Outcome::Bounded, 1, 1},
        {"tiff_10000_ifds", [] { return Tiff(std::vector<TiffImage>(10000, {1, 1, 8, 1, 1, Bytes(1, 0x80)})); }, Reader<TTIFFGraphic>(), Outcome::Bounded, 1, 1},
        {"tiff_ifd_loop", [] { return Tiff(std::vector<TiffImage>(3, {1, 1, 8, 1, 1, Bytes(1, 0x80)}), 0); }, Reader<TTIFFGraphic>(), Outcome::Bounded, 1, 1},
        {"tiff_ifd_self_loop", [] { return Tiff({{1, 1, 8, 1, 1, Bytes(1, 0x80)}}, 0); }, Reader<TTIFFGraphic>(), Outcome::Bounded, 1, 1},
    };
}

class BombTest : public ::testing::TestWithParam<Bomb> {};

TEST_P(BombTest, RefusedOrBounded) {
    const Bomb& bomb = GetParam();
    const Bytes bytes = bomb.build();
    std::unique_ptr<TGraphic> image = bomb.make();
    TBytesStream stream(bytes.data(), bytes.size());
    // The load's own time, apart from building the input, for bench/bombs.sh (never asserted).
    const auto start = std::chrono::steady_clock::now();
    auto recordTime = [&] {
        RecordProperty("load_seconds", std::to_string(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()));
    };
    try {
        image->LoadFromStream(stream);
    } catch (const Exception& e) {
        recordTime();
        RecordProperty("message", e.what());
        if (bomb.outcome == Outcome::Refused) {
            EXPECT_TRUE(std::string_view(e.what()).starts_with(bomb.message)) << e.what();
        }
        return;
    }
    recordTime();
    // Anything but the system's own error (std::bad_alloc above all) escapes and fails the test.
    ASSERT_EQ(bomb.outcome, Outcome::Bounded) << "loaded as " << image->Width() << " x " << image->Height();
    EXPECT_EQ(image->Width(), bomb.width);
    EXPECT_EQ(image->Height(), bomb.height);
}

INSTANTIATE_TEST_SUITE_P(Bombs, BombTest, ::testing::ValuesIn(Bombs()),
                         [](const ::testing::TestParamInfo<Bomb>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vermaline
