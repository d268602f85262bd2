// Sources whose content is another registered format than their extension says are read by
// their content, as Pillow and ImageMagick read them; the extension decides only when no content
// test recognises the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "base/exceptions.h"
#include "platform/image/picture.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

TEST(ContentOverExtension, FilesNamedAsAnotherFormatAreReadByTheirContent) {
    RegisterGraphicClasses();
    const std::string dir = test::TempDir();
    // One picture written by ImageMagick in each format, then named with another extension.
    ASSERT_EQ(test::Run("convert -seed 5 -size 23x17 plasma: -colors 40 '" + dir + "/source.png'"), 0);
    struct Case {
        const char* format;     // ImageMagick's output format
        const char* name;       // the file's misleading name
        const char* className;  // the class that reads it
        int tolerance;
    };
    // 16-bit samples (ImageMagick's PPM) reach the bitmap as 8 bits truncated, ImageMagick's
    // rounded; JPEG decoders differ by a level or two.
    const Case cases[] = {
        {"PNG", "png_as.pbm", "TPNGGraphic", 0},     {"PNG", "png_as.tga", "TPNGGraphic", 0},
        {"PNG", "png_as.xyz", "TPNGGraphic", 0},     {"GIF", "gif_as.bmp", "TGIFImage", 0},
        {"BMP3", "bmp_as.png", "TBitmap", 0},        {"TIFF", "tiff_as.jpg", "TTIFFGraphic", 0},
        {"JPEG", "jpeg_as.gif", "TJPEGImage", 2},    {"PSD", "psd_as.ppm", "TPSDGraphic", 0},
        {"PPM", "ppm_as.psd", "TPPMGraphic", 1},     {"SGI", "sgi_as.pcx", "TSGIGraphic", 0},
        // A Targa file has no signature: its extension decides.
        {"TGA", "targa.tga", "TTargaGraphic", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name;
        ASSERT_EQ(test::Run("convert '" + dir + "/source.png' " + c.format + ":'" + path + "'"), 0);
        TPicture picture;
        picture.LoadFromFile(path);
        ASSERT_NE(picture.Graphic(), nullptr);
        EXPECT_STREQ(picture.Graphic()->ClassName(), c.className);
        // ImageMagick keeps a Targa file's rows in stored order (bottom first): Pillow is the peer.
        const bool targa = std::string(c.format) == "TGA";
        const auto expected = targa ? test::PillowDecode(path) : test::MagickFlattened(path);
        ASSERT_TRUE(expected);
        EXPECT_LE(test::MaxDifference(test::DrawnOverWhite(*picture.Graphic()), *expected), c.tolerance);
    }
}

TEST(ContentOverExtension, UnrecognisedContentKeepsTheExtensionsClassAndMessage) {
    RegisterGraphicClasses();
    const std::string dir = test::TempDir();
    const std::vector<uint8_t> junk = {'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e', ' ', 'h', 'e', 'r', 'e', '!',
                                       '!', '!', '!', '!', '!', '!', '!', '!', '!', '!', '!', '!', '!', '!', '!', '!'};
    const auto error = [&](const std::string& name) {
        test::WriteFile(dir + "/" + name, junk);
        TPicture picture;
        try {
            picture.LoadFromFile(dir + "/" + name);
        } catch (const Exception& e) {
            return std::string(e.what());
        }
        return std::string("loaded");
    };
    EXPECT_EQ(error("junk.png"), "Impossible de charger l'image. Format de fichier PNG invalide ou inattendu.");
    EXPECT_EQ(error("junk.xyz"), "Extension de fichier inconnue (.xyz).");
}

} // namespace
} // namespace vermaline
