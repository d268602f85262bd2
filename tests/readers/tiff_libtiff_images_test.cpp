// libtiff's own test images (tests/data/libtiff-images): every file libtiff's tiff2rgba reads
// loads with its pixels (old-style JPEG at 40 dB), flattened over white as the batch draws it; the
// others load or are refused with a message, never a crash.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "platform/image/bitmap.h"
#include "platform/image/canvas.h"
#include "base/exceptions.h"
#include "readers/tiff/tiff.h"
#include "tests/readers/fixture_builder.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

using test::RgbaImage;

const std::string kFolder = std::string(VERMALINE_SOURCE_DIR) + "/tests/data/libtiff-images";

// tiff2rgba's picture (straight from libtiff's RGBA interface, alpha premultiplied) flattened over
// white by ImageMagick; nullopt when tiff2rgba does not read the file.
std::optional<RgbaImage> LibtiffFlattened(const std::string& path) {
    const std::string rgba = test::TempDir() + "/libtiff_rgba.tif", png = test::TempDir() + "/libtiff_rgba.png";
    if (test::Run("tiff2rgba -c none '" + path + "' '" + rgba + "' 2>/dev/null") != 0) return std::nullopt;
    if (test::Run("convert '" + rgba + "[0]' -background white -flatten -depth 8 '" + png + "' 2>/dev/null") != 0) return std::nullopt;
    return test::MagickDecode(png);
}

RgbaImage OursFlattened(TGraphic& image) {
    TBitmap target(image.Width(), image.Height(), TPixelFormat::pf24bit);
    target.Canvas().Draw(0, 0, image);
    return test::ToRgba(target);
}

double Psnr(const RgbaImage& a, const RgbaImage& b) {
    if (a.rgba.size() != b.rgba.size()) return 0;
    double sum = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i)
        if (i % 4 != 3) sum += (double(a.rgba[i]) - b.rgba[i]) * (double(a.rgba[i]) - b.rgba[i]);
    return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (sum / (double(a.rgba.size()) * 3 / 4)));
}

TEST(TIFFLibtiffImages, LoadWithLibtiffsPixels) {
    // Files whose picture is not libtiff's, and why.
    const std::map<std::string, std::string> exceptions{
        // A Group 3 row whose codes overrun the row (libtiff's overflow test): libtiff drops the
        // row, this reader keeps its first 32 pixels and goes on at the next end-of-line code.
        {"testfax3_bug_513.tiff", "damaged"},
        // A compression this reader does not decode: LogLuv.
        {"logluv-3c-16b.tiff", "refused"},
    };
    const std::vector<std::string> names = test::ListFolder(kFolder);
    int compared = 0;
    for (const std::string& name : names) {
        if (name.find(".tif") == std::string::npos) continue;
        SCOPED_TRACE(name);
        const std::string path = kFolder + "/" + name;
        const auto exception = exceptions.find(name);
        std::unique_ptr<TTIFFGraphic> image;
        try {
            image = test::LoadPath<TTIFFGraphic>(path);
        } catch (const Exception& e) {
            EXPECT_TRUE(exception != exceptions.end() && exception->second == "refused") << e.what();
            continue;
        }
        EXPECT_TRUE(exception == exceptions.end() || exception->second == "damaged");
        if (exception != exceptions.end()) continue;
        // libtiff's RGBA interface reads no floating point: ImageMagick's picture then.
        std::optional<RgbaImage> expected = LibtiffFlattened(path);
        if (!expected) {
            const std::string png = test::TempDir() + "/magick.png";
            ASSERT_EQ(test::Run("convert '" + path + "[0]' -background white -flatten -depth 8 '" + png + "' 2>/dev/null"), 0);
            expected = test::MagickDecode(png);
        }
        ASSERT_TRUE(expected.has_value());
        const RgbaImage ours = OursFlattened(*image);
        if (name.starts_with("ojpeg")) {
            // Old-style JPEG: libjpeg's decoding is not libtiff's to the last level.
            EXPECT_GE(Psnr(ours, *expected), 40.0);
        } else {
            // 16-bit samples: libtiff keeps the high byte, this reader scales.
            EXPECT_LE(test::MaxDifference(ours, *expected), name.find("16b") != std::string::npos ? 1 : 0);
        }
        ++compared;
    }
    EXPECT_GE(compared, 20);
}

} // namespace
} // namespace vermaline
