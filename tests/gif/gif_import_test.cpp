// Bitmaps imported into frames: colour tables, indices, transparency masks, and the file the
// application's GIF output writes.
#include <gtest/gtest.h>

#include "formats/platform/bitmap.h"
#include "formats/platform/stream.h"
#include "gif/gif_image.h"
#include "tests/gif/gif_test_support.h"

namespace vermaline {
namespace {

using test::Bytes;

Bytes Save(TGIFImage& image) {
    TMemoryStream stream;
    image.SaveToStream(stream);
    return stream.Bytes();
}

// A true-colour bitmap whose pixels lie on the web palette's levels (multiples of 51), so the
// nearest colour of each is exact: entry r*36 + g*6 + b of the cube.
TEST(GifImport, TrueColourBitmapWithTheDefaultsGivesTheSingleFrameOutput) {
    const int width = 5, height = 3;
    TBitmap bitmap(width, height);
    Bytes expected;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int r = (x + y) % 6, g = (2 * x + y) % 6, b = (x * y) % 6;
            bitmap.SetPixel(x, y, RGB(uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51)));
            expected.push_back(uint8_t(r * 36 + g * 6 + b));
        }
    TGIFImage image;
    image.SetBackgroundColorIndex(44);
    image.Assign(bitmap);
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pfDevice) << "the caller's bitmap is left as it was";
    ASSERT_EQ(image.Images().Count(), 1);
    const TGIFSubImage& frame = *image.Images().Image(0);
    EXPECT_EQ(Bytes(frame.PixelData(), frame.PixelData() + frame.PixelDataSize()), expected);

    const Bytes saved = Save(image);
    ASSERT_GT(saved.size(), 23u + 768);
    EXPECT_EQ(test::Hex(Bytes(saved.begin(), saved.begin() + 23)),
              test::Hex({'G', 'I', 'F', '8', '7', 'a', width, 0, height, 0, 0x77, 44, 0, 0x2C, 0, 0, 0, 0, width, 0,
                         height, 0, 0x87}));
    // 216 cube colours, red slowest, then 40 black entries.
    Bytes table;
    for (int i = 0; i < 256; ++i) {
        if (i < 216)
            table.insert(table.end(), {uint8_t(i / 36 * 51), uint8_t(i / 6 % 6 * 51), uint8_t(i % 6 * 51)});
        else
            table.insert(table.end(), {0, 0, 0});
    }
    EXPECT_EQ(Bytes(saved.begin() + 23, saved.begin() + 23 + 768), table);
    EXPECT_EQ(saved[23 + 768], 8) << "minimum code size";
    EXPECT_EQ(saved.back(), 0x3B);
}

} // namespace
} // namespace vermaline
