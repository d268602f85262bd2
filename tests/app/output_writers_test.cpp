// The output writers, checked with other programs: Pillow and libtiff read what we write.
#include <gtest/gtest.h>

#include "app/output_writers.h"
#include "platform/image/bitmap.h"
#include "base/exceptions.h"
#include "platform/system/file_names.h"
#include "readers/jpeg/jpeg_image.h"
#include "readers/metafile/metafile.h"
#include "tests/app/write_into.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

// A 101 x 75 picture of smooth gradients (which JPEG keeps close), different in each channel
// so that swapped channels or rows show.
std::unique_ptr<TBitmap> Bands() {
    auto b = std::make_unique<TBitmap>(101, 75, TPixelFormat::pf24bit);
    // Red runs from 40 to 240 across and green from 30 to 252 down, while blue stays at 120. Each
    // channel has its own pattern, so swapped channels or flipped rows change the pixels.
    for (int y = 0; y < 75; ++y)
        for (int x = 0; x < 101; ++x) b->SetPixel(x, y, RGB(uint8_t(40 + 2 * x), uint8_t(30 + 3 * y), 120));
    return b;
}

// The size in pixels at 96 dpi that Pillow reads from a metafile's header (Pillow gives WMF
// sizes in points, and EMF frames count their last unit inclusively, hence the rounding).
std::pair<int, int> PillowMetafileSize(const std::string& path) {
    // The script opens the file with Pillow and prints its width and height. WMF sizes are scaled
    // by 96/72, so 600 points give 800 pixels; EMF sizes get 0.5 added before rounding.
    const std::string text = test::Capture(
        "/usr/bin/python3 -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
        "k = 96 / 72 if sys.argv[1].endswith(\".wmf\") else 1; print(*[round(v * k + 0.5 * (k == 1)) for v in im.size])' " +
        path + " 2>&1");
    int w = 0, h = 0;
    // The capture includes stderr. On a Python error no number parses, w and h stay 0, and the
    // size comparison fails.
    std::sscanf(text.c_str(), "%d %d", &w, &h);
    return {w, h};
}

TEST(OutputWriters, BitmapJpegAndTiffOpenInPillowWithTheDrawnPixels) {
    const std::string dir = test::TempDir();
    auto source = Bands();
    // The target size below equals the source's, so each decoded file must match the source's own
    // pixels.
    const test::RgbaImage expected = test::ToRgba(*source);
    // JPEG is the only lossy format here; its tolerance of 12 allows for quantisation on these
    // smooth gradients.
    struct Case {
        TOutputFormat format;
        const char* file;
        int tolerance;
    } cases[] = {{TOutputFormat::ofBitmap, "/bandes.bmp", 0},
                 {TOutputFormat::ofJpeg, "/bandes.jpg", 12},
                 {TOutputFormat::ofTiff, "/bandes.tif", 0}};
    for (const Case& c : cases) {
        TConversionOptions options;
        options.FormatIndex = static_cast<int>(c.format);
        const auto written = test::WriteInto(*source, {101, 75}, dir, "bandes", options);
        ASSERT_TRUE(written);
        EXPECT_EQ(*written, dir + c.file);
        const auto decoded = test::PillowDecode(*written);
        ASSERT_TRUE(decoded) << c.file;
        EXPECT_LE(test::MaxDifference(*decoded, expected), c.tolerance) << c.file;
    }
    // The folder holds one file for each format and nothing else.
    EXPECT_EQ(test::ListFolder(dir), (std::vector<std::string>{"bandes.bmp", "bandes.jpg", "bandes.tif"})) << "no temporary left";
    // libtiff's tiffinfo must report the size exactly once, on the line where it prints width and
    // length together.
    EXPECT_EQ(test::Capture("tiffinfo " + dir + "/bandes.tif 2>&1 | grep -c 'Image Width: 101 Image Length: 75'"), "1\n");
}

TEST(OutputWriters, JpegTakesTheDialogSettingsOnlyWhenAccepted) {
    const std::string dir = test::TempDir();
    auto source = Bands();
    TConversionOptions options;
    options.FormatIndex = static_cast<int>(TOutputFormat::ofJpeg);
    options.Jpeg.Rate = "50";
    options.Jpeg.Grayscale = true;
    // Without JpegAccepted, the rate of 50 and the grayscale setting are ignored, so identify
    // reports quality 90 and sRGB.
    test::WriteInto(*source, {101, 75}, dir, "refuse", options);
    options.JpegAccepted = true;
    test::WriteInto(*source, {101, 75}, dir, "accepte", options);
    EXPECT_EQ(test::Capture("identify -format '%Q %[colorspace]' " + dir + "/refuse.jpg"), "90 sRGB");
    EXPECT_EQ(test::Capture("identify -format '%Q %[colorspace]' " + dir + "/accepte.jpg"), "50 Gray");
    // A rate that is not an integer makes WriteInto throw EConvertError, and no file is left under
    // that name.
    options.Jpeg.Rate = "beaucoup";
    EXPECT_THROW(test::WriteInto(*source, {101, 75}, dir, "lettres", options), EConvertError);
    EXPECT_FALSE(FileExists(dir + "/lettres.jpg"));
}

