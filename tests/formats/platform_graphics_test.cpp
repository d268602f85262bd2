// The picture container with the platform's graphic classes registered.
#include <gtest/gtest.h>

#include <string>

#include "base/exceptions.h"
#include "formats/platform_graphics.h"
#include "platform/image/bitmap.h"
#include "platform/image/picture.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

// A failed load reports the extension as given, with its dot and case, and leaves the picture
// without a graphic.
TEST(Picture, UnknownExtensionRaisesTheFrenchMessage) {
    // Each test registers the platform classes itself so it runs alone and in any order.
    RegisterPlatformGraphics();
    TPicture picture;
    try {
        picture.LoadFromFile("/tmp/image.XyZ");
        FAIL();
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "Extension de fichier inconnue (.XyZ).");
    }
    EXPECT_EQ(picture.Graphic(), nullptr);
}

TEST(Picture, LookupsIgnoreCaseAndUnregisterRemovesAClass) {
    RegisterPlatformGraphics();
    ASSERT_NE(TPicture::FindFileFormat("BMP"), nullptr);
    // A leading dot and mixed case still find the entry.
    EXPECT_EQ(TPicture::FindFileFormat(".Dib")->ClassName, "TBitmap");
    for (const char* extension : {"rle", "ico", "jpg", "JPEG", "jpe", "jfif", "wmf", "emf"})
        EXPECT_NE(TPicture::FindFileFormat(extension), nullptr) << extension;
    // Registration takes the extension, text, class name and a factory that makes the graphic.
    TPicture::RegisterFileFormat("Zzt", "Test", "TTest", [] { return std::unique_ptr<TGraphic>(std::make_unique<TBitmap>()); });
    EXPECT_NE(TPicture::FindFileFormat("zZT"), nullptr);
    // Unregistering by class name removes only that class's extensions; bmp stays.
    TPicture::UnregisterGraphicClass("TTest");
    EXPECT_EQ(TPicture::FindFileFormat("zzt"), nullptr);
    EXPECT_NE(TPicture::FindFileFormat("bmp"), nullptr);
}

TEST(Picture, LoadsThroughTheRegisteredClassAndReportsItsSize) {
    RegisterPlatformGraphics();
    // An upper-case ".BMP" still selects the bitmap class.
    const std::string file = test::TempDir() + "/a.BMP";
    TBitmap source(5, 3);
    source.SaveToFile(file);
    TPicture picture;
    picture.LoadFromFile(file);
    EXPECT_STREQ(picture.Graphic()->ClassName(), "TBitmap");
    // Width and height are read from the graphic the load created.
    EXPECT_EQ(picture.Width(), 5);
    EXPECT_EQ(picture.Height(), 3);
}

} // namespace
} // namespace vermaline
