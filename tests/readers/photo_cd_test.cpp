// The Photo-CD reader against ImageMagick, which writes image packs (its PCD: coder) and reads
// them: the Base image within 2 of ImageMagick's decode, the rotation codes of the attribute byte
// (patched by build_fixture.py pcd-rotation), an overview file made of a pack's first thumbnail,
// and files that are not packs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "formats/file_format_list.h"
#include "base/exceptions.h"
#include "platform/image/picture.h"
#include "readers/photo_cd.h"
#include "tests/readers/fixture_builder.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

// A pack written by ImageMagick from a 768 x 512 picture, and ImageMagick's own decodes of it.
struct Pack {
    std::string dir;
    std::string path;
    std::vector<uint8_t> bytes;
};

const Pack& Written() {
    static const Pack pack = [] {
        Pack p;
        p.dir = test::TempDir();
        p.path = p.dir + "/pack.pcd";
        EXPECT_EQ(test::Run("convert -size 768x512 -seed 3 plasma:fractal -depth 8 'PCD:" + p.path + "'"), 0);
        p.bytes = test::ReadFile(p.path);
        return p;
    }();
    return pack;
}

// ImageMagick's decode of a file, through a PNG so that rotated packs report their real size.
test::RgbaImage MagickPixels(const std::string& path, const std::string& options = "") {
    const std::string png = path + ".magick.png";
    EXPECT_EQ(test::Run("convert " + options + " '" + path + "' '" + png + "'"), 0);
    return *test::MagickDecode(png);
}

// ImageMagick doubles chroma rows in place from their right end and overwrites the sample at
// column 2 of the top row just before averaging it into column 3, so one pixel of its decode
// (column 3 of the unrotated top row) differs from the averaging it means to do. That pixel is
// taken from our decode; every other pixel is compared.
int DifferenceBesidesFault(const TBitmap& ours, test::RgbaImage magick, int faultX, int faultY) {
    const test::RgbaImage mine = test::ToRgba(ours);
    if (mine.width != magick.width || mine.height != magick.height) return -1;
    const size_t at = (size_t(faultY) * magick.width + faultX) * 4;
    std::copy(mine.rgba.begin() + at, mine.rgba.begin() + at + 4, magick.rgba.begin() + at);
    return test::MaxDifference(mine, magick);
}

// A copy of the written pack with another rotation code in its attribute byte.
std::string Rotated(int code) {
    const std::string path = Written().dir + "/rotated" + std::to_string(code) + ".pcd";
    test::WriteFile(path, Written().bytes);
    test::BuildFixture("pcd-rotation '" + path + "' " + std::to_string(code));
    return path;
}

TEST(PhotoCD, BaseImageAgainstImageMagick) {
    ASSERT_EQ(Written().bytes[0xE02] & 3, 0);
    const auto image = test::LoadBytes<TPCDGraphic>(Written().bytes);
    EXPECT_EQ(image->Width(), 768);
    EXPECT_EQ(image->Height(), 512);
    EXPECT_EQ(image->PixelFormat(), TPixelFormat::pf24bit);
    const int difference = DifferenceBesidesFault(*image, MagickPixels(Written().path), 3, 0);
    EXPECT_GE(difference, 0);
    EXPECT_LE(difference, 2);
}

