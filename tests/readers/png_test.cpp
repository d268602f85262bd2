// The PNG reader against Pillow on the whole PngSuite, the suite's broken files, and hand-built
// files for the cases the suite does not hold (chunk letter case, bad CRCs on skipped and read
// chunks, damaged or short image data, the colour layouts of the bitmap).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "formats/file_format_list.h"
#include "readers/icon.h"
#include "platform/image/picture.h"
#include "platform/system/stream.h"
#include "readers/png/png.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

using test::RgbaImage;

// PngSuite, the PNG conformance files, kept with their licence in tests/data/pngsuite.
const std::string kSuite = VERMALINE_PNGSUITE_DIR;

// ---- The PngSuite against Pillow --------------------------------------------------------------

// What tests/support/png_samples.py wrote: Pillow's samples and what the file says of them.
struct Samples {
    int width = 0, height = 0, channels = 0, bits = 0, colorType = 0, depth = 0, gamma = 0;
    std::vector<int> key;
    std::vector<uint8_t> data;
};

// Runs the script once over the named suite files; returns the folder of its outputs.
std::string DumpSamples(const std::vector<std::string>& names) {
    const std::string dir = test::TempDir();
    std::string command = "/usr/bin/python3 " VERMALINE_TEST_SUPPORT_DIR "/png_samples.py '" + dir + "'";
    for (const std::string& name : names) command += " '" + kSuite + "/" + name + "'";
    EXPECT_EQ(test::Run(command), 0);
    return dir;
}

std::optional<Samples> PillowSamples(const std::string& dir, const std::string& name) {
    const std::vector<uint8_t> bytes = test::ReadFile(dir + "/" + name + ".raw");
    if (bytes.empty()) return std::nullopt;
    const auto newline = std::find(bytes.begin(), bytes.end(), uint8_t('\n'));
    std::istringstream header(std::string(bytes.begin(), newline));
    Samples s;
    header >> s.width >> s.height >> s.channels >> s.bits >> s.colorType >> s.depth >> s.gamma;
    for (int v; header >> v;) s.key.push_back(v);
    s.data.assign(newline + 1, bytes.end());
    return s;
}

// Pillow's samples after the treatment the reader gives them: 16-bit samples × 255 / 65535
// truncated, then, when the file has gAMA, the colour manager's gamma table for an output gamma
// of 2.2 (alpha is never gamma-corrected); the tRNS key makes the pixels whose stored samples
// equal it transparent.
struct Treatment {
    const Samples& s;
    TColorManager manager;
    explicit Treatment(const Samples& samples) : s(samples) {
        if (s.gamma != 0) manager.SetGamma(float(s.gamma) / 100000.0f, 2.2f);
    }
    uint8_t Gamma(uint8_t v) const { return s.gamma != 0 ? manager.GammaTable()[v] : v; }
    int Raw(size_t i) const { return s.bits == 8 ? s.data[i] : (s.data[2 * i] << 8) | s.data[2 * i + 1]; }
    uint8_t Sample(size_t i) const { return s.bits == 8 ? s.data[i] : uint8_t(Raw(i) * 255 / 65535); }
    // Pillow widens samples below 8 bits to 0..255; the key is as stored.
    int StoredKey(size_t c) const { return s.depth >= 8 ? s.key[c] : s.key[c] * 255 / ((1 << s.depth) - 1); }
    bool IsKey(size_t first) const {
        if (s.key.empty() || s.key[0] < 0) return false;
        for (size_t c = 0; c < s.key.size(); ++c)
            if (Raw(first + c) != StoredKey(c)) return false;
        return true;
    }
    RgbaImage Image() const {
        RgbaImage image{s.width, s.height, std::vector<uint8_t>(size_t(s.width) * s.height * 4)};
        for (size_t p = 0; p < size_t(s.width) * s.height; ++p) {
            uint8_t* out = &image.rgba[4 * p];
            const size_t first = p * s.channels;
            if (s.channels <= 2) {
                out[0] = out[1] = out[2] = Gamma(Sample(first));
                out[3] = s.channels == 2 ? Sample(first + 1) : 255;
            } else {
                for (int c = 0; c < 3; ++c) out[c] = Gamma(Sample(first + c));
                out[3] = s.channels == 4 ? Sample(first + 3) : 255;
            }
            if (IsKey(first)) out[3] = 0;
        }
        return image;
    }
    // The picture composited over white, as every converter flattens it.
    RgbaImage OverWhite() const {
        RgbaImage image = Image();
        for (size_t p = 0; p < image.rgba.size(); p += 4) {
            const double a = image.rgba[p + 3] / 255.0;
            for (int c = 0; c < 3; ++c) image.rgba[p + c] = uint8_t(std::lround(image.rgba[p + c] * a + 255 * (1 - a)));
            image.rgba[p + 3] = 255;
        }
        return image;
    }
    bool Transparent() const {
        const RgbaImage image = Image();
        for (size_t p = 3; p < image.rgba.size(); p += 4)
            if (image.rgba[p] != 255) return true;
        return false;
    }
};

