// The portable pixmap reader against netpbm, ImageMagick and Pillow: every form they write (plain
// and raw, maximum values 1, 15, 255 and 65535, the header on one line or spread over lines with
// comments) decodes to Pillow's pixels, or netpbm's reduction to 8 bits where Pillow keeps 16-bit
// greys unscaled; truncated and malformed files raise the reader's errors.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "formats/file_format_list.h"
#include "base/exceptions.h"
#include "platform/image/picture.h"
#include "readers/portable_pixmap.h"
#include "tests/readers/fixture_builder.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

using test::RgbaImage;

// Builds the two 37x23 PNG sources once, on the first call, in the temporary directory. Later
// calls return the same directory without running convert again. A failed convert is recorded by
// EXPECT_EQ but does not stop the test, so the directory is still returned.
const std::string& Sources() {
    static const std::string dir = [] {
        const std::string d = test::TempDir();
        // Odd sizes: rows of bitmaps end inside a byte.
        EXPECT_EQ(test::Run("convert -size 37x23 -seed 7 plasma:fractal -depth 8 '" + d + "/color.png'"), 0);
        EXPECT_EQ(test::Run("convert -size 37x23 gradient:black-white -depth 8 '" + d + "/grey.png'"), 0);
        return d;
    }();
    return dir;
}

std::string Shell(std::string command, const std::string& out) {
    const auto replace = [&](const std::string& key, const std::string& value) {
        for (size_t at; (at = command.find(key)) != std::string::npos;) command.replace(at, key.size(), value);
    };
    replace("$color", "'" + Sources() + "/color.png'");
    replace("$grey", "'" + Sources() + "/grey.png'");
    replace("$out", "'" + out + "'");
    return command;
}

// With Pillow, the written file is decoded as it stands. With Netpbm8, netpbm first rescales the
// file to a maximum of 255, and Pillow then decodes that reduced copy.
enum class Oracle { Pillow, Netpbm8 };

// One writer invocation: the command to run, the form the file must turn out to be, and how the
// reference pixels are obtained.
struct WrittenCase {
    const char* name;
    const char* command;  // writes $out from $color or $grey
    const char* magic;    // the first two bytes the writer produced
    Oracle oracle;
    int tolerance;        // 16-bit samples: Pillow keeps the high byte, we round
};

