// The Targa output of the batch ("Image TrueVision", ".tga"), and vermaline-convert -f tga.
#include <gtest/gtest.h>

#include "app/output_writers.h"
#include "platform/image/bitmap.h"
#include "tests/app/write_into.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

// 101 × 75 gradients that differ in each channel; 101 gives rows of odd length.
std::unique_ptr<TBitmap> Bands() {
    auto b = std::make_unique<TBitmap>(101, 75, TPixelFormat::pf24bit);
    for (int y = 0; y < 75; ++y)
        for (int x = 0; x < 101; ++x) b->SetPixel(x, y, RGB(uint8_t(40 + 2 * x), uint8_t(30 + 3 * y), x % 10 < 5 ? 120 : 20));
    return b;
}

TEST(TargaOutput, EveryColourChoiceWritesARunLengthTargaThatPillowOpens) {
    const std::string dir = test::TempDir();
    auto source = Bands();
    const test::RgbaImage drawn = test::ToRgba(*source);
    // imageType and depth are header bytes 2 and 16: type 10 is run-length true colour, type 9 is
    // run-length colour-mapped.
    struct Case {
        int colorIndex;
        uint8_t imageType, depth;
    } cases[] = {{0, 10, 24}, {1, 9, 8}, {2, 9, 8}, {3, 9, 8}, {4, 10, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colorIndex);
        TConversionOptions options;
        options.FormatIndex = static_cast<int>(TOutputFormat::ofTarga);
        options.ColorIndex = c.colorIndex;
        const auto written = test::WriteInto(*source, {101, 75}, dir, "bandes", options);
        ASSERT_TRUE(written);
        EXPECT_EQ(*written, dir + "/bandes.tga");
        const std::vector<uint8_t> bytes = test::ReadFile(*written);
        // The Targa header alone is 18 bytes.
        ASSERT_GT(bytes.size(), 18u);
        EXPECT_EQ(bytes[2], c.imageType);
        EXPECT_EQ(bytes[16], c.depth);
        // Descriptor bit 5 set: the first row stored is the top row.
        EXPECT_EQ(bytes[17], 0x20);
        const auto decoded = test::PillowDecode(*written);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, 101);
        EXPECT_EQ(decoded->height, 75);
        // Only the 24-bit choices keep every colour, so only they are compared pixel for pixel;
        // palette choices are checked for size alone.
        if (c.depth == 24) {
            EXPECT_EQ(test::MaxDifference(*decoded, drawn), 0);
        }
    }
    // Each case overwrites the same name, and no working file may remain beside it.
    EXPECT_EQ(test::ListFolder(dir), std::vector<std::string>{"bandes.tga"}) << "no temporary left";
}

TEST(TargaOutput, TheCommandLineWritesTheBytesOfTheBatchStep) {
    const std::string dir = test::TempDir();
    auto source = Bands();
    source->SaveToFile(dir + "/bandes.bmp");
    const std::string out = test::TempDir();
    // -c 256 is compared below with ColorIndex 3, so both must choose the same reduction and write
    // the same bytes.
    ASSERT_EQ(test::Run(std::string(VERMALINE_CONVERT) + " -q -f tga -c 256 -o " + out + " " + dir + "/bandes.bmp"), 0);
    TConversionOptions options;
    options.FormatIndex = static_cast<int>(TOutputFormat::ofTarga);
    options.ColorIndex = 3;
    // Written beside the source BMP in dir, so it does not overwrite the command line's file in
    // out.
    test::WriteInto(*source, {101, 75}, dir, "bandes", options);
    const std::vector<uint8_t> ours = test::ReadFile(dir + "/bandes.tga");
    EXPECT_FALSE(ours.empty());
    EXPECT_EQ(test::ReadFile(out + "/bandes.tga"), ours);
}

} // namespace
} // namespace vermaline