TEST(PhotoCD, TheWholeYccRangeConvertsAsImageMagickConvertsIt) {
    // The written pack's Base image replaced by ramps: luma 0..255 along each row, the chroma
    // samples stepping through their whole range from row pair to row pair, so that the
    // conversion is checked beyond what ImageMagick's writer produces (bright and saturated
    // colours above white, which the conversion scales back).
    std::vector<uint8_t> bytes = Written().bytes;
    const size_t base = 96 * 2048;
    for (size_t pair = 0; pair < 256; ++pair) {
        uint8_t* at = bytes.data() + base + pair * 3 * 768;
        for (size_t x = 0; x < 768; ++x) at[x] = at[768 + x] = uint8_t(x * 255 / 767);
        for (size_t x = 0; x < 384; ++x) {
            at[2 * 768 + x] = uint8_t(pair * 7 + x / 48 * 8);
            at[2 * 768 + 384 + x] = uint8_t(pair * 13 + x / 96 * 16);
        }
    }
    const std::string path = Written().dir + "/ramps.pcd";
    test::WriteFile(path, bytes);
    const auto image = test::LoadBytes<TPCDGraphic>(bytes);
    const int difference = DifferenceBesidesFault(*image, MagickPixels(path), 3, 0);
    EXPECT_GE(difference, 0);
    EXPECT_LE(difference, 2);
}

// Codes 1 and 3 are quarter turns (ImageMagick turns them the same way); code 2 is a half turn,
// which ImageMagick does not apply.
TEST(PhotoCD, Rotation) {
    for (const int code : {1, 3}) {
        SCOPED_TRACE(code);
        const std::string path = Rotated(code);
        const auto image = test::LoadPath<TPCDGraphic>(path);
        EXPECT_EQ(image->Width(), 512);
        EXPECT_EQ(image->Height(), 768);
        const int difference =
            DifferenceBesidesFault(*image, MagickPixels(path), code == 1 ? 0 : 511, code == 1 ? 764 : 3);
        EXPECT_GE(difference, 0);
        EXPECT_LE(difference, 2);
    }
    const std::string half = Rotated(2);
    const auto image = test::LoadPath<TPCDGraphic>(half);
    EXPECT_EQ(image->Width(), 768);
    EXPECT_EQ(image->Height(), 512);
    const int difference = DifferenceBesidesFault(*image, MagickPixels(half, "-rotate 180"), 764, 511);
    EXPECT_GE(difference, 0);
    EXPECT_LE(difference, 2);

    // Code 1: the top row holds the last column of the unrotated image, its top pixel at the left.
    const auto upright = test::LoadBytes<TPCDGraphic>(Written().bytes);
    const auto turned = test::LoadPath<TPCDGraphic>(Rotated(1));
    for (const int y : {0, 100, 511}) EXPECT_EQ(turned->GetPixel(y, 0), upright->GetPixel(767, y)) << y;
    EXPECT_EQ(turned->GetPixel(0, 767), upright->GetPixel(0, 0));
}

// An overview file yields its first thumbnail, 192 x 128, read from sector 5: here the Base/16
// image of the pack, which ImageMagick decodes when asked for that size.
TEST(PhotoCD, OverviewFile) {
    const std::vector<uint8_t>& pack = Written().bytes;
    std::vector<uint8_t> overview(5 * 2048, 0);
    std::memcpy(overview.data(), "PCD_OPA", 7);
    overview[11] = 1;
    overview.insert(overview.end(), pack.begin() + 4 * 2048, pack.begin() + 4 * 2048 + 192 * 128 * 3 / 2);
    const auto image = test::LoadBytes<TPCDGraphic>(overview);
    EXPECT_EQ(image->Width(), 192);
    EXPECT_EQ(image->Height(), 128);
    EXPECT_TRUE(image->ImageProperties.IsOverview);
    EXPECT_EQ(image->ImageProperties.ImageTotal, 1);
    const int difference = DifferenceBesidesFault(*image, MagickPixels(Written().path, "-size 192x128"), 3, 0);
    EXPECT_GE(difference, 0);
    EXPECT_LE(difference, 2);
}

