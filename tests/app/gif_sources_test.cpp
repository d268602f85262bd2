// GIF files of other programs as sources of the batch: converted to BMP, each shows the pixels
// of Pillow's first-frame decode over the white of the new bitmap.
#include <gtest/gtest.h>

#include "tests/support/oracle.h"

namespace vermaline {
namespace {

// Pillow's pixels with what is transparent showing white.
test::RgbaImage OverWhite(test::RgbaImage image) {
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        const int alpha = image.rgba[i + 3];
        for (size_t c = 0; c < 3; ++c) image.rgba[i + c] = uint8_t((image.rgba[i + c] * alpha + 255 * (255 - alpha) + 127) / 255);
        image.rgba[i + 3] = 255;
    }
    return image;
}

TEST(GifSources, FilesOfImageMagickAndGifsicleConvertToTheirFirstFrameOverWhite) {
    const std::string in = test::TempDir(), out = test::TempDir();
    ASSERT_EQ(test::Run("/usr/bin/python3 " VERMALINE_SOURCE_DIR "/tests/app/gif_sources.py " + in), 0);
    const std::vector<std::string> names = test::ListFolder(in);
    ASSERT_EQ(names.size(), 10u);
    std::string inputs;
    for (const std::string& name : names) inputs += " " + in + "/" + name;
    ASSERT_EQ(test::Run(std::string(VERMALINE_CONVERT) + " -q -f bmp -o " + out + inputs), 0);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const auto expected = test::PillowDecode(in + "/" + name);
        const auto ours = test::PillowDecode(out + "/" + name.substr(0, name.size() - 4) + ".bmp");
        ASSERT_TRUE(expected);
        ASSERT_TRUE(ours);
        EXPECT_EQ(test::MaxDifference(*ours, OverWhite(*expected)), 0);
        bool seeThrough = false;
        for (size_t i = 3; i < expected->rgba.size(); i += 4) seeThrough |= expected->rgba[i] == 0;
        EXPECT_EQ(seeThrough, name.find("transparent") != std::string::npos);
    }
}

} // namespace
} // namespace vermaline