std::vector<std::string> SuiteFiles(bool broken) {
    std::vector<std::string> names;
    for (const std::string& name : test::ListFolder(kSuite))
        if (name.size() > 4 && name.ends_with(".png") && name != "PngSuite.png" && (name[0] == 'x') == broken)
            names.push_back(name);
    return names;
}

TEST(PngReader, EveryPngSuiteFileDecodesToPillowsPixelsOverWhite) {
    const std::vector<std::string> names = SuiteFiles(false);
    ASSERT_GT(names.size(), 150u);
    const std::string dir = DumpSamples(names);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::optional<Samples> samples = PillowSamples(dir, name);
        ASSERT_TRUE(samples);
        const Treatment expected(*samples);
        // The image data inflated in one piece, and row by row.
        for (const uint64_t wholeLimit : {kMaxWholeInflateBytes, uint64_t(0)}) {
            SCOPED_TRACE(wholeLimit);
            TPNGGraphic png;
            png.WholeInflateLimit = wholeLimit;
            png.LoadFromFile(kSuite + "/" + name);
            // Opaque pictures exactly; transparency blended over white within a level.
            EXPECT_LE(test::MaxDifference(test::DrawnOverWhite(png), expected.OverWhite()), expected.Transparent() ? 1 : 0);
            // Every picture with transparency (an alpha channel, palette alpha or a key) keeps it.
            if (expected.Transparent()) {
                EXPECT_TRUE(png.AlphaChannel());
            }
            EXPECT_FALSE(png.Transparent());
        }
    }
}

// The file without its chunks of the given type.
std::vector<uint8_t> WithoutChunk(const std::vector<uint8_t>& png, const std::string& type) {
    std::vector<uint8_t> out(png.begin(), png.begin() + 8);
    for (size_t at = 8; at + 12 <= png.size();) {
        const size_t length = (size_t(png[at]) << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
        const size_t end = std::min(png.size(), at + 12 + length);
        if (std::string(png.begin() + at + 4, png.begin() + at + 8) != type) out.insert(out.end(), png.begin() + at, png.begin() + end);
        at = end;
    }
    return out;
}

TEST(PngReader, TransparentPngSuiteFilesFlattenAsImageMagickFlattensThem) {
    // Grey, colour and palette alpha, grey and colour keys, 8 and 16 bits, interlaced; without
    // their gAMA chunks, which ImageMagick does not apply to the pixels.
    const std::vector<std::string> names = {"basn4a08.png", "basn4a16.png", "basn6a08.png", "basn6a16.png",
                                            "basi4a16.png", "basi6a08.png", "tbbn0g04.png", "tbbn2c16.png",
                                            "tbbn3p08.png", "tbgn2c16.png", "tbwn0g16.png", "tbrn2c08.png",
                                            "tm3n3p02.png", "tp1n3p08.png", "tbyn3p08.png", "tp0n2c08.png"};
    const std::string dir = test::TempDir();
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string path = dir + "/" + name;
        test::WriteFile(path, WithoutChunk(test::ReadFile(kSuite + "/" + name), "gAMA"));
        const std::optional<RgbaImage> expected = test::MagickFlattened(path);
        ASSERT_TRUE(expected);
        TPNGGraphic png;
        png.LoadFromFile(path);
        // 16-bit samples reach the bitmap as 8 bits before they are blended; ImageMagick blends at
        // 16 bits, Pillow at 8 (as the test above checks to one level): the two differ by 2.
        const int tolerance = png.ImageProperties.SampleBits == 16 ? 2 : 1;
        EXPECT_LE(test::MaxDifference(test::DrawnOverWhite(png), *expected), tolerance);
    }
}

