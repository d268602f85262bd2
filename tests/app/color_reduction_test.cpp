// Colour reduction of the outputs through vermaline-convert: the fixed palettes and the octree
// exactly as before, optimised palettes against the fixed ones, the best quantizer, GIF colour
// tables sized to their colours and GIF transparency, each read back by Pillow, giflib or
// ImageMagick.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/app/cli_run.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

const std::string kSamples = std::string(VERMALINE_SOURCE_DIR) + "/samples/";

std::string Sha256(const std::string& path) { return test::Capture("sha256sum '" + path + "' | cut -c1-64"); }

// Peak signal-to-noise ratio of b against a over the colour channels, in decibels.
double Psnr(const test::RgbaImage& a, const test::RgbaImage& b) {
    EXPECT_EQ(a.rgba.size(), b.rgba.size());
    double sum = 0;
    size_t n = 0;
    for (size_t i = 0; i < std::min(a.rgba.size(), b.rgba.size()); ++i) {
        if (i % 4 == 3) continue;
        const double d = double(a.rgba[i]) - double(b.rgba[i]);
        sum += d * d;
        ++n;
    }
    return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * double(n) / sum);
}

// Digests of the files these commands wrote before optimised palettes, GIF tables sized to their
// colours and GIF transparency existed: the fixed palettes ("--palette fixed") and the octree
// ("--quantizer octree", the default) must still give them byte for byte.
TEST(ColorReduction, FixedPalettesAndTheOctreeGiveTheFilesTheyGaveBefore) {
    const struct {
        const char* arguments;
        const char* source;
        const char* output;
        const char* digest;
    } cases[] = {
        {"-f bmp -c mono --palette fixed", "plasma.jpg", "plasma.bmp", "4afec04afd70da9359d342c5e8667fb9595d92d82027d3690b482dbc1f9aa80b"},
        {"-f bmp -c 16 --palette fixed", "plasma.jpg", "plasma.bmp", "d885a34d685f1cea6871b5a5adc155d79d07f1d8c2dc111fdcc09c8ec2e3fd1c"},
        {"-f bmp -c 256 --palette fixed", "plasma.jpg", "plasma.bmp", "f6512034156fc04e1492344acde92d8a6d6cfbda781a542ecb6cfcc989c79d44"},
        {"-f bmp -c mono --palette fixed", "granite.sgi", "granite.bmp", "cb9c5a3ed43190ff4429071e4fee4bc6138e65421bfb92df95268600c01e7fca"},
        {"-f bmp -c 16 --palette fixed", "granite.sgi", "granite.bmp", "1a857fca7172547acda9f2f1774ccfb7a28105ccc247455f0e87c808ca938f59"},
        {"-f bmp -c 256 --palette fixed", "granite.sgi", "granite.bmp", "d0ab703e176024cf37993b9e518726047e62c19e02775d7efa25f1f1af84d78d"},
        {"-f tif -c mono --palette fixed", "plasma.jpg", "plasma.tif", "f0fee1401a6e551d5e052bf79c09783d8ffe2313db9f24ee1f84865235f1f3f5"},
        {"-f tif -c 16 --palette fixed", "plasma.jpg", "plasma.tif", "738f3d33d8464dbc3fdb9835da45773deaf74851866af77b5b744ffa3e0d1881"},
        {"-f tif -c 256 --palette fixed", "plasma.jpg", "plasma.tif", "48175567456fd890ab71308a10b3d0edc3f8727c8dfefeadb5f3ed0fa0ac065e"},
        {"-f tga -c mono --palette fixed", "plasma.jpg", "plasma.tga", "e0b9dae58c6a55c3ab809db79465ffd8adb810061c3f17136e58e255bcab9179"},
        {"-f tga -c 16 --palette fixed", "plasma.jpg", "plasma.tga", "86f26e8d5328b3ae3b6d79af12056133b1b1c9a5acb06e09108d409308114b02"},
        {"-f tga -c 256 --palette fixed", "plasma.jpg", "plasma.tga", "d6c47f0bef7451244512d1e634977d4e0ed8a8464e976eaf32855242b89ec38f"},
        {"-f png -c mono --palette fixed", "plasma.jpg", "plasma.png", "086bcf059ee96ca352064c72c024a8e93de79abf83cd111b3b72bb014b02eeb4"},
        {"-f png -c 16 --palette fixed", "plasma.jpg", "plasma.png", "3b245b0572d9e7f9dc41c5fd2216a6e1c1fd65951065122f3003997db7a26572"},
        {"-f png -c 256 --palette fixed", "plasma.jpg", "plasma.png", "b9ccdf0221661017487622bdc66584425468700d206ad9ef9d33971103ce5369"},
        {"-f gif -c 256", "plasma.jpg", "plasma.gif", "ec345c464bf7d39063f624faf83a87aca141a7446abb96da282a422e42246567"},
        {"-f gif -c 256 --quantizer octree --gif-dither floyd-steinberg", "plasma.jpg", "plasma.gif",
         "5dc8121211936aa7a8c354ccc56a7bbcc65552d0847113ca986e5f9d50508ce6"},
        {"-f gif", "plasma.jpg", "plasma.gif", "647cff917c39402a44195f2fc9ec2c2ed7c783c33f1ece037e304335c0057dc6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.arguments) + " " + c.source);
        const std::string out = test::TempDir();
        ASSERT_EQ(test::RunConvert(std::string(c.arguments) + " -q -o " + out + " " + kSamples + c.source).status, 0);
        EXPECT_EQ(Sha256(out + "/" + c.output), std::string(c.digest) + "\n");
    }
}

// The optimised palettes against the fixed ones on a photo (PSNR of Pillow's decodes against
// Pillow's decode of the photo). Both quantizers diffuse the error with Floyd-Steinberg, which
// costs PSNR: the octree gains more than 5 dB at 16 colours and more than 4 at 256, the best
// quantizer more than 5 at both; the bit depths are those of the choice.
TEST(ColorReduction, OptimisedPalettesBeatTheFixedOnesOnAPhoto) {
    const std::string out = test::TempDir(), photo = kSamples + "plasma.jpg";
    const auto source = test::PillowDecode(photo);
    ASSERT_TRUE(source);
    const auto psnr = [&](const std::string& arguments, const std::string& name) {
        const std::string dir = out + "/" + name;
        EXPECT_EQ(test::RunConvert("-q -f bmp " + arguments + " -o " + dir + " " + photo).status, 0);
        EXPECT_EQ(test::Capture("/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + dir +
                                "/plasma.bmp'); print(im.mode, len(im.getpalette()) // 3)\""),
                  "P " + std::string(arguments.find("-c 16") != std::string::npos ? "16" : "256") + "\n");
        const auto decoded = test::PillowDecode(dir + "/plasma.bmp");
        return decoded ? Psnr(*source, *decoded) : 0.0;
    };
    const struct {
        const char* colours;
        double octreeGain;
    } cases[] = {{"16", 5.0}, {"256", 4.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colours);
        const std::string depth = std::string("-c ") + c.colours;
        const double fixed = psnr(depth + " --palette fixed", std::string("fixed") + c.colours);
        EXPECT_GT(psnr(depth, std::string("octree") + c.colours), fixed + c.octreeGain);
        EXPECT_GT(psnr(depth + " --quantizer best", std::string("best") + c.colours), fixed + 5.0);
    }
}

// Monochrome by error diffusion keeps a texture's brightness where a threshold turns it white:
// the mean grey of Pillow's decode stays within 3 levels of the source's.
TEST(ColorReduction, OptimisedMonochromeKeepsATexturesBrightness) {
    const std::string out = test::TempDir(), granite = kSamples + "granite.sgi";
    ASSERT_EQ(test::RunConvert("-q -f bmp -c mono -o " + out + " " + granite).status, 0);
    const std::string mean = "/usr/bin/python3 -c \"import sys; from PIL import Image, ImageStat; "
                             "print(round(ImageStat.Stat(Image.open(sys.argv[1]).convert('L')).mean[0]))\" ";
    EXPECT_EQ(test::Capture("/usr/bin/python3 -c \"from PIL import Image; print(Image.open('" + out +
                            "/granite.bmp').mode)\""),
              "1\n");
    const int source = std::stoi(test::Capture(mean + granite));
    const int mono = std::stoi(test::Capture(mean + out + "/granite.bmp"));
    EXPECT_NEAR(mono, source, 3);
    EXPECT_LT(mono, 250) << "not all white";
}

// The best quantizer gives the same bytes whatever the run: twice in a row, and in parallel jobs.
TEST(ColorReduction, TheBestQuantizerIsDeterministic) {
    const std::string in = test::TempDir();
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        ASSERT_EQ(test::Run("cp " + kSamples + "plasma.jpg " + in + "/" + name), 0);
    for (const char* arguments : {"-f gif -c 256 --gif-dither floyd-steinberg", "-f gif -c 16", "-f gif",
                                  "-f bmp -c 256", "-f tga -c 16"}) {
        SCOPED_TRACE(arguments);
        const std::string one = test::TempDir(), two = test::TempDir();
        const std::string common = std::string(arguments) + " -q --quantizer best ";
        ASSERT_EQ(test::RunConvert(common + "-j 1 -o " + one + " " + in + "/a.jpg").status, 0);
        ASSERT_EQ(test::RunConvert(common + "-j 3 -o " + two + " " + in + "/a.jpg " + in + "/b.jpg " + in + "/c.jpg").status, 0);
        for (const char* name : {"a", "b", "c"}) {
            const std::string extension = std::string(arguments).substr(3, 3);
            EXPECT_EQ(test::ReadFile(two + "/" + name + "." + extension), test::ReadFile(one + "/a." + extension)) << name;
        }
    }
}

// GIF colour tables hold what the pixels use: 2 entries and the smallest code size (2) for
// monochrome, 16 for 16 colours. The file's own fields say so, giflib's giftext reads them, and
// Pillow, ImageMagick and giflib's gif2rgb decode the same pixels.
TEST(ColorReduction, GifTablesAreSizedToTheirColours) {
    const std::string out = test::TempDir();
    const struct {
        const char* colours;
        int entries;
    } cases[] = {{"mono", 2}, {"16", 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colours);
        const std::string dir = out + "/" + c.colours, gif = dir + "/plasma.gif";
        ASSERT_EQ(test::RunConvert(std::string("-q -f gif --quantizer best -c ") + c.colours + " -o " + dir + " " + kSamples +
                                   "plasma.jpg")
                      .status,
                  0);
        const std::vector<uint8_t> bytes = test::ReadFile(gif);
        const int bits = c.entries == 2 ? 1 : 4;
        ASSERT_GT(bytes.size(), size_t(23 + 3 * c.entries));
        EXPECT_EQ(bytes[22], 0x80 | (bits - 1)) << "local table size";
        EXPECT_EQ(bytes[23 + 3 * c.entries], std::max(2, bits)) << "LZW minimum code size";
        EXPECT_NE(test::Capture("giftext '" + gif + "' | grep -c 'BitsPerPixel = " + std::to_string(bits) + "'"), "0\n");
        const auto pillow = test::PillowDecode(gif), magick = test::MagickDecode(gif);
        ASSERT_TRUE(pillow);
        ASSERT_TRUE(magick);
        EXPECT_EQ(test::MaxDifference(*pillow, *magick), 0);
        const std::string rgb = dir + "/rgb";
        ASSERT_EQ(test::Run("gif2rgb -1 -o " + rgb + " '" + gif + "'"), 0);
        std::vector<uint8_t> pillowRgb;
        for (size_t i = 0; i < pillow->rgba.size(); ++i)
            if (i % 4 != 3) pillowRgb.push_back(pillow->rgba[i]);
        EXPECT_EQ(test::ReadFile(rgb), pillowRgb);
    }
}

// A transparent PNG becomes a GIF89a whose transparent pixels are those under half opacity:
// Pillow reads the transparent index at exactly those places and the other pixels composited
// over the background; with 256 colours every entry of the table is in use before one is freed
// for transparency. A PNG whose alpha is opaque everywhere gives the file of its opaque copy.
TEST(ColorReduction, GifKeepsBinaryTransparency) {
    const std::string dir = test::TempDir();
    // Left half: a gradient of 40 x 40 = 1600 colours with one white pixel, the colour under the
    // transparent ones; the right: red at alpha 255, 200 (over white), 100 and 0, in four bands.
    ASSERT_EQ(test::Run("/usr/bin/python3 -c \"\nfrom PIL import Image\nim = Image.new('RGBA', (80, 40))\n"
                        "for y in range(40):\n  for x in range(80):\n"
                        "    im.putpixel((x, y), (x * 6, y * 6, 128, 255) if x < 40 else (255, 0, 0, (255, 200, 100, 0)[y // 10]))\n"
                        "im.putpixel((0, 0), (255, 255, 255, 255))\n"
                        "im.save('" + dir + "/alpha.png')\nim.convert('RGB').save('" + dir + "/opaque.png')\n"
                        "im.convert('RGB').convert('RGBA').save('" + dir + "/solid.png')\n\""),
              0);
    const struct {
        const char* arguments;
        const char* reds;   // the colours of the red bands at alpha 255 and 200, when checked
        bool fullTable;     // every one of 256 indices in use
    } cases[] = {
        {"-c same", nullptr, false},
        {"-c mono", nullptr, false},
        {"-c 16", nullptr, false},
        // Red, and red at 200 over white: (255, 55, 55).
        {"-c 256", "(255, 0, 0) (255, 55, 55)", false},
        // The refined palette fills all 256 entries with opaque colours: the least used one is
        // given up for transparency.
        {"-c 256 --quantizer best", nullptr, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].arguments);
        const std::string out = dir + "/" + std::to_string(i);
        ASSERT_EQ(test::RunConvert(std::string("-q -f gif ") + cases[i].arguments + " -o " + out + " " + dir + "/alpha.png").status, 0);
        const std::string gif = out + "/alpha.gif";
        const std::vector<uint8_t> bytes = test::ReadFile(gif);
        ASSERT_GE(bytes.size(), 6u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
        // Per pixel: T when Pillow gives the transparent index, else '.'; then the colours Pillow
        // decodes in the red bands at alpha 255 and 200, and the number of indices used.
        const std::string seen = test::Capture(
            "/usr/bin/python3 -c \"\nfrom PIL import Image\nim = Image.open('" + gif + "')\nt = im.info['transparency']\n"
            "rgb = im.convert('RGB')\nprint(''.join('T' if im.getpixel((x, y)) == t else '.' for y in range(40) for x in range(80)))\n"
            "print(*[rgb.getpixel((60, y)) for y in (5, 15)], len(set(im.getdata())))\n\"");
        std::string expected;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 80; ++x) expected += x >= 40 && y >= 20 ? 'T' : '.';
        ASSERT_EQ(seen.substr(0, expected.size()), expected);
        const std::string after = seen.substr(expected.size() + 1);
        if (cases[i].reds) {
            EXPECT_EQ(after.substr(0, after.rfind(' ')), cases[i].reds);
        }
        if (cases[i].fullTable) {
            EXPECT_EQ(after.substr(after.rfind(' ') + 1), "256\n");
        }
    }
    // Opaque everywhere: the bytes of the RGB file.
    for (const char* colours : {"same", "256"}) {
        const std::string a = dir + "/solid-" + colours, b = dir + "/rgb-" + colours;
        ASSERT_EQ(test::RunConvert(std::string("-q -f gif -c ") + colours + " -o " + a + " " + dir + "/solid.png").status, 0);
        ASSERT_EQ(test::RunConvert(std::string("-q -f gif -c ") + colours + " -o " + b + " " + dir + "/opaque.png").status, 0);
        EXPECT_EQ(test::ReadFile(a + "/solid.gif"), test::ReadFile(b + "/opaque.gif")) << colours;
    }
}

} // namespace
} // namespace vermaline
