// Photoshop reader: files written by ImageMagick in every mode it writes decode to the merged
// image's pixels that Pillow decodes (ImageMagick where Pillow has no 16-bit or grey-with-alpha
// support); modes no tool here writes (duotone, 5 channels, L*a*b*) are made from ImageMagick's
// files or by hand.
#include <gtest/gtest.h>

#include "readers/photoshop.h"
#include "tests/readers/peer_fixtures.h"

namespace vermaline::test {
namespace {

const std::string kGradient = "-size 37x11 gradient:red-navy -alpha set -channel A -fx 'i/w' +channel ";

struct MagickCase {
    const char* name;
    const char* options;
    int depth;
    TPixelFormat format;
    bool pillow;    // Pillow reads it; otherwise ImageMagick is the peer
    int tolerance;  // Pillow's CMYK and 16-bit reductions round differently
};

TEST(PsdReader, ImageMagickFilesDecodeToThePeersPixels) {
    const std::string dir = TempDir();
    const MagickCase cases[] = {
        {"gray", "-colorspace gray -type grayscale", 8, TPixelFormat::pf8bit, true, 0},
        {"rgb", "-type truecolor", 8, TPixelFormat::pf24bit, true, 0},
        {"rgba", "-type truecoloralpha", 8, TPixelFormat::pf32bit, true, 0},
        {"cmyk", "-colorspace cmyk -alpha off", 8, TPixelFormat::pf24bit, true, 1},
        {"cmyka", "-colorspace cmyk", 8, TPixelFormat::pf24bit, false, 1},
        {"palette", "-type palette", 8, TPixelFormat::pf8bit, true, 0},
        // Pillow reads 1 bits as white; Photoshop and ImageMagick as black.
        {"bitmap", "-monochrome", 1, TPixelFormat::pf1bit, false, 0},
        {"gray_alpha", "-colorspace gray -type grayscalealpha", 8, TPixelFormat::pf8bit, false, 0},
        {"gray16", "-colorspace gray -type grayscale", 16, TPixelFormat::pf8bit, false, 1},
        {"rgb16", "-type truecolor", 16, TPixelFormat::pf24bit, false, 1},
        {"cmyk16", "-colorspace cmyk -alpha off", 16, TPixelFormat::pf24bit, false, 1},
    };
    for (const MagickCase& c : cases)
        for (const char* compression : {"None", "RLE"}) {
            const std::string name = std::string(c.name) + "_" + compression + ".psd";
            const std::string path =
                Magick(dir, kGradient + c.options + " -depth " + std::to_string(c.depth) + " -compress " + compression, name);
            const auto image = LoadFile<TPSDGraphic>(path);
            EXPECT_EQ(image->PixelFormat(), c.format) << name;
            EXPECT_EQ(image->ImageProperties.CompressionKind,
                      std::string(compression) == "RLE" ? TCompressionType::ctPackedBits : TCompressionType::ctNone) << name;
            const bool alpha = c.format == TPixelFormat::pf32bit;
            EXPECT_EQ(image->AlphaChannel(), alpha) << name;
            // The merged colours as stored (the alpha keeps only what is wholly transparent).
            ExpectPixels(*image, c.pillow ? PillowDecode(path) : MagickDecode(path + "[0]"), c.tolerance, false, name);
        }
}

TEST(PsdReader, SixteenBitAlphaMatchesImageMagickWhereOpaque) {
    // ImageMagick un-mattes the colours of partly transparent 16-bit pixels when it reads; the
    // colours are compared where the image is opaque, the transparency everywhere.
    const std::string dir = TempDir();
    for (const char* compression : {"None", "RLE"}) {
        const std::string name = std::string("rgba16_") + compression + ".psd";
        const std::string path = Magick(dir,
                                        "-size 37x11 gradient:red-navy -alpha set -channel A -fx 'i<w/2 ? 1 : i/w' +channel "
                                        "-type truecoloralpha -depth 16 -compress " + std::string(compression),
                                        name);
        const auto image = LoadFile<TPSDGraphic>(path);
        ASSERT_TRUE(image->AlphaChannel());
        const RgbaImage ours = ToRgba(*image);
        const std::optional<RgbaImage> peer = MagickDecode(path + "[0]");
        ASSERT_TRUE(peer.has_value());
        ASSERT_EQ(peer->rgba.size(), ours.rgba.size());
        int opaque = 0;
        for (size_t i = 0; i < ours.rgba.size(); i += 4) {
            EXPECT_EQ(ours.rgba[i + 3], peer->rgba[i + 3] == 0 ? 0 : 255) << name << " pixel " << i / 4;
            if (peer->rgba[i + 3] != 255) continue;
            ++opaque;
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(ours.rgba[i + c], peer->rgba[i + c], 1) << name << " pixel " << i / 4;
        }
        EXPECT_GT(opaque, 37 * 11 / 3);
    }
}

TEST(PsdReader, LayeredFileLoadsTheMergedImage) {
    const std::string dir = TempDir();
    const std::string path =
        Magick(dir, "-size 21x8 gradient:orange-teal \\( -size 21x8 xc:green \\) \\( rose: -resize 21x8! \\) -depth 8 -compress RLE",
               "layers.psd");
    const auto image = LoadFile<TPSDGraphic>(path);
    ExpectPixels(*image, PillowDecode(path), 0, false, "layers");
}

// An ImageMagick file rewritten: the bytes from offset `at` replaced by `insert`, the header's
// channel count and mode changed when given.
std::vector<uint8_t> Patched(std::vector<uint8_t> file, size_t at, size_t removed, const std::vector<uint8_t>& insert,
                             int channels = -1, int mode = -1) {
    file.erase(file.begin() + at, file.begin() + at + removed);
    file.insert(file.begin() + at, insert.begin(), insert.end());
    if (channels >= 0) StoreU16BE(file.data() + 12, static_cast<uint16_t>(channels));
    if (mode >= 0) StoreU16BE(file.data() + 24, static_cast<uint16_t>(mode));
    return file;
}

TEST(PsdReader, FiveChannelRgbLoadsAsRgbaAndIgnoresTheFifth) {
    const std::string dir = TempDir();
    const std::string path = Magick(dir, kGradient + "-type truecoloralpha -depth 8 -compress None", "rgba.psd");
    const std::vector<uint8_t> file = ReadFile(path);
    // A spot channel after the alpha plane of the raw merged image.
    const std::vector<uint8_t> five = Patched(file, file.size(), 0, std::vector<uint8_t>(37 * 11, 0x5A), 5);
    const auto image = LoadBytes<TPSDGraphic>(five);
    EXPECT_EQ(image->ImageProperties.ChannelCount, 5);
    EXPECT_EQ(image->PixelFormat(), TPixelFormat::pf32bit);
    ExpectPixels(*image, PillowDecode(path), 0, false, "5 channels");
    EXPECT_TRUE(image->AlphaChannel());
}

// A merged image as Photoshop stores it for a file with transparency: the colours already
// composited over white, the alpha beside them. Its planes, raw, after an empty colour mode,
// resources and layer section.
std::vector<uint8_t> MergedRgba(uint32_t width, uint32_t height, const std::vector<std::array<uint8_t, 4>>& pixels) {
    std::vector<uint8_t> b = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 4};
    for (uint32_t v : {height, width}) b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
    b.insert(b.end(), {0, 8, 0, 3});
    b.insert(b.end(), 12, 0);
    b.insert(b.end(), {0, 0});
    for (int c = 0; c < 4; ++c)
        for (const auto& p : pixels) b.push_back(p[size_t(c)]);
    return b;
}

TEST(PsdReader, MergedImageWithTransparencyIsShownAsStoredNotBlendedAgain) {
    // Half-transparent blue stored as Photoshop stores it (127, 127, 255), red at alpha 64, an
    // opaque colour, and a wholly transparent pixel (white, as stored over white).
    const std::vector<std::array<uint8_t, 4>> pixels = {
        {127, 127, 255, 128}, {255, 191, 191, 64}, {10, 200, 30, 255}, {255, 255, 255, 0}};
    const std::string path = TempDir() + "/merged.psd";
    WriteFile(path, MergedRgba(2, 2, pixels));
    const auto image = LoadFile<TPSDGraphic>(path);
    const RgbaImage ours = DrawnOverWhite(*image);
    for (size_t i = 0; i < pixels.size(); ++i)
        for (size_t c = 0; c < 3; ++c)
            EXPECT_EQ(ours.rgba[4 * i + c], pixels[i][3] == 0 ? 255 : pixels[i][c]) << "pixel " << i;
    // ImageMagick shows the stored colours too.
    const auto magick = MagickFlattened(path);
    ASSERT_TRUE(magick);
    EXPECT_LE(MaxDifference(ours, *magick), 1);
}

TEST(PsdReader, ColourModeDataIsSkippedOrCutToThePalette) {
    const std::string dir = TempDir();
    // Duotone: grey samples after colour mode data describing the inks.
    const std::string grey = Magick(dir, kGradient + "-colorspace gray -type grayscale -depth 8 -compress RLE", "grey.psd");
    std::vector<uint8_t> inks = BeBytes().u32(28).zeros(28).data;
    const auto duotone = LoadBytes<TPSDGraphic>(Patched(ReadFile(grey), 26, 4, inks, -1, 8));
    ExpectPixels(*duotone, PillowDecode(grey), 0, false, "duotone");
    // Indexed: 800 bytes of colour mode data, of which the first 768 are the palette.
    const std::string palette = Magick(dir, kGradient + "-type palette -depth 8 -compress None", "palette.psd");
    const std::vector<uint8_t> file = ReadFile(palette);
    ASSERT_EQ(LoadU32BE(file.data() + 26), 768u);
    std::vector<uint8_t> longer = BeBytes().u32(800).raw({file.begin() + 30, file.begin() + 30 + 768}).zeros(32).data;
    const auto indexed = LoadBytes<TPSDGraphic>(Patched(file, 26, 4 + 768, longer));
    ExpectPixels(*indexed, PillowDecode(palette), 0, false, "long colour data");
}

// A hand-made raw file: header, empty sections, then the planes.
std::vector<uint8_t> RawPsd(int width, int height, int depth, int mode, const std::vector<std::vector<uint8_t>>& planes,
                            int compression = 0) {
    BeBytes file;
    file.text("8BPS").u16(1).zeros(6).u16(static_cast<unsigned>(planes.size())).u32(height).u32(width).u16(depth).u16(mode);
    file.u32(0).u32(0).u32(0).u16(compression);
    for (const auto& plane : planes) file.raw(plane);
    return file.data;
}

TEST(PsdReader, LabWithAlphaConvertsThreePlanes) {
    // L* 0..255 for 0..100, a* and b* offset by 128; the fourth channel is alpha.
    const auto image = LoadBytes<TPSDGraphic>(RawPsd(2, 1, 8, 9, {{255, 0}, {128, 128}, {128, 128}, {255, 255}}));
    EXPECT_EQ(image->ImageProperties.SampleCount, 3);
    ASSERT_EQ(image->PixelFormat(), TPixelFormat::pf24bit);
    const uint8_t* row = image->ScanLine(0);
    EXPECT_EQ(std::vector<uint8_t>(row, row + 6), (std::vector<uint8_t>{255, 255, 255, 0, 0, 0}));
    // 16-bit L*a*b* keeps the high bytes.
    const auto wide = LoadBytes<TPSDGraphic>(RawPsd(1, 1, 16, 9, {{255, 7}, {128, 9}, {128, 1}}));
    EXPECT_EQ(std::vector<uint8_t>(wide->ScanLine(0), wide->ScanLine(0) + 3), (std::vector<uint8_t>{255, 255, 255}));
}

TEST(PsdReader, BitmapModeIsBlackOnWhite) {
    const auto image = LoadBytes<TPSDGraphic>(RawPsd(10, 1, 1, 0, {{0b10100000, 0b01000000}}));
    EXPECT_EQ(image->PixelFormat(), TPixelFormat::pf1bit);
    EXPECT_EQ(image->GetPixel(0, 0), TColor(0x000000));
    EXPECT_EQ(image->GetPixel(1, 0), TColor(0xFFFFFF));
    EXPECT_EQ(image->GetPixel(9, 0), TColor(0x000000));
}

TEST(PsdReader, ContentTestLeavesTheStreamWhereItWas) {
    const std::vector<uint8_t> good = RawPsd(2, 1, 8, 1, {{1, 2}});
    std::vector<uint8_t> lower = good;
    lower[1] = 'b';
    std::vector<uint8_t> version2 = good;
    version2[5] = 2;
    struct { const std::vector<uint8_t>& bytes; bool expected; } cases[] = {
        {good, true}, {lower, true}, {version2, false}, {std::vector<uint8_t>(good.begin(), good.begin() + 26), false}};
    for (const auto& c : cases) {
        TMemoryStream stream = StreamOf(c.bytes);
        EXPECT_EQ(TPSDGraphic::CanLoad(stream), c.expected);
        EXPECT_EQ(stream.Position(), 0);
    }
}

TEST(PsdReader, DamagedFilesRaiseTheReadersMessages) {
    const std::vector<uint8_t> good = RawPsd(4, 2, 8, 3, {std::vector<uint8_t>(8, 1), std::vector<uint8_t>(8, 2), std::vector<uint8_t>(8, 3)});
    auto with = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> file = good;
        std::copy(bytes.begin(), bytes.end(), file.begin() + at);
        return file;
    };
    std::vector<uint8_t> cut = good;
    cut.resize(cut.size() - 5);
    std::vector<uint8_t> packBitsCut = RawPsd(4, 2, 8, 1, {{0, 2, 0, 2, 3, 0, 1}}, 1);
    StoreU16BE(packBitsCut.data() + 40, 40);
    const std::string invalid = "Impossible de charger l'image. Format de fichier PSD ou PDD invalide ou inattendu.";
    const std::string colour = "Format de couleur invalide dans le fichier PSD ou PDD.";
    const std::string shortData = "Erreur de lecture du flux dans le fichier PSD ou PDD.";
    struct { const char* what; std::vector<uint8_t> bytes; std::string message; } cases[] = {
        {"signature", with(0, {'8', 'B', 'P', 'X'}), invalid},
        {"lower-case signature", with(0, {'8', 'b', 'p', 's'}), invalid},
        {"no column", with(18, {0, 0, 0, 0}), invalid},
        {"unknown mode", with(24, {0, 5}), colour},
        {"RGB of two channels", with(12, {0, 2}), colour},
        {"32-bit samples", with(22, {0, 32}), colour},
        {"indexed 16-bit", with(22, {0, 16, 0, 2}), colour},
        {"ZIP compression", with(38, {0, 2}), "Impossible de charger l'image. Ce procédé de compression n'est pas pris en charge dans les fichiers PSD ou PDD."},
        {"planes cut short", cut, shortData},
        {"section longer than the file", with(26, {0x7F, 0, 0, 0}), shortData},
        {"row counts beyond the data", packBitsCut, shortData},
        {"huge", with(14, {0, 1, 0, 0, 0, 1, 0, 0}), "Image trop grande (65536 x 65536)."},
    };
    for (const auto& c : cases) EXPECT_EQ(MessageOf([&] { LoadBytes<TPSDGraphic>(c.bytes); }), c.message) << c.what;
}

TEST(PsdReader, PackBitsRowsDecodeOnlyInsideTheirRow) {
    // Row 0 claims a run of 100 bytes in a 4-byte row; row 1 is intact.
    std::vector<uint8_t> file = RawPsd(4, 2, 8, 1, {{}}, 1);
    BeBytes data;
    data.u16(2).u16(5).u8(0x9D).u8(7).u8(3).u8(1).u8(2).u8(3).u8(4);
    file.insert(file.end(), data.data.begin(), data.data.end());
    const auto image = LoadBytes<TPSDGraphic>(file);
    EXPECT_EQ(std::vector<uint8_t>(image->ScanLine(0), image->ScanLine(0) + 4), (std::vector<uint8_t>{7, 7, 7, 7}));
    EXPECT_EQ(std::vector<uint8_t>(image->ScanLine(1), image->ScanLine(1) + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
}

} // namespace
} // namespace vermaline::test
