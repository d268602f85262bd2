// The PNG output ("Image PNG", ".png") of the batch and of vermaline-convert -f png, read back by
// Pillow and checked by pngcheck: every colour choice, transparency kept, the deflate levels.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/output_writers.h"
#include "writers/png_output.h"
#include "platform/image/bitmap.h"
#include "base/exceptions.h"
#include "platform/system/stream.h"
#include "tests/app/write_into.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

const std::string kConvert = VERMALINE_CONVERT;

// 101 x 75 (rows of an odd length in every depth) of gradients, different in each channel.
std::unique_ptr<TBitmap> Bands() {
    auto b = std::make_unique<TBitmap>(101, 75, TPixelFormat::pf24bit);
    for (int y = 0; y < 75; ++y)
        for (int x = 0; x < 101; ++x) b->SetPixel(x, y, RGB(uint8_t(40 + 2 * x), uint8_t(30 + 3 * y), x % 10 < 5 ? 120 : 20));
    return b;
}

// pngcheck's description of a valid file ("101x75, 8-bit palette"); its complaint otherwise.
std::string PngCheck(const std::string& path) {
    const std::string out = test::Capture("pngcheck " + path + " 2>&1");
    const size_t open = out.find('('), end = out.find(", non-interlaced");
    if (out.rfind("OK: ", 0) != 0 || open == std::string::npos || end == std::string::npos) return out;
    return out.substr(open + 1, end - open - 1);
}

int Status(const std::string& arguments) { return test::Run(kConvert + " -q " + arguments + " 2>/dev/null"); }

// Runs a Pillow program with the path as sys.argv[1].
void Pillow(const std::string& program, const std::string& path) {
    ASSERT_EQ(test::Run("/usr/bin/python3 -c \"" + program + "\" " + path), 0) << program;
}

// Colour where a pixel is not fully transparent, and alpha everywhere: the colour under alpha 0
// is no part of the picture.
int MaxVisibleDifference(const test::RgbaImage& a, const test::RgbaImage& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    int worst = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        const int channels = a.rgba[i + 3] == 0 && b.rgba[i + 3] == 0 ? 0 : 3;
        for (int c = 0; c < channels; ++c) worst = std::max(worst, std::abs(a.rgba[i + c] - b.rgba[i + c]));
        worst = std::max(worst, std::abs(a.rgba[i + 3] - b.rgba[i + 3]));
    }
    return worst;
}

TEST(PngOutput, EveryColourChoiceGivesThePixelsOfTheBitmapOutput) {
    ASSERT_TRUE(test::HaveTool("pngcheck")) << "scripts/setup installs it";
    const std::string dir = test::TempDir();
    auto source = Bands();
    const struct {
        int colorIndex;
        const char* layout;
    } cases[] = {{0, "101x75, 24-bit RGB"},
                 {1, "101x75, 1-bit palette"},
                 {2, "101x75, 4-bit palette"},
                 {3, "101x75, 8-bit palette"},
                 {4, "101x75, 24-bit RGB"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colorIndex);
        TConversionOptions options;
        options.ColorIndex = c.colorIndex;
        options.FormatIndex = static_cast<int>(TOutputFormat::ofBitmap);
        ASSERT_TRUE(test::WriteInto(*source, {101, 75}, dir, "bandes", options));
        options.FormatIndex = static_cast<int>(TOutputFormat::ofPng);
        const auto written = test::WriteInto(*source, {101, 75}, dir, "bandes", options);
        ASSERT_TRUE(written);
        EXPECT_EQ(*written, dir + "/bandes.png");
        EXPECT_EQ(PngCheck(*written), c.layout);
        const auto png = test::PillowDecode(*written);
        const auto bmp = test::PillowDecode(dir + "/bandes.bmp");
        ASSERT_TRUE(png && bmp);
        EXPECT_EQ(test::MaxDifference(*png, *bmp), 0);
    }
    EXPECT_EQ(test::ListFolder(dir), (std::vector<std::string>{"bandes.bmp", "bandes.png"})) << "no temporary left";
}