// Only the 16-bit pixmaps that are compared with Pillow allow a difference of 1. Every other case
// must match exactly. The bitmaps come from pamthreshold applied to a grey version of the colour
// source, with its chatter on stderr discarded.
const WrittenCase kWritten[] = {
    {"netpbm raw pixmap", "pngtopam $color | pamtopnm > $out", "P6", Oracle::Pillow, 0},
    {"netpbm plain pixmap", "pngtopam $color | pnmtoplainpnm > $out", "P3", Oracle::Pillow, 0},
    {"netpbm plain pixmap max 15", "pngtopam $color | pamdepth 15 | pnmtoplainpnm > $out", "P3", Oracle::Pillow, 0},
    {"netpbm raw pixmap max 15", "pngtopam $color | pamdepth 15 | pamtopnm > $out", "P6", Oracle::Pillow, 0},
    {"netpbm raw pixmap max 65535", "pngtopam $color | pamdepth 65535 | pamtopnm > $out", "P6", Oracle::Pillow, 1},
    {"netpbm raw greymap max 15", "pngtopam $grey | pamdepth 15 | pamtopnm > $out", "P5", Oracle::Pillow, 0},
    {"netpbm plain greymap max 15", "pngtopam $grey | pamdepth 15 | pnmtoplainpnm > $out", "P2", Oracle::Pillow, 0},
    {"netpbm raw greymap max 65535", "pngtopam $grey | pamdepth 65535 | pamtopnm > $out", "P5", Oracle::Netpbm8, 0},
    {"netpbm plain greymap max 65535", "pngtopam $grey | pamdepth 65535 | pnmtoplainpnm > $out", "P2",
     Oracle::Netpbm8, 0},
    {"netpbm plain bitmap", "pngtopam $color | ppmtopgm | pamthreshold 2>/dev/null | pamtopnm -plain > $out", "P1",
     Oracle::Pillow, 0},
    {"netpbm raw bitmap", "pngtopam $color | ppmtopgm | pamthreshold 2>/dev/null | pamtopnm > $out", "P4",
     Oracle::Pillow, 0},
    {"ImageMagick raw pixmap", "convert $color ppm:$out", "P6", Oracle::Pillow, 0},
    {"ImageMagick plain pixmap", "convert $color -compress none ppm:$out", "P3", Oracle::Pillow, 0},
    {"ImageMagick raw pixmap 16-bit", "convert $color -depth 16 ppm:$out", "P6", Oracle::Pillow, 1},
    {"ImageMagick raw greymap", "convert $grey pgm:$out", "P5", Oracle::Pillow, 0},
    {"ImageMagick raw greymap max 1", "convert $grey -depth 1 pgm:$out", "P5", Oracle::Pillow, 0},
    {"ImageMagick plain greymap 16-bit", "convert $grey -depth 16 -compress none pgm:$out", "P2", Oracle::Netpbm8, 0},
    {"ImageMagick plain bitmap", "convert $color -compress none pbm:$out", "P1", Oracle::Pillow, 0},
    {"ImageMagick raw bitmap", "convert $color pbm:$out", "P4", Oracle::Pillow, 0},
    // Pillow writes the whole header on the magic's line ("P6 37 23 255").
    {"Pillow raw pixmap", "/usr/bin/python3 -c \"from PIL import Image; Image.open($color).convert('RGB').save($out)\"",
     "P6", Oracle::Pillow, 0},
    {"Pillow raw greymap", "/usr/bin/python3 -c \"from PIL import Image; Image.open($grey).convert('L').save($out, 'PPM')\"",
     "P5", Oracle::Pillow, 0},
    {"Pillow raw bitmap", "/usr/bin/python3 -c \"from PIL import Image; Image.open($color).convert('1').save($out, 'PPM')\"",
     "P4", Oracle::Pillow, 0},
    {"Pillow raw greymap max 65535",
     "/usr/bin/python3 -c \"from PIL import Image; Image.open($grey).convert('I').save($out, 'PPM')\"", "P5",
     Oracle::Netpbm8, 0},
};

// For Netpbm8, the reduced copy is written beside the input with the suffix ".8bit.pnm". If the
// netpbm pipeline fails, nullopt is returned, and the caller's ASSERT_TRUE turns that into a
// failure.
std::optional<RgbaImage> Expected(const std::string& path, Oracle oracle) {
    if (oracle == Oracle::Pillow) return test::PillowDecode(path);
    const std::string reduced = path + ".8bit.pnm";
    if (test::Run("pamdepth 255 '" + path + "' | pamtopnm > '" + reduced + "'") != 0) return std::nullopt;
    return test::PillowDecode(reduced);
}

TEST(PortablePixmap, DecodesWhatPeersWrite) {
    int index = 0;
    for (const WrittenCase& c : kWritten) {
        SCOPED_TRACE(c.name);
        // Each case writes its own numbered file, so a case never decodes an earlier writer's
        // output.
        const std::string path = test::TempDir() + "/written" + std::to_string(index++) + ".pnm";
        ASSERT_EQ(test::Run(Shell(c.command, path)), 0);
        const std::vector<uint8_t> bytes = test::ReadFile(path);
        // Checking the magic first proves that the writer produced the intended plain or raw form
        // before any pixels are compared.
        ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 2), c.magic);
        const auto expected = Expected(path, c.oracle);
        ASSERT_TRUE(expected);
        const auto image = test::LoadBytes<TPPMGraphic>(bytes);
        const int difference = test::MaxDifference(test::ToRgba(*image), *expected);
        EXPECT_GE(difference, 0);
        EXPECT_LE(difference, c.tolerance);
        // The expected format depends only on the magic digit. P1/P4 give pf1bit, P2/P5 give
        // pf8bit, and P3/P6 give pf24bit. So 16-bit greymaps and pixmaps with a maximum of 65535
        // are still expected at 8 bits per channel.
        const TPixelFormat format = (c.magic[1] == '1' || c.magic[1] == '4')   ? TPixelFormat::pf1bit
                                    : (c.magic[1] == '2' || c.magic[1] == '5') ? TPixelFormat::pf8bit
                                                                               : TPixelFormat::pf24bit;
        EXPECT_EQ(image->PixelFormat(), format);
    }
}