TEST(OutputWriters, ColoursSetTheDepthOfBitmapAndTiffOnly) {
    const std::string dir = test::TempDir();
    auto source = Bands();
    struct Case {
        int colorIndex;
        int bmpBits;
        const char* tiffBits;   // tiffinfo's Bits/Sample
    } cases[] = {{0, 24, "8"}, {2, 4, "4"}, {3, 8, "8"}, {4, 24, "8"}};
    for (const Case& c : cases) {
        // With FormatIndex at its default, WriteInto writes c.bmp, which the read below expects.
        TConversionOptions options;
        options.ColorIndex = c.colorIndex;
        test::WriteInto(*source, {101, 75}, dir, "c", options);
        const std::vector<uint8_t> bmp = test::ReadFile(dir + "/c.bmp");
        ASSERT_GT(bmp.size(), 30u);
        // Byte 28 of a BMP is the bits-per-pixel field of its info header (14 bytes of file header
        // plus offset 14). Couleurs 2 gives 4 bits, 3 gives 8, and 0 and 4 keep 24.
        EXPECT_EQ(bmp[28], c.bmpBits) << c.colorIndex;
        ASSERT_TRUE(test::PillowDecode(dir + "/c.bmp"));
        // Only the format changes, so the TIFF's bits per sample follow the same Couleurs index.
        options.FormatIndex = static_cast<int>(TOutputFormat::ofTiff);
        test::WriteInto(*source, {101, 75}, dir, "c", options);
        EXPECT_NE(test::Capture("tiffinfo " + dir + "/c.tif 2>&1 | grep 'Bits/Sample: " + c.tiffBits + "'"), "")
            << c.colorIndex;
    }
}

TEST(OutputWriters, MetafilesTakeTheirSizeFromTheDialogFields) {
    const std::string dir = test::TempDir();
    auto source = Bands();
    TConversionOptions options;
    options.FormatIndex = static_cast<int>(TOutputFormat::ofEnhancedMetafile);
    // The size comes from the metafile fields even while MetafileAccepted is false, and it
    // replaces the 101 × 75 target.
    options.Metafile.Width = "800";
    options.Metafile.Height = "600";
    test::WriteInto(*source, {101, 75}, dir, "m", options);
    TMetafile emf;
    emf.LoadFromFile(dir + "/m.emf");
    EXPECT_EQ(emf.Width(), 800);
    EXPECT_EQ(emf.Height(), 600);
    EXPECT_EQ(emf.CreatedBy(), "") << "creator only from an accepted dialog";
    EXPECT_EQ(PillowMetafileSize(dir + "/m.emf"), std::make_pair(800, 600));

    options.MetafileAccepted = true;
    test::WriteInto(*source, {101, 75}, dir, "m", options);
    emf.LoadFromFile(dir + "/m.emf");
    // Once accepted, the dialog also supplies the creator and the description.
    EXPECT_EQ(emf.CreatedBy(), "Q.Z.M.");
    EXPECT_EQ(emf.Description(), "Fichier généré par QZM");

    // Written as WMF with the same options, the size stays 800 × 600 and the file is not enhanced.
    options.FormatIndex = static_cast<int>(TOutputFormat::ofWindowsMetafile);
    test::WriteInto(*source, {101, 75}, dir, "m", options);
    EXPECT_EQ(PillowMetafileSize(dir + "/m.wmf"), std::make_pair(800, 600));
    TMetafile wmf;
    wmf.LoadFromFile(dir + "/m.wmf");
    EXPECT_EQ(wmf.Width(), 800);
    EXPECT_FALSE(wmf.Enhanced());
}

// An index outside the list (no entry selected, or a stored index out of range) writes nothing.
TEST(OutputWriters, IndicesOutsideTheListWriteNothing) {
    const std::string dir = test::TempDir();
    auto source = Bands();
    // -1 stands for no selection, and kOutputFormatCount is one past the last entry; for both,
    // WriteInto returns nothing.
    for (int index : {-1, kOutputFormatCount}) {
        TConversionOptions options;
        options.FormatIndex = index;
        EXPECT_FALSE(test::WriteInto(*source, {101, 75}, dir, "x", options)) << index;
    }
    // Neither index left a file behind.
    EXPECT_TRUE(test::ListFolder(dir).empty());
}

} // namespace
} // namespace vermaline