TEST(PngReader, BrokenPngSuiteFilesRaiseTheirFaultsMessage) {
    const std::string invalid = "Impossible de charger l'image. Format de fichier PNG invalide ou inattendu.";
    const std::string crc = "Impossible de charger l'image. Erreur de CRC dans le fichier PNG.";
    const std::string color = "Format de couleur invalide dans le fichier PNG.";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"xc1n0g08.png", color},   {"xc9n2c08.png", color},   {"xcrn0g04.png", invalid}, {"xcsn0g01.png", crc},
        {"xd0n2c08.png", color},   {"xd3n2c08.png", color},   {"xd9n2c08.png", color},   {"xdtn0g01.png", invalid},
        {"xhdn0g08.png", crc},     {"xlfn0g04.png", invalid}, {"xs1n0g01.png", invalid}, {"xs2n0g01.png", invalid},
        {"xs4n0g01.png", invalid}, {"xs7n0g01.png", invalid},
    };
    EXPECT_EQ(cases.size(), SuiteFiles(true).size());
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        TPNGGraphic png;
        try {
            png.LoadFromFile(kSuite + "/" + name);
            ADD_FAILURE() << "loaded";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

// ---- Hand-built files -------------------------------------------------------------------------

std::vector<uint8_t> Be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

std::vector<uint8_t> Zlib(const std::vector<uint8_t>& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6);
    out.resize(size);
    return out;
}

struct Png {
    std::vector<uint8_t> bytes = Signature();
    static std::vector<uint8_t> Signature() {
        static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        return std::vector<uint8_t>(signature, signature + 8);
    }
    Png& Chunk(const std::string& type, const std::vector<uint8_t>& data, bool badCrc = false) {
        const std::vector<uint8_t> length = Be32(static_cast<uint32_t>(data.size()));
        bytes.insert(bytes.end(), length.begin(), length.end());
        const size_t start = bytes.size();
        bytes.insert(bytes.end(), type.begin(), type.end());
        bytes.insert(bytes.end(), data.begin(), data.end());
        uint32_t crc = static_cast<uint32_t>(crc32(0, &bytes[start], static_cast<uInt>(bytes.size() - start)));
        if (badCrc) crc ^= 1;
        const std::vector<uint8_t> stored = Be32(crc);
        bytes.insert(bytes.end(), stored.begin(), stored.end());
        return *this;
    }
    Png& Ihdr(uint32_t w, uint32_t h, uint8_t depth, uint8_t colorType, uint8_t interlace = 0, uint8_t compression = 0) {
        std::vector<uint8_t> data = Be32(w);
        const std::vector<uint8_t> hb = Be32(h);
        data.insert(data.end(), hb.begin(), hb.end());
        data.insert(data.end(), {depth, colorType, compression, 0, interlace});
        return Chunk("IHDR", data);
    }
    // Rows given as filter byte and row bytes.
    Png& Idat(const std::vector<uint8_t>& raw, const std::string& type = "IDAT") { return Chunk(type, Zlib(raw)); }
    Png& End() { return Chunk("IEND", {}); }
};