TEST(PhotoCD, Properties) {
    const std::vector<uint8_t>& bytes = Written().bytes;
    struct Case {
        uint32_t index;
        int rotation;
        uint32_t width, height;
        TCompressionType compression;
    };
    const Case cases[] = {{0, 0, 192, 128, TCompressionType::ctNone},
                          {2, 0, 768, 512, TCompressionType::ctNone},
                          {2, 3, 512, 768, TCompressionType::ctNone},
                          {3, 2, 1536, 1024, TCompressionType::ctPCDHuffmann},
                          {7, 1, 4096, 6144, TCompressionType::ctPCDHuffmann}};
    for (const Case& c : cases) {
        std::vector<uint8_t> changed = bytes;
        changed[0xE02] = uint8_t((changed[0xE02] & ~3) | c.rotation);
        TBytesStream stream(changed.data(), changed.size());
        TPCDGraphic image;
        ASSERT_TRUE(image.ReadImageProperties(stream, c.index));
        const TImageProperties& p = image.ImageProperties;
        EXPECT_EQ(p.ImageWidth, c.width) << c.index;
        EXPECT_EQ(p.ImageHeight, c.height) << c.index;
        EXPECT_EQ(p.RotationCode, c.rotation);
        EXPECT_EQ(p.CompressionKind, c.compression);
        EXPECT_EQ(p.Scheme, TColorScheme::csPhotoYCC);
        EXPECT_EQ(p.PixelBits, 24);
        EXPECT_FALSE(p.IsOverview);
    }
}

TEST(PhotoCD, ContentTestAndOtherFiles) {
    const std::vector<uint8_t>& bytes = Written().bytes;
    const auto can = [](const std::vector<uint8_t>& b) {
        TBytesStream s(b.data(), b.size());
        const bool result = TPCDGraphic::CanLoad(s);
        EXPECT_EQ(s.Position(), 0);
        return result;
    };
    EXPECT_TRUE(can(bytes));
    EXPECT_FALSE(can(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6144)));
    EXPECT_TRUE(can(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6145)));
    std::vector<uint8_t> other(7000, 0);
    EXPECT_FALSE(can(other));

    // Not a Photo-CD file: empty, no error.
    const auto empty = test::LoadBytes<TPCDGraphic>(other);
    EXPECT_TRUE(empty->Empty());
    // Shorter than the header area, or image data cut short: the platform's read error.
    EXPECT_THROW(test::LoadBytes<TPCDGraphic>(std::vector<uint8_t>(100, 0)), EReadError);
    EXPECT_THROW(test::LoadBytes<TPCDGraphic>(std::vector<uint8_t>(bytes.begin(), bytes.end() - 5000)), EReadError);
}

// Upsampling doubles a plane in place: originals on even positions, averages between them,
// the last column and row repeated.
TEST(PhotoCD, ChromaUpsampling) {
    std::vector<uint8_t> plane(4 * 8, 0xEE);
    const uint8_t samples[2][3] = {{10, 20, 41}, {30, 61, 0}};
    for (int r = 0; r < 2; ++r) std::memcpy(&plane[size_t(r) * 8], samples[r], 3);
    UpsampleChroma(plane, 3, 2, 8);
    const std::vector<std::vector<int>> expected = {{10, 15, 20, 31, 41, 41},
                                                    {20, 30, 41, 31, 21, 21},
                                                    {30, 46, 61, 31, 0, 0},
                                                    {30, 46, 61, 31, 0, 0}};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(std::vector<int>(plane.begin() + r * 8, plane.begin() + r * 8 + 6), expected[r]) << r;
        EXPECT_EQ(plane[size_t(r) * 8 + 6], 0xEE) << "nothing beyond the doubled width";
    }
}

TEST(PhotoCD, Registered) {
    InitializeFileFormats();
    EXPECT_EQ(FileFormatList->GraphicFromExtension("pcd"), GraphicClassOf<TPCDGraphic>());
    EXPECT_EQ(TPicture::FindFileFormat("pcd")->Description, "Images Kodak Photo-CD");
    TBytesStream stream(Written().bytes.data(), Written().bytes.size());
    EXPECT_EQ(FileFormatList->GraphicFromContent(stream), GraphicClassOf<TPCDGraphic>());
    FinalizeFileFormats();
}

} // namespace
} // namespace vermaline
