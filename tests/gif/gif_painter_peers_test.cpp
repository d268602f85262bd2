// The painter composes random animations (any disposal, transparency, frames drawn over the one
// before) frame by frame as ImageMagick's -coalesce does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/image/bitmap.h"
#include "platform/image/canvas.h"
#include "platform/system/stream.h"
#include "gif/gif_image.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

class TNoWaitClock : public TGIFPaintClock {
public:
    uint32_t Now() override { return now_; }
    void Sleep(uint32_t ms) override { now_ += ms; }
    bool Wait(TEvent&, uint32_t ms) override {
        now_ += ms;
        return false;
    }
    void Yield() override {}

private:
    uint32_t now_ = 0;
};

std::vector<uint8_t> Rgb(const TBitmap& bitmap) {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            const TColor c = bitmap.GetPixel(x, y);
            rgb.insert(rgb.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
        }
    return rgb;
}

TEST(PainterPeers, FramesAreComposedAsImageMagickComposesThem) {
    if (!test::HaveTool("convert") || test::Run("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0)
        GTEST_SKIP() << "ImageMagick or Pillow missing";
    TNoWaitClock clock;
    SetGIFPaintClock(&clock);
    const std::string dir = test::TempDir();
    const std::string script = std::string(VERMALINE_SOURCE_DIR) + "/tests/gif/random_animation.py";
    int compared = 0;
    for (int seed = 0; seed < 40; ++seed) {
        const std::string source = dir + "/r" + std::to_string(seed) + ".gif";
        ASSERT_EQ(test::Run("/usr/bin/python3 '" + script + "' " + std::to_string(seed) + " '" + source + "'"), 0);
        TGIFImage image;
        {
            TMemoryStream stream(test::ReadFile(source));
            image.LoadFromStream(stream);
        }
        // A first frame disposed to the previous picture: the standard restores the empty
        // screen (as this painter and browsers do), ImageMagick and Pillow keep the frame.
        const TGIFGraphicControlExtension* first = image.Images().Image(0)->ControlExtension();
        if (first && DrawnDisposal(*first) == TDisposalMethod::dmPrevious) continue;

        // Transparent areas show the canvas, which is the background colour; ImageMagick's are
        // flattened onto the same colour.
        const int w = image.Width(), h = image.Height();
        TBitmap target(w, h, TPixelFormat::pf24bit);
        target.Canvas().Brush.Color = RGB(1, 2, 3);
        target.Canvas().FillRect(Rect(0, 0, w, h));
        image.PaintBackgroundColor = RGB(1, 2, 3);
        std::vector<std::vector<uint8_t>> painted;
        image.AfterPaintHandler = [&](TGIFPainter&) { painted.push_back(Rgb(target)); };
        image.Paint(target.Canvas(), Rect(0, 0, w, h), {TGIFDrawOption::goAnimate, TGIFDrawOption::goTransparent});

        ASSERT_EQ(test::Run("convert '" + source + "' -coalesce -background '#010203' -alpha remove -alpha off -depth 8 '" +
                            dir + "/f" + std::to_string(seed) + "_%d.rgb'"),
                  0);
        ASSERT_EQ(painted.size(), size_t(image.Images().Count())) << "seed " << seed;
        for (size_t k = 0; k < painted.size(); ++k)
            EXPECT_EQ(painted[k], test::ReadFile(dir + "/f" + std::to_string(seed) + "_" + std::to_string(k) + ".rgb"))
                << "seed " << seed << ", frame " << k;
        ++compared;
    }
    SetGIFPaintClock(nullptr);
    EXPECT_GE(compared, 30);
}

} // namespace
} // namespace vermaline