// The netpbm raw pixmap of the colour source, split into header text and pixel bytes.
struct RawPixmap {
    // The last 37 × 23 × 3 = 2553 bytes of the file: one byte per sample, because the maximum is
    // 255.
    std::vector<uint8_t> pixels;
    // Pillow's decoding of the whole file, which every rebuilt header must reproduce exactly.
    RgbaImage expected;
};

// Built once and shared. The pixel bytes are cut from the end of the file, so whatever netpbm
// wrote before them is treated as the header and discarded.
const RawPixmap& Raw() {
    static const RawPixmap raw = [] {
        RawPixmap r;
        const std::string path = test::TempDir() + "/raw.ppm";
        EXPECT_EQ(test::Run(Shell("pngtopam $color | pamtopnm > $out", path)), 0);
        const std::vector<uint8_t> bytes = test::ReadFile(path);
        r.pixels.assign(bytes.end() - 37 * 23 * 3, bytes.end());
        r.expected = *test::PillowDecode(path);
        return r;
    }();
    return raw;
}

// Nothing is inserted between header and pixels, so each header must end with its own single
// separator byte.
std::vector<uint8_t> WithHeader(const std::string& header, const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    return bytes;
}

TEST(PortablePixmap, HeaderLayouts) {
    // The layouts covered are: the whole header on one line; a split header; comment lines,
    // including a bare "#" and a comment after the width; a comment touching the magic; tab and
    // CRLF separators; a lone CR; and a trailing space. In every case the header ends with exactly
    // one whitespace byte before the data.
    for (const std::string header : {"P6 37 23 255\n", "P6\n37 23 255\n", "P6\n# made by hand\n37 # width\n23\n#\n255\n",
                                     "P6# comment on the magic's line\n37\t23\r\n255\r", "P6\r\n37\r\n23\r\n255 "}) {
        SCOPED_TRACE(header);
        const auto image = test::LoadBytes<TPPMGraphic>(WithHeader(header, Raw().pixels));
        EXPECT_EQ(test::MaxDifference(test::ToRgba(*image), Raw().expected), 0);
    }
}

// A plain bitmap row of width 10 packs into two bytes, the second holding two pixels in its
// top bits; digits count one pixel each with or without separators.
TEST(PortablePixmap, PlainBitmapDigits) {
    // Row 0's digits are run together: 10110011 is 0xB3, and "10" puts 0x80 in the top bits of the
    // next byte. Row 1 reads the same eight digits spaced out, skips "# comment 0101" to the end
    // of the line, and then reads "1 1", giving 0xC0.
    const std::string text = "P1\n10 2\n1011001110\n1 0 1 1 0 0 1 1 # comment 0101\n 1 1\n";
    const auto image = test::LoadBytes<TPPMGraphic>(std::vector<uint8_t>(text.begin(), text.end()));
    ASSERT_EQ(image->PixelFormat(), TPixelFormat::pf1bit);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(image->ScanLine(y)[0], 0xB3) << y;
        // The mask keeps only the two pixels that exist; the padding bits of the second byte are
        // not checked.
        EXPECT_EQ(image->ScanLine(y)[1] & 0xC0, y == 0 ? 0x80 : 0xC0) << y;
    }
    // 1 is black.
    EXPECT_EQ(image->GetPixel(0, 0), TColor(0x000000));
    // Pixel 1 of row 0 comes from the digit 0, so it is white.
    EXPECT_EQ(image->GetPixel(1, 0), TColor(0xFFFFFF));
}

TEST(PortablePixmap, SamplesScaleByTheMaximum) {
    // A raw greymap of maximum 15 is not left dark; values above the maximum are white.
    const std::vector<uint8_t> grey = WithHeader("P5 4 1 15\n", {0, 7, 15, 200});
    const auto image = test::LoadBytes<TPPMGraphic>(grey);
    const RgbaImage rgba = test::ToRgba(*image);
    // Indices 0, 4, 8 and 12 are the red bytes of the four RGBA pixels. For grey, the red byte
    // equals the grey value.
    EXPECT_EQ(rgba.rgba[0], 0);
    // 7 × 255 / 15 = 119.
    EXPECT_EQ(rgba.rgba[4], 119);
    EXPECT_EQ(rgba.rgba[8], 255);
    EXPECT_EQ(rgba.rgba[12], 255);
    // Two bytes per sample, most significant first, above 255; rounded to the nearest level.
    const auto wide = test::LoadBytes<TPPMGraphic>(WithHeader("P6 1 1 1000\n", {0x01, 0xF4, 0x00, 0x02, 0x03, 0xE8}));
    const RgbaImage w = test::ToRgba(*wide);
    EXPECT_EQ((std::vector<int>{w.rgba[0], w.rgba[1], w.rgba[2]}), (std::vector<int>{128, 1, 255}));
}

