// Sources that carry transparency come out of the batch composited over white, as ImageMagick's
// flattening shows them: vermaline-convert to BMP against convert FILE -background white -flatten.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/oracle.h"

namespace vermaline {
namespace {

TEST(Transparency, EverySourceKindIsFlattenedOverWhiteAsImageMagickFlattensIt) {
    const std::string dir = test::TempDir();
    // A picture of partial, no and full alpha, then written by the peers in each kind.
    ASSERT_EQ(test::Run("convert -size 19x13 gradient:red-navy -alpha set -channel A -fx 'i/w' +channel -depth 8 '" + dir +
                        "/rgba.png'"),
              0);
    const std::string source = dir + "/rgba.png";
    struct Case {
        const char* name;
        std::string command;
    };
    const std::string py = "/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + source + "'); ";
    const Case cases[] = {
        {"rgba.png", ""},
        {"grey_alpha.png", "convert '" + source + "' -colorspace gray -type grayscalealpha '$F'"},
        {"grey_alpha16.png", "convert '" + source + "' -colorspace gray -type grayscalealpha -depth 16 '$F'"},
        {"palette_alpha.png", py + "im.convert('RGB').quantize(12).save('$F', transparency=bytes(range(0, 240, 20)))\""},
        {"key.png", py + "c = im.convert('RGB'); c.save('$F', transparency=c.getpixel((3, 4)))\""},
        {"rgba.tga", py + "im.save('$F', rle=True, orientation=1)\""},  // top row first: ImageMagick keeps rows as stored
        {"transparent.gif", "convert '" + source + "' -channel A -threshold 50% +channel '$F'"},
        {"alpha.bmp", "convert '" + source + "' BMP:'$F'"},
        {"alpha.ico", "convert '" + source + "' '$F'"},
        {"rgba.sgi", "convert '" + source + "' '$F'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name;
        if (!c.command.empty()) {
            std::string command = c.command;
            for (size_t at; (at = command.find("$F")) != std::string::npos;) command.replace(at, 2, path);
            ASSERT_EQ(test::Run(command), 0) << command;
        }
        const std::string out = dir + "/out";
        ASSERT_EQ(test::Run(std::string(VERMALINE_CONVERT) + " -q -f bmp -o '" + out + "' '" + path + "'"), 0);
        const std::string name = c.name;
        const auto ours = test::MagickDecode(out + "/" + name.substr(0, name.rfind('.')) + ".bmp");
        const auto expected = test::MagickFlattened(path);
        ASSERT_TRUE(ours);
        ASSERT_TRUE(expected);
        // 16-bit samples are blended at 8 bits here, at 16 by ImageMagick.
        EXPECT_LE(test::MaxDifference(*ours, *expected), name.find("16") != std::string::npos ? 2 : 1);
    }
}

} // namespace
} // namespace vermaline
