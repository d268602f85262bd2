// The Alias/Wavefront reader on files built from the format's description by build_fixture.py
// (no program here writes RLA, and the ImageMagick installed here fails on every RLA file it is
// given: its column counter is not reset between rows). Each built file comes with the image it
// holds, decoded here by ImageMagick from a plain PPM or PAM.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "color/color_errors.h"
#include "formats/file_format_list.h"
#include "base/exceptions.h"
#include "platform/image/picture.h"
#include "readers/alias_wavefront.h"
#include "tests/readers/fixture_builder.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

struct BuiltCase {
    const char* name;
    const char* options;     // build_fixture.py rla OUT <options>
    TPixelFormat format;
    int tolerance;           // the gamma table rounds where the builder computes in double
};

const BuiltCase kBuilt[] = {
    {"rgb, display gamma 2.2, bottom row first", "", TPixelFormat::pf24bit, 0},
    {"rgb with a matte", "--mattes 1", TPixelFormat::pf32bit, 0},
    {"bottom above top: top row first", "--top-down --mattes 1", TPixelFormat::pf32bit, 0},
    {"gamma text empty", "--gamma ''", TPixelFormat::pf24bit, 0},
    {"gamma text no number", "--gamma abc", TPixelFormat::pf24bit, 0},
    {"linear gamma", "--gamma 1.0", TPixelFormat::pf24bit, 0},
    {"display gamma 1.8", "--gamma 1.8", TPixelFormat::pf24bit, 1},
    {"16 bits with a matte", "--bits 16 --mattes 1", TPixelFormat::pf32bit, 0},
    {"10 bits", "--bits 10", TPixelFormat::pf24bit, 0},
    {"4 bits", "--bits 4 --mattes 1", TPixelFormat::pf32bit, 0},
    {"one colour channel", "--colour-channels 1", TPixelFormat::pf24bit, 0},
    {"one colour channel, two mattes", "--colour-channels 1 --mattes 2", TPixelFormat::pf32bit, 0},
    {"three mattes", "--mattes 3 --width 300 --height 3", TPixelFormat::pf32bit, 0},
    {"channel space in capitals", "--space RGB", TPixelFormat::pf24bit, 0},
};

TEST(AliasWavefront, BuiltFiles) {
    int index = 0;
    for (const BuiltCase& c : kBuilt) {
        SCOPED_TRACE(c.name);
        const std::string path = test::TempDir() + "/built" + std::to_string(index++) + ".rla";
        test::BuildFixture("rla '" + path + "' " + c.options);
        const bool matte = c.format == TPixelFormat::pf32bit;
        const auto expected = test::MagickDecode(path + (matte ? ".expected.pam" : ".expected.ppm"));
        ASSERT_TRUE(expected);
        const std::vector<uint8_t> bytes = test::ReadFile(path);
        TBytesStream probe(bytes.data(), bytes.size());
        EXPECT_TRUE(TRLAGraphic::CanLoad(probe));
        EXPECT_EQ(probe.Position(), 0);
        const auto image = test::LoadBytes<TRLAGraphic>(bytes);
        EXPECT_EQ(image->PixelFormat(), c.format);
        EXPECT_EQ(image->AlphaChannel(), matte);
        const int difference = test::MaxDifference(test::ToRgba(*image), *expected, matte);
        EXPECT_GE(difference, 0);
        EXPECT_LE(difference, c.tolerance);
    }
}

