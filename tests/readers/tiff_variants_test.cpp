// TIFF variants that other programs write, against ImageMagick: alpha of every kind flattened over
// white as the batch draws it, floating-point, signed and odd-width samples, orientations,
// BigTIFF, LZMA, Zstandard and WebP strips, CMYK JPEG. The fixtures are made in the test run by
// tiff_variant_fixtures.py with ImageMagick, tiffcp and tiffset.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/image/bitmap.h"
#include "platform/image/canvas.h"
#include "base/exceptions.h"
#include "platform/image/orientation.h"
#include "readers/tiff/tiff.h"
#include "tests/readers/fixture_builder.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

using test::RgbaImage;

const std::string& Variants() {
    static const std::string folder = [] {
        const std::string dir = test::TempDir();
        const std::string script = std::string(VERMALINE_SOURCE_DIR) + "/tests/readers/tiff_variant_fixtures.py";
        EXPECT_EQ(test::Run("/usr/bin/python3 '" + script + "' '" + dir + "'"), 0);
        return dir;
    }();
    return folder;
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// ImageMagick's picture turned upright and flattened over white, 8 bits.
std::optional<RgbaImage> MagickFlattened(const std::string& path) {
    const std::string png = test::TempDir() + "/flattened.png";
    if (test::Run("convert '" + path + "' -auto-orient +repage -colorspace sRGB -background white -flatten -depth 8 '" + png + "' 2>/dev/null") != 0)
        return std::nullopt;
    return test::MagickDecode(png);
}

// Our picture turned upright as its Orientation tag says and drawn over a white bitmap, as the
// drawing step of the batch does with every source.
RgbaImage OursFlattened(TGraphic& image) {
    const std::unique_ptr<TBitmap> upright = UprightBitmap(image, image.Orientation());
    TBitmap target(upright->Width(), upright->Height(), TPixelFormat::pf24bit);
    target.Canvas().Draw(0, 0, *upright);
    return test::ToRgba(target);
}

double Psnr(const RgbaImage& a, const RgbaImage& b) {
    double sum = 0;
    size_t count = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) {
        if (i % 4 == 3) continue;
        const double d = double(a.rgba[i]) - double(b.rgba[i]);
        sum += d * d;
        ++count;
    }
    return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (sum / double(count)));
}

// Every variant loads and, drawn over white, shows ImageMagick's flattened picture: within one
// level (rounding of 16-bit, floating-point and premultiplied samples), lossy ones at 40 dB.
TEST(TIFFVariants, LoadLikeImageMagick) {
    const std::vector<std::string> names = test::ListFolder(Variants());
    ASSERT_GT(names.size(), 100u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string path = Variants() + "/" + name;
        // An extra sample of unspecified meaning: ImageMagick and libtiff take it for alpha,
        // Pillow leaves it out, as this reader does.
        const auto expected = Contains(name, "unspecified") ? test::PillowDecode(path) : MagickFlattened(path);
        ASSERT_TRUE(expected.has_value());
        std::unique_ptr<TTIFFGraphic> image;
        try {
            image = test::LoadPath<TTIFFGraphic>(path);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        const RgbaImage ours = OursFlattened(*image);
        ASSERT_EQ(ours.width, expected->width);
        ASSERT_EQ(ours.height, expected->height);
        if (Contains(name, "jpeg") || Contains(name, "lossy"))
            EXPECT_GE(Psnr(ours, *expected), 40.0);
        else
            EXPECT_LE(test::MaxDifference(ours, *expected), 1);
    }
}

// Transparency is kept in the bitmap as straight alpha: the batch composites it over whatever
// background it draws on.
TEST(TIFFVariants, AlphaIsStraight) {
    for (const char* name : {"alpha_rgba8_associated.tif", "alpha_rgba16_unassociated_planar.tif", "alpha_grey8_associated.tif",
                             "alpha_cmyk8_unassociated.tif"}) {
        SCOPED_TRACE(name);
        auto image = test::LoadPath<TTIFFGraphic>(Variants() + "/" + name);
        EXPECT_TRUE(image->AlphaChannel());
        EXPECT_EQ(image->PixelFormat(), TPixelFormat::pf32bit);
        const auto magick = test::MagickDecode(Variants() + "/" + name);
        ASSERT_TRUE(magick.has_value());
        const RgbaImage ours = test::ToRgba(*image);
        // Where a pixel is visible its colour is ImageMagick's (premultiplied colours lose
        // precision where alpha is small).
        int worst = 0;
        for (size_t i = 0; i < ours.rgba.size(); i += 4) {
            EXPECT_NEAR(ours.rgba[i + 3], magick->rgba[i + 3], 1);
            if (magick->rgba[i + 3] < 128) continue;
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(ours.rgba[i + c] - magick->rgba[i + c]));
        }
        EXPECT_LE(worst, 2);
    }
}

} // namespace
} // namespace vermaline