void Load(TPNGGraphic& png, const std::vector<uint8_t>& bytes) {
    TBytesStream stream(bytes.data(), bytes.size());
    png.LoadFromStream(stream);
}

std::string LoadError(const std::vector<uint8_t>& bytes, uint64_t wholeLimit = kMaxWholeInflateBytes) {
    TPNGGraphic png;
    png.WholeInflateLimit = wholeLimit;
    try {
        Load(png, bytes);
    } catch (const EInvalidGraphic& e) {
        return e.what();
    }
    return "";
}

TColor Pixel(const TPNGGraphic& png, int x, int y) { return png.GetPixel(x, y); }

TEST(PngReader, BitmapLayoutFollowsTheColourType) {
    struct Case {
        const char* name;
        Png file;
        TPixelFormat format;
        size_t paletteSize;
        TColor first;  // pixel (0, 0)
    };
    const std::vector<Case> cases = {
        // 2-bit grey 3 (the brightest) widens to a 4-bit bitmap with 16 greys.
        {"2-bit grey", Png().Ihdr(1, 1, 2, 0).Idat({0, 0xC0}).End(), TPixelFormat::pf4bit, 16, RGB(255, 255, 255)},
        // Grey and alpha: 32-bit with an alpha channel.
        {"grey+alpha", Png().Ihdr(1, 1, 8, 4).Idat({0, 0x40, 0x10}).End(), TPixelFormat::pf32bit, 0, RGB(0x40, 0x40, 0x40)},
        // Palette alpha: 32-bit; a tRNS chunk that leaves every entry opaque changes nothing.
        {"palette alpha", Png().Ihdr(2, 1, 1, 3).Chunk("PLTE", {1, 2, 3, 4, 5, 6}).Chunk("tRNS", {255, 0}).Idat({0, 0x40}).End(),
         TPixelFormat::pf32bit, 0, RGB(1, 2, 3)},
        {"opaque palette alpha", Png().Ihdr(2, 1, 1, 3).Chunk("PLTE", {1, 2, 3, 4, 5, 6}).Chunk("tRNS", {255}).Idat({0, 0x40}).End(),
         TPixelFormat::pf1bit, 2, RGB(1, 2, 3)},
        // 16-bit colour: 24-bit, each sample × 255 / 65535.
        {"16-bit RGB", Png().Ihdr(1, 1, 16, 2).Idat({0, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x80}).End(), TPixelFormat::pf24bit, 0,
         RGB(255, 127, 0)},
        // Interlaced 1x1: only pass 1 has the pixel.
        {"interlaced 1x1", Png().Ihdr(1, 1, 8, 2, 1).Idat({0, 10, 20, 30}).End(), TPixelFormat::pf24bit, 0, RGB(10, 20, 30)},
        // A chunk type in lower case is the same chunk.
        {"lower-case idat", Png().Ihdr(1, 1, 8, 0).Idat({0, 77}, "idat").End(), TPixelFormat::pf8bit, 256, RGB(77, 77, 77)},
        // A chunk we skip is not checked; one with a wrong length is ignored (never read past).
        {"skipped chunk with bad CRC", Png().Ihdr(1, 1, 8, 0).Chunk("tEXt", {'a', 0, 'b'}, true).Idat({0, 5}).End(),
         TPixelFormat::pf8bit, 256, RGB(5, 5, 5)},
        {"gAMA of 0 and of 3 bytes ignored",
         Png().Ihdr(1, 1, 8, 2).Chunk("gAMA", Be32(0)).Chunk("gAMA", {0, 1, 0}).Idat({0, 100, 100, 100}).End(),
         TPixelFormat::pf24bit, 0, RGB(100, 100, 100)},
        {"palette", Png().Ihdr(2, 1, 1, 3).Chunk("PLTE", {1, 2, 3, 4, 5, 6}).Idat({0, 0x40}).End(), TPixelFormat::pf1bit, 2,
         RGB(1, 2, 3)},
        // A palette shorter than the depth's range: the missing entries stay black.
        {"2-bit palette of one colour", Png().Ihdr(2, 1, 2, 3).Chunk("PLTE", {9, 8, 7}).Idat({0, 0x30}).End(),
         TPixelFormat::pf4bit, 16, RGB(9, 8, 7)},
        {"empty palette", Png().Ihdr(1, 1, 8, 3).Chunk("PLTE", {}).Idat({0, 0}).End(), TPixelFormat::pf8bit, 0, RGB(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPNGGraphic png;
        Load(png, c.file.bytes);
        EXPECT_EQ(png.PixelFormat(), c.format);
        EXPECT_EQ(png.PaletteEntries().size(), c.paletteSize);
        EXPECT_EQ(Pixel(png, 0, 0), c.first);
    }
    TPNGGraphic png;
    Load(png, cases[0].file.bytes);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(png.PaletteEntries()[i].peRed, 17 * i);
    Load(png, cases[9].file.bytes);
    EXPECT_EQ(Pixel(png, 1, 0), RGB(4, 5, 6));
}

TEST(PngReader, ChunkAndDataFaultsRaiseTheirMessages) {
    const std::vector<uint8_t> row = {0, 1, 2, 3, 4};  // 4x1 grey
    std::vector<uint8_t> surplus = Zlib(row);
    surplus.push_back(0);
    std::vector<uint8_t> damaged = Zlib(row);
    damaged[2] |= 0x06;  // a deflate block type that does not exist
    Png longIhdr;
    longIhdr.Chunk("IHDR", {0, 0, 0, 4, 0, 0, 0, 1, 8, 0, 0, 0, 0, 0});
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"PLTE with a bad CRC", Png().Ihdr(4, 1, 8, 3).Chunk("PLTE", {1, 2, 3}, true).Idat(row).End().bytes,
         "Impossible de charger l'image. Erreur de CRC dans le fichier PNG."},
        {"PLTE length not a multiple of 3", Png().Ihdr(4, 1, 8, 3).Chunk("PLTE", {1, 2, 3, 4}).Idat(row).End().bytes,
         "Impossible de charger l'image. La palette du fichier PNG est invalide."},
        {"IHDR of 14 bytes", longIhdr.Idat(row).End().bytes,
         "Impossible de charger l'image. Format de fichier PNG invalide ou inattendu."},
        {"zero width", Png().Ihdr(0, 1, 8, 0).Idat(row).End().bytes,
         "Impossible de charger l'image. Format de fichier PNG invalide ou inattendu."},
        {"compression method 1", Png().Ihdr(4, 1, 8, 0, 0, 1).Idat(row).End().bytes,
         "Impossible de charger l'image. Ce procédé de compression n'est pas pris en charge dans les fichiers PNG."},
        // Found by the fuzzer: background and key of a depth PNG does not have.
        {"bKGD and tRNS at depth 37", Png().Ihdr(4, 1, 37, 0).Chunk("bKGD", {0, 1}).Chunk("tRNS", {0, 1}).Idat(row).End().bytes,
         "Format de couleur invalide dans le fichier PNG."},
        {"unknown critical chunk", Png().Ihdr(4, 1, 8, 0).Chunk("ABCD", {}).Idat(row).End().bytes,
         "Impossible de charger l'image PNG. Bloc critique inattendu."},
        {"damaged deflate data", Png().Ihdr(4, 1, 8, 0).Chunk("IDAT", damaged).End().bytes,
         "Impossible de charger l'image. Erreur de compression dans le fichier PNG."},
        {"zlib stream ends inside a row", Png().Ihdr(5, 1, 8, 0).Idat(row).End().bytes,
         "Impossible de charger l'image. Erreur de compression dans le fichier PNG."},
        // Rows owed after the stream's end, found before the image is allocated.
        {"zlib stream ends rows early", Png().Ihdr(4, 9000, 8, 0).Idat(row).End().bytes,
         "Impossible de charger l'image. Erreur de compression dans le fichier PNG."},
        // Bytes after the end of the zlib stream inside the last IDAT are ignored, as libpng does.
        {"data after the stream's end", Png().Ihdr(4, 1, 8, 0).Chunk("IDAT", surplus).End().bytes, ""},
        {"IDAT cut off by the end of the file", [&] {
             std::vector<uint8_t> b = Png().Ihdr(4, 1, 8, 0).Idat(row).bytes;
             b.resize(b.size() - 6);
             return b;
         }(),
         "Erreur de lecture du flux dans le fichier PNG."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The image data inflated in one piece, and row by row.
        EXPECT_EQ(LoadError(c.file), c.message);
        EXPECT_EQ(LoadError(c.file, 0), c.message);
    }
}

TEST(PngReader, ImageDataEndingEarlyLeavesZerosNotStaleRows) {
    // 3x4 grey; the zlib stream holds rows 0 and 1 and half of row 2, then the IDAT run ends.
    const std::vector<uint8_t> raw = {0, 200, 201, 202, 0, 100, 101, 102, 0, 50};
    z_stream z{};
    deflateInit(&z, 6);
    std::vector<uint8_t> packed(256);
    z.next_in = const_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    deflate(&z, Z_SYNC_FLUSH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    for (const auto& [interlaced, wholeLimit] : {std::pair{false, kMaxWholeInflateBytes}, {true, kMaxWholeInflateBytes},
                                                 {false, uint64_t(0)}, {true, uint64_t(0)}}) {
        SCOPED_TRACE(testing::Message() << interlaced << " " << wholeLimit);
        TPNGGraphic png;
        png.WholeInflateLimit = wholeLimit;
        Load(png, Png().Ihdr(3, 4, 8, 0).Chunk("IDAT", interlaced ? std::vector<uint8_t>(packed.begin(), packed.begin() + 4) : packed).End().bytes);
        ASSERT_EQ(png.Height(), 4);
        if (!interlaced) {
            EXPECT_EQ(Pixel(png, 2, 0), RGB(202, 202, 202));
            EXPECT_EQ(Pixel(png, 0, 2), RGB(50, 50, 50));
        }
        // Nothing decoded is zero (black), never the bytes of an earlier row or the fill.
        for (int x = interlaced ? 0 : 1; x < 3; ++x) EXPECT_EQ(Pixel(png, x, 2), RGB(0, 0, 0));
        for (int x = 0; x < 3; ++x) EXPECT_EQ(Pixel(png, x, 3), RGB(0, 0, 0));
    }
}

TEST(PngReader, TransparencyComesFromTheStoredSamplesAndNothingCarriesOver) {
    struct Case {
        const char* name;
        Png file;
        std::vector<uint8_t> alpha;  // of the pixels of the first row
    };
    const std::vector<Case> cases = {
        // 2-bit grey with gamma: the key (level 2) is the stored level, whatever gamma does to it.
        {"2-bit grey key with gamma",
         Png().Ihdr(3, 1, 2, 0).Chunk("gAMA", Be32(45455)).Chunk("tRNS", {0, 2}).Idat({0, 0x86}).End(), {0, 255, 255}},
        // A 16-bit key matches only its own samples, not those that round to the same 8 bits.
        {"16-bit colour key", Png().Ihdr(2, 1, 16, 2).Chunk("tRNS", {1, 0, 2, 0, 3, 0}).Idat({0, 1, 0, 2, 0, 3, 0, 1, 1, 2, 0, 3, 0}).End(),
         {0, 255}},
        {"16-bit grey alpha", Png().Ihdr(2, 1, 16, 4).Idat({0, 9, 9, 0x80, 0x00, 9, 9, 0xFF, 0xFF}).End(), {127, 255}},
        // Interlaced: each pass's pixels take their own alpha.
        {"interlaced palette alpha",
         Png().Ihdr(3, 1, 8, 3, 1).Chunk("PLTE", {1, 1, 1, 2, 2, 2, 3, 3, 3}).Chunk("tRNS", {10, 20}).Idat({0, 0, 0, 2, 0, 1}).End(),
         {10, 20, 255}},
        // A key outside the depth's range matches nothing.
        {"key beyond the depth", Png().Ihdr(1, 1, 4, 0).Chunk("tRNS", {0, 16}).Idat({0, 0}).End(), {255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPNGGraphic png;
        Load(png, c.file.bytes);
        std::vector<uint8_t> alpha;
        const RgbaImage image = test::ToRgba(png);
        for (int x = 0; x < image.width; ++x) alpha.push_back(image.rgba[4 * x + 3]);
        EXPECT_EQ(alpha, c.alpha);
        EXPECT_FALSE(png.Transparent());
    }
    TPNGGraphic png;
    Load(png, cases[0].file.bytes);
    EXPECT_TRUE(png.AlphaChannel());
    EXPECT_TRUE(png.ImageProperties.Flags.Contains(TImageOption::ioUseGamma));
    EXPECT_FLOAT_EQ(png.ImageProperties.Gamma, 0.45455f);

    // The same object then loads a file without gAMA or tRNS: no gamma, no key, no alpha.
    Load(png, Png().Ihdr(1, 1, 8, 2).Chunk("tRNS", {0, 1}).Idat({0, 100, 150, 200}).End().bytes);
    EXPECT_FALSE(png.AlphaChannel());
    EXPECT_EQ(Pixel(png, 0, 0), RGB(100, 150, 200));
    EXPECT_FLOAT_EQ(png.ImageProperties.Gamma, 1.0f);
}

TEST(PngReader, ContentTestLeavesTheStreamWhereItWas) {
    const std::vector<uint8_t> file = Png().Ihdr(1, 1, 8, 0).Idat({0, 1}).End().bytes;
    TBytesStream stream(file.data(), file.size());
    EXPECT_TRUE(TPNGGraphic::CanLoad(stream));
    EXPECT_EQ(stream.Position(), 0);
    TBytesStream signatureOnly(file.data(), 8);
    EXPECT_FALSE(TPNGGraphic::CanLoad(signatureOnly));
    std::vector<uint8_t> other = file;
    other[1] = 'p';
    TBytesStream wrong(other.data(), other.size());
    EXPECT_FALSE(TPNGGraphic::CanLoad(wrong));
    EXPECT_EQ(wrong.Position(), 0);
}

TEST(PngReader, RegisteredForPngFilesAndIconEntries) {
    InitializeFileFormats();
    const std::string dir = test::TempDir();
    // An RGBA picture with transparent and half-transparent pixels, saved by Pillow as a PNG file
    // and as an icon (whose entries Pillow stores as PNG).
    ASSERT_EQ(test::Run("/usr/bin/python3 -c \"from PIL import Image\n"
                        "im = Image.new('RGBA', (32, 32), (10, 200, 30, 255))\n"
                        "for x in range(32): im.putpixel((x, 3), (x * 8, 0, 255 - x, x * 8))\n"
                        "im.save('" + dir + "/a.png'); im.save('" + dir + "/a.ico', sizes=[(32, 32)])\""),
              0);
    const std::optional<RgbaImage> expected = test::PillowDecode(dir + "/a.png");
    ASSERT_TRUE(expected);
    TPicture picture;
    picture.LoadFromFile(dir + "/a.png");
    ASSERT_NE(dynamic_cast<TPNGGraphic*>(picture.Graphic()), nullptr);
    EXPECT_EQ(test::MaxDifference(test::ToRgba(*dynamic_cast<TBitmap*>(picture.Graphic())), *expected, true), 0);
    picture.LoadFromFile(dir + "/a.ico");
    const auto* icon = dynamic_cast<TIcon*>(picture.Graphic());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(test::MaxDifference(test::ToRgba(icon->Image()), *expected, true), 0);
    FinalizeFileFormats();
}

} // namespace
} // namespace vermaline