TEST(PortablePixmap, Properties) {
    struct Case {
        std::string header;
        TColorScheme scheme;
        int bits, samples;
    };
    // A maximum above 255 means 16 bits per sample, even at 4095. PixelBits is the sample bits
    // times the sample count, so the P3 case expects 48.
    const Case cases[] = {{"P1 3 2\n", TColorScheme::csIndexed, 1, 1},
                          {"P4 3 2\n", TColorScheme::csIndexed, 1, 1},
                          {"P5 3 2 255\n", TColorScheme::csIndexed, 8, 1},
                          {"P2 3 2 65535\n", TColorScheme::csIndexed, 16, 1},
                          {"P6\n3 2\n255\n", TColorScheme::csRGB, 8, 3},
                          {"P3 3 2 4095\n", TColorScheme::csRGB, 16, 3}};
    for (const Case& c : cases) {
        // Forty ASCII '0' bytes follow each header. The plain forms read them as digits, and the
        // raw forms read them as sample bytes.
        const std::vector<uint8_t> bytes = WithHeader(c.header, std::vector<uint8_t>(40, '0'));
        TBytesStream stream(bytes.data(), bytes.size());
        TPPMGraphic image;
        ASSERT_TRUE(TPPMGraphic::CanLoad(stream)) << c.header;
        // CanLoad must rewind, because ReadImageProperties is handed the same stream and starts at
        // the magic.
        EXPECT_EQ(stream.Position(), 0);
        ASSERT_TRUE(image.ReadImageProperties(stream, 0)) << c.header;
        const TImageProperties& p = image.ImageProperties;
        EXPECT_EQ(p.ImageWidth, 3u);
        EXPECT_EQ(p.ImageHeight, 2u);
        EXPECT_EQ(p.Scheme, c.scheme) << c.header;
        EXPECT_EQ(p.SampleBits, c.bits) << c.header;
        EXPECT_EQ(p.SampleCount, c.samples) << c.header;
        EXPECT_EQ(p.PixelBits, c.bits * c.samples) << c.header;
        EXPECT_EQ(p.CompressionKind, TCompressionType::ctNone);
    }
}

