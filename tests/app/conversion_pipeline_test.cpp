// The conversion pipeline's steps in their order (orient, colour profile, draw at the target size
// over the background, colour depth, encode), checked against ImageMagick doing the same steps.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/image/bitmap.h"
#include "readers/metafile/metafile.h"
#include "readers/metafile/metafile_canvas.h"
#include "tests/app/cli_run.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

using test::RunConvert;

// A photo-like TIFF in Adobe RGB (its profile embedded), stored lying on its side (Orientation
// 6), a band of it transparent: halved into a 256-colour BMP over a blue background, it has the
// pixels of ImageMagick's -auto-orient -profile sRGB.icc -resize 50% -flatten, within the error
// that dithering to 256 colours leaves. A step skipped or taken out of order would show: the
// size turned, Adobe colours read as sRGB (far off on these saturated colours), white or
// palette colours where the background shows.
TEST(ConversionPipeline, OrientationProfileSizeBackgroundAndPaletteInThatOrder) {
    const std::string icc = "/usr/share/color/icc/";
    const std::string adobe = icc + "compatibleWithAdobeRGB1998.icc";
    if (!std::filesystem::exists(adobe)) GTEST_SKIP() << "icc-profiles-free is missing";
    const std::string in = test::TempDir(), out = test::TempDir();
    const std::string source = in + "/photo.tif";
    ASSERT_EQ(test::Run("convert -seed 3 -size 64x48 plasma:fractal -blur 0x2 -modulate 100,300 -profile " + icc +
                        "sRGB.icc -profile " + adobe +
                        " -alpha set -region 16x48+0+0 -alpha transparent +region " + source),
              0);
    ASSERT_EQ(test::Run("tiffset -s 274 6 " + source), 0);
    ASSERT_EQ(RunConvert("-q -s 50% -c 256 --background '#336699' -o " + out + " " + source).status, 0);
    // Box is area averaging, which is what a halving by our drawing does.
    ASSERT_EQ(test::Run("convert " + source + " -auto-orient -profile " + icc +
                        "sRGB.icc -filter Box -resize 50% -background '#336699' -flatten " + out + "/reference.bmp"),
              0);
    const std::vector<uint8_t> bmp = test::ReadFile(out + "/photo.bmp");
    ASSERT_GT(bmp.size(), 30u);
    EXPECT_EQ(bmp[28], 8) << "256 colours";
    const auto ours = test::PillowDecode(out + "/photo.bmp");
    const auto reference = test::PillowDecode(out + "/reference.bmp");
    ASSERT_TRUE(ours && reference);
    ASSERT_EQ(ours->width, 24);
    ASSERT_EQ(ours->height, 32);
    EXPECT_LE(test::MaxDifference(*ours, *reference), 48);
}

// The metafile outputs wrap the picture as drawn at the target size over the background; a
// metafile source keeps its own drawing records instead, at any size.
TEST(ConversionPipeline, MetafilesWrapTheDrawnPictureOrKeepAMetafilesRecords) {
    const std::string in = test::TempDir(), out = test::TempDir();
    ASSERT_EQ(test::Run("convert -size 64x48 gradient:red-blue -alpha set -channel A -evaluate set 50% +channel " + in +
                        "/alpha.png"),
              0);
    {
        TMetafile drawing;
        drawing.SetWidth(40);
        drawing.SetHeight(30);
        {
            TMetafileCanvas canvas(drawing);
            canvas.Brush.Color = RGB(255, 0, 0);
            canvas.Ellipse(Rect(5, 5, 35, 25));
        }
        drawing.SaveToFile(in + "/shape.wmf");
    }
    ASSERT_EQ(RunConvert("-q -s 50% -f emf --background '#336699' -o " + out + " " + in + "/alpha.png " + in +
                         "/shape.wmf")
                  .status,
              0);

    TMetafile wrapped;
    wrapped.LoadFromFile(out + "/alpha.emf");
    ASSERT_EQ(wrapped.Content().Ops.size(), 1u);
    const TMetafileOp& op = wrapped.Content().Ops.front();
    ASSERT_EQ(op.Kind, TMetafileOpKind::mkBitmap);
    ASSERT_TRUE(op.Bitmap);
    EXPECT_EQ(op.Bitmap->Width(), 32);
    EXPECT_EQ(op.Bitmap->Height(), 24);
    ASSERT_EQ(test::Run("convert " + in + "/alpha.png -filter Box -resize 50% -background '#336699' -flatten " + out +
                        "/reference.bmp"),
              0);
    const auto reference = test::PillowDecode(out + "/reference.bmp");
    ASSERT_TRUE(reference);
    EXPECT_LE(test::MaxDifference(test::ToRgba(*op.Bitmap), *reference), 2);

    TMetafile kept;
    kept.LoadFromFile(out + "/shape.emf");
    EXPECT_EQ(kept.Width(), 20);
    bool ellipse = false;
    for (const TMetafileOp& record : kept.Content().Ops) {
        EXPECT_NE(record.Kind, TMetafileOpKind::mkBitmap);
        ellipse |= record.Kind == TMetafileOpKind::mkEllipse;
    }
    EXPECT_TRUE(ellipse);
}

} // namespace
} // namespace vermaline