// Indexed bitmaps take the smallest depth that holds their palette, whatever their own depth.
TEST(PngOutput, PaletteImagesTakeTheDepthTheirPaletteNeeds) {
    const std::string dir = test::TempDir();
    const struct {
        TPixelFormat format;
        int colours;
        const char* layout;
    } cases[] = {{TPixelFormat::pf1bit, 2, "13x5, 1-bit palette"},  {TPixelFormat::pf4bit, 2, "13x5, 1-bit palette"},
                 {TPixelFormat::pf4bit, 3, "13x5, 2-bit palette"},  {TPixelFormat::pf8bit, 4, "13x5, 2-bit palette"},
                 {TPixelFormat::pf8bit, 16, "13x5, 4-bit palette"}, {TPixelFormat::pf8bit, 17, "13x5, 8-bit palette"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        TBitmap bitmap(13, 5, c.format);
        std::vector<TPaletteEntry> palette;
        for (int i = 0; i < c.colours; ++i)
            palette.push_back({uint8_t(i * 255 / (c.colours - 1)), uint8_t(255 - i * 13), uint8_t(i * 7), 0});
        bitmap.SetPaletteEntries(palette);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 13; ++x) {
                const TPaletteEntry& e = palette[static_cast<size_t>(x * 3 + y) % palette.size()];
                bitmap.SetPixel(x, y, RGB(e.peRed, e.peGreen, e.peBlue));
            }
        {
            TFileStream file(dir + "/p.png", TFileMode::fmCreate);
            SavePngToStream(bitmap, file, kDefaultPngLevel);
        }
        EXPECT_EQ(PngCheck(dir + "/p.png"), c.layout);
        const auto decoded = test::PillowDecode(dir + "/p.png");
        ASSERT_TRUE(decoded);
        EXPECT_EQ(test::MaxDifference(*decoded, test::ToRgba(bitmap)), 0);
    }
}

// PNG keeps what the source leaves transparent, in part or wholly; the other formats flatten it.
TEST(PngOutput, TransparencyOfTheSourceIsKept) {
    const std::string in = test::TempDir(), out = test::TempDir();
    ASSERT_EQ(test::Run("convert -size 8x8 xc:'rgba(255,0,0,0.5)' PNG32:" + in + "/moitie.png"), 0);
    // Every alpha from 0 to 255 over changing colours.
    Pillow("import sys; from PIL import Image; im = Image.new('RGBA', (16, 16)); "
           "im.putdata([(x * 16, 255 - y * 16, (x * y) % 256, x * 16 + y) for y in range(16) for x in range(16)]); "
           "im.putpixel((15, 15), (1, 2, 3, 255)); im.save(sys.argv[1])",
           in + "/rampe.png");
    // A key colour (tRNS of an RGB file) and a GIF's transparent index.
    Pillow("import sys; from PIL import Image; im = Image.new('RGB', (6, 4), (0, 0, 255)); "
           "im.putpixel((1, 1), (255, 0, 0)); im.putpixel((4, 2), (255, 0, 0)); im.save(sys.argv[1], transparency=(255, 0, 0))",
           in + "/cle.png");
    Pillow("import sys; from PIL import Image; im = Image.new('P', (6, 4), 1); im.putpalette([0, 0, 0, 0, 200, 0, 9, 9, 9]); "
           "im.putpixel((2, 3), 0); im.putpixel((5, 0), 2); im.save(sys.argv[1], transparency=0)",
           in + "/index.gif");
    // An alpha channel that is opaque everywhere: nothing to keep.
    Pillow("import sys; from PIL import Image; Image.new('RGBA', (5, 3), (10, 20, 30, 255)).save(sys.argv[1])", in + "/opaque.png");

    ASSERT_EQ(Status("-f png -o " + out + " " + in + "/moitie.png " + in + "/rampe.png " + in + "/cle.png " + in +
                     "/index.gif " + in + "/opaque.png"),
              0);
    const struct {
        const char* name;
        const char* layout;
    } cases[] = {{"moitie", "8x8, 32-bit RGB+alpha"}, {"rampe", "16x16, 32-bit RGB+alpha"},
                 {"cle", "6x4, 32-bit RGB+alpha"},    {"index", "6x4, 32-bit RGB+alpha"},
                 {"opaque", "5x3, 24-bit RGB"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = in + "/" + c.name + (c.name == std::string("index") ? ".gif" : ".png");
        const std::string written = out + "/" + c.name + ".png";
        EXPECT_EQ(PngCheck(written), c.layout);
        const auto theirs = test::PillowDecode(source);
        const auto ours = test::PillowDecode(written);
        ASSERT_TRUE(theirs && ours);
        EXPECT_EQ(MaxVisibleDifference(*ours, *theirs), 0);
    }

    // Enlarged, a uniform half-transparent red stays that red at that alpha.
    ASSERT_EQ(Status("-f png -s 300% -o " + out + " " + in + "/moitie.png"), 0);
    const auto enlarged = test::PillowDecode(out + "/moitie.png");
    ASSERT_TRUE(enlarged);
    EXPECT_EQ(enlarged->width, 24);
    for (size_t i = 0; i < enlarged->rgba.size(); i += 4) {
        ASSERT_EQ(enlarged->rgba[i], 255) << i / 4;
        ASSERT_EQ(enlarged->rgba[i + 1] + enlarged->rgba[i + 2], 0) << i / 4;
        ASSERT_NEAR(enlarged->rgba[i + 3], 128, 1) << i / 4;
    }

    // A palette PNG, and every other format, is the picture flattened over white.
    ASSERT_EQ(Status("-f png -c 256 -o " + out + " " + in + "/moitie.png"), 0);
    EXPECT_EQ(PngCheck(out + "/moitie.png"), "8x8, 8-bit palette");
    ASSERT_EQ(Status("-f bmp -o " + out + " " + in + "/moitie.png"), 0);
    const auto flat = test::PillowDecode(out + "/moitie.bmp");
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->rgba[0], 255);
    EXPECT_NEAR(flat->rgba[1], 127, 1);
    EXPECT_EQ(flat->rgba[3], 255);
}