TEST(PortablePixmap, ContentTest) {
    // Every probe also checks that CanLoad leaves the stream at position 0, whatever it answers.
    const auto can = [](const std::string& text) {
        TBytesStream stream(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        const bool result = TPPMGraphic::CanLoad(stream);
        EXPECT_EQ(stream.Position(), 0) << text;
        return result;
    };
    EXPECT_TRUE(can("P6 37 23 255 ......"));
    // Twelve bytes in all, which is accepted. The next probe has the same form but two digits
    // fewer.
    EXPECT_TRUE(can("P1\n2 2\n0101\n"));
    EXPECT_FALSE(can("P1\n2 2\n01\n"));  // 10 bytes: not more than 10
    // A P7 magic, a P0 magic, and a first byte other than 'P' are all refused.
    EXPECT_FALSE(can("P7\nWIDTH 2 HEIGHT 2"));
    EXPECT_FALSE(can("P0 2 2 255 ........"));
    EXPECT_FALSE(can("Q6 2 2 255 ........"));
}

// Returns the reader's Exception text, or "(loaded)" when loading succeeds. Any other exception
// type propagates and fails the test.
std::string MessageOf(const std::vector<uint8_t>& bytes) {
    try {
        test::LoadBytes<TPPMGraphic>(bytes);
    } catch (const Exception& e) {
        return e.what();
    }
    return "(loaded)";
}

TEST(PortablePixmap, Errors) {
    const std::string invalid = "Impossible de charger l'image. Format de fichier PBM, PGM ou PPM invalide ou inattendu.";
    const std::string truncated = "Erreur de lecture du flux dans le fichier PPM.";
    const auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    EXPECT_EQ(MessageOf(text("Q6 2 2 255\n123456789012")), invalid);
    EXPECT_EQ(MessageOf(text("P7\nWIDTH 2\nHEIGHT 2\nDEPTH 1\nMAXVAL 255\nENDHDR\n1234")), invalid);
    // A width of 0 is refused as invalid rather than loaded as an empty image.
    EXPECT_EQ(MessageOf(text("P5 0 2 255\n")), invalid);
    EXPECT_EQ(MessageOf(text("P5 2 2 0\n1234")), invalid);
    // 65536 exceeds what two bytes per sample can hold, so the file is invalid even though its
    // body is complete.
    EXPECT_EQ(MessageOf(text("P5 2 2 65536\n12345678")), invalid);
    // The file has no body, yet the size message is raised instead of the truncation message. It
    // names both dimensions.
    EXPECT_EQ(MessageOf(text("P5 100000 100000 255\n")), "Image trop grande (100000 x 100000).");
    EXPECT_EQ(MessageOf(text("P5 2 2 255\n123")), truncated);
    // Five of the six samples that a 2 × 1 pixmap needs.
    EXPECT_EQ(MessageOf(text("P3 2 1 255\n1 2 3 4 5")), truncated);
    // The data ends inside the header, before the maximum value, and this is reported as
    // truncation.
    EXPECT_EQ(MessageOf(text("P6 2 2")), truncated);
    // A non-digit straight after 'P' produces the integer conversion message, quoting the
    // offending text.
    EXPECT_EQ(MessageOf(text("Px 2 2 255\n")), "'x' n'est pas une valeur entière correcte");
}

// The buffer holds 4096 bytes; when the last fill brings fewer, the rest of the buffer still holds
// the previous fill's bytes, which must never be read as data.
TEST(PortablePixmap, NothingReadPastTheEnd) {
    // 2141 samples of the 2200 claimed: the second fill brings 200 bytes and leaves 3896 bytes of
    // the first behind it, enough for the missing samples.
    std::string text = "P2 2200 1 255\n";
    for (int i = 0; i < 2141; ++i) text += "7 ";
    // The header is 14 bytes, and 14 + 2141 × 2 = 4296.
    ASSERT_EQ(text.size(), 4096u + 200u);
    EXPECT_EQ(MessageOf(std::vector<uint8_t>(text.begin(), text.end())), "Erreur de lecture du flux dans le fichier PPM.");
    // 100 × 50 = 5000 samples are needed, but only 4500 bytes follow the 14-byte header. The
    // second fill brings 4514 − 4096 = 418 bytes, and this must still be reported as truncation.
    const std::vector<uint8_t> raw = WithHeader("P5 100 50 255\n", std::vector<uint8_t>(4500, 9));
    EXPECT_EQ(MessageOf(raw), "Erreur de lecture du flux dans le fichier PPM.");
}

// The registry gives the three extensions to this class, with their own texts, and the
// picture container loads through it.
TEST(PortablePixmap, Registered) {
    // Initializing the registry is required before the lookups below, and it is paired with
    // FinalizeFileFormats at the end of the test.
    InitializeFileFormats();
    for (const auto& [extension, text] : {std::pair{"ppm", "Images Portable pixel map"},
                                          {"pgm", "Images Portable gray map"},
                                          {"pbm", "Images Portable bitmap"}}) {
        EXPECT_EQ(FileFormatList->GraphicFromExtension(extension), GraphicClassOf<TPPMGraphic>()) << extension;
        EXPECT_EQ(TPicture::FindFileFormat(extension)->Description, text);
    }
    // The class's own description is distinct from the three per-extension texts.
    EXPECT_EQ(FileFormatList->GetDescription(GraphicClassOf<TPPMGraphic>()), "Images Portable map");
    // The upper-case extension must still lead to TPPMGraphic.
    const std::string path = test::TempDir() + "/picture.PGM";
    test::WriteFile(path, WithHeader("P5 2 1 255\n", {0, 255}));
    TPicture picture;
    picture.LoadFromFile(path);
    EXPECT_STREQ(picture.Graphic()->ClassName(), "TPPMGraphic");
    EXPECT_EQ(picture.Width(), 2);
    FinalizeFileFormats();
}

} // namespace
} // namespace vermaline