TEST(AliasWavefront, Properties) {
    const std::string dir = test::TempDir();
    struct Case {
        const char* options;
        TColorScheme scheme;
        int samples, bits;
        bool bottomUp;
        float gamma;
    };
    const Case cases[] = {{"--width 5 --height 4", TColorScheme::csRGB, 3, 8, true, 1 / 2.2f},
                          {"--width 5 --height 4 --mattes 1 --top-down --gamma ''", TColorScheme::csRGBA, 4, 8, false, 1},
                          {"--width 5 --height 4 --bits 16 --mattes 2 --gamma 1.0", TColorScheme::csRGBA, 4, 16, true, 1},
                          {"--width 5 --height 4 --colour-channels 1", TColorScheme::csG, 1, 8, true, 1 / 2.2f},
                          {"--width 5 --height 4 --space xyz --gamma 1.8", TColorScheme::csUnknown, 3, 8, true, 1 / 1.8f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        test::BuildFixture("rla '" + dir + "/p.rla' " + c.options);
        const std::vector<uint8_t> bytes = test::ReadFile(dir + "/p.rla");
        TBytesStream stream(bytes.data(), bytes.size());
        TRLAGraphic image;
        ASSERT_TRUE(image.ReadImageProperties(stream, 0));
        const TImageProperties& p = image.ImageProperties;
        EXPECT_EQ(p.ImageWidth, 5u);
        EXPECT_EQ(p.ImageHeight, 4u);
        EXPECT_EQ(p.Scheme, c.scheme);
        EXPECT_EQ(p.SampleCount, c.samples);
        EXPECT_EQ(p.SampleBits, c.bits);
        EXPECT_EQ(p.PixelBits, c.samples * c.bits);
        EXPECT_EQ(p.IsBottomUp, c.bottomUp);
        EXPECT_FLOAT_EQ(p.Gamma, c.gamma);
        EXPECT_TRUE(p.Flags.Contains(TImageOption::ioBigEndian));
        EXPECT_EQ(p.CompressionKind, TCompressionType::ctRLE);
    }
}

std::vector<uint8_t> Built(const std::string& options) {
    const std::string path = test::TempDir() + "/f.rla";
    test::BuildFixture("rla '" + path + "' " + options);
    return test::ReadFile(path);
}

// Headers this reader cannot show load as an empty bitmap without an error; the content test
// refuses what is not an RLA file at all.
TEST(AliasWavefront, RefusedHeaders) {
    struct Case {
        const char* options;
        bool canLoad;
    };
    const Case cases[] = {{"--space abc", false}, {"--colour-channels 2", true}, {"--colour-channels 4", true},
                          {"--bits 32", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::vector<uint8_t> bytes = Built(c.options);
        TBytesStream stream(bytes.data(), bytes.size());
        EXPECT_EQ(TRLAGraphic::CanLoad(stream), c.canLoad);
        const auto image = test::LoadBytes<TRLAGraphic>(bytes);
        EXPECT_TRUE(image->Empty());
    }
    std::vector<uint8_t> revision = Built("");
    revision[27] = 0xFD;
    TBytesStream stream(revision.data(), revision.size());
    EXPECT_FALSE(TRLAGraphic::CanLoad(stream));
    const std::vector<uint8_t> whole = Built("");
    const std::vector<uint8_t> header(whole.begin(), whole.begin() + 740);
    TBytesStream exact(header.data(), header.size());
    EXPECT_FALSE(TRLAGraphic::CanLoad(exact));  // nothing after the header
}

TEST(AliasWavefront, Errors) {
    // An XYZ image has no converter.
    EXPECT_THROW(test::LoadBytes<TRLAGraphic>(Built("--space xyz")), EColorConversionError);
    // Short header, row table or row data: the platform's read error.
    std::vector<uint8_t> bytes = Built("");
    for (const size_t size : {size_t(500), size_t(760), bytes.size() - 3}) {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + size);
        EXPECT_THROW(test::LoadBytes<TRLAGraphic>(cut), EReadError) << size;
    }
    // A row offset past the end of the file.
    bytes[740] = 0x7F;
    EXPECT_THROW(test::LoadBytes<TRLAGraphic>(bytes), EReadError);
}

// Packets that claim more samples than a row holds stop at the row's end; a row whose packets
// are too few leaves the rest of the row black.
TEST(AliasWavefront, RowsNeverOverflow) {
    std::vector<uint8_t> bytes = Built("--width 4 --height 1");
    const size_t row = 744;
    // Red: a run of 128 samples of 9; green: nothing; blue: a literal of 2.
    const std::vector<uint8_t> data = {0, 2, 127, 9, 0, 0, 0, 3, 0xFE, 1, 2};
    bytes.resize(row);
    bytes.insert(bytes.end(), data.begin(), data.end());
    const auto image = test::LoadBytes<TRLAGraphic>(bytes);
    const test::RgbaImage rgba = test::ToRgba(*image);
    EXPECT_EQ((std::vector<uint8_t>(rgba.rgba.begin(), rgba.rgba.begin() + 8)),
              (std::vector<uint8_t>{9, 0, 1, 255, 9, 0, 2, 255}));
    EXPECT_EQ(rgba.rgba[14], 0);
}

TEST(AliasWavefront, Registered) {
    InitializeFileFormats();
    for (const char* extension : {"rla", "rpf"}) {
        EXPECT_EQ(FileFormatList->GraphicFromExtension(extension), GraphicClassOf<TRLAGraphic>()) << extension;
        EXPECT_EQ(TPicture::FindFileFormat(extension)->Description, "Images Alias/Wavefront");
    }
    const std::vector<uint8_t> bytes = Built("");
    TBytesStream stream(bytes.data(), bytes.size());
    EXPECT_EQ(FileFormatList->GraphicFromContent(stream), GraphicClassOf<TRLAGraphic>());
    FinalizeFileFormats();
}

} // namespace
} // namespace vermaline