TEST(PngOutput, EveryLevelFromStoredToSmallestReadsBackTheSame) {
    const std::string in = test::TempDir(), out = test::TempDir();
    auto source = Bands();
    source->SaveToFile(in + "/bandes.bmp");
    const auto expected = test::ToRgba(*source);
    std::vector<uintmax_t> sizes;
    for (int level : {0, 1, 6, 9}) {
        SCOPED_TRACE(level);
        ASSERT_EQ(Status("-f png --png-level " + std::to_string(level) + " -o " + out + " " + in + "/bandes.bmp"), 0);
        EXPECT_EQ(PngCheck(out + "/bandes.png"), "101x75, 24-bit RGB");
        const auto decoded = test::PillowDecode(out + "/bandes.png");
        ASSERT_TRUE(decoded);
        EXPECT_EQ(test::MaxDifference(*decoded, expected), 0);
        sizes.push_back(std::filesystem::file_size(out + "/bandes.png"));
    }
    EXPECT_GT(sizes[0], 75u * (1 + 101 * 3)) << "level 0 stores the rows";
    EXPECT_LT(sizes[3], sizes[0] / 4);
    EXPECT_LE(sizes[3], sizes[1]);

    // The command line writes the bytes of the batch step: the dialog's level when it was
    // accepted, level 6 when it was not.
    TConversionOptions options;
    options.FormatIndex = static_cast<int>(TOutputFormat::ofPng);
    options.Png.Level = 0;
    const struct {
        bool accepted;
        const char* arguments;
    } cases[] = {{false, ""}, {true, "--png-level 0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        options.PngAccepted = c.accepted;
        test::WriteInto(*source, {101, 75}, in, "bandes", options);
        ASSERT_EQ(Status(std::string("-f png ") + c.arguments + " -o " + out + " " + in + "/bandes.bmp"), 0);
        EXPECT_EQ(test::ReadFile(out + "/bandes.png"), test::ReadFile(in + "/bandes.png"));
    }
    EXPECT_NE(test::Capture(kConvert + " --help").find("--png-level"), std::string::npos);
}

// A level outside zlib's scale stops the file before anything is written; an existing file of
// that name stays as it was.
TEST(PngOutput, ARefusedLevelKeepsTheExistingFile) {
    const std::string dir = test::TempDir();
    const std::vector<uint8_t> old = {'a', 'n', 'c', 'i', 'e', 'n'};
    test::WriteFile(dir + "/bandes.png", old);
    TConversionOptions options;
    options.FormatIndex = static_cast<int>(TOutputFormat::ofPng);
    options.PngAccepted = true;
    for (int level : {-1, 10}) {
        options.Png.Level = level;
        try {
            test::WriteInto(*Bands(), {101, 75}, dir, "bandes", options);
            ADD_FAILURE() << level << ": no error";
        } catch (const EInvalidGraphicOperation& e) {
            EXPECT_EQ(e.what(), Format(messages::kInvalidPngLevel, level));
        }
        EXPECT_EQ(test::ReadFile(dir + "/bandes.png"), old);
        EXPECT_EQ(test::ListFolder(dir), std::vector<std::string>{"bandes.png"});
    }
    TMemoryStream stream;
    EXPECT_THROW(SavePngToStream(*Bands(), stream, 10), EInvalidGraphicOperation);
    EXPECT_EQ(stream.Size(), 0);
}

} // namespace
} // namespace vermaline
