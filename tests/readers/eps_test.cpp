// EPS files with a TIFF preview load the preview: DOS EPS headers put in front of TIFF files made
// by Pillow and tiffcp, compared with Pillow's pixels of the TIFF alone.
#include "readers/eps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/exceptions.h"
#include "platform/system/stream.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

using Bytes = std::vector<uint8_t>;

// A DOS EPS file: the 30-byte header, a PostScript section, then the TIFF preview.
Bytes MakeEPS(const Bytes& tiff) {
    const std::string postscript = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 45 29\nshowpage\n";
    test::LeBytes eps;
    eps.u8(0xC5).u8(0xD0).u8(0xD3).u8(0xC6);
    eps.u32(30).u32(uint32_t(postscript.size()));  // PostScript
    eps.u32(0).u32(0);                             // no metafile
    eps.u32(uint32_t(30 + postscript.size())).u32(uint32_t(tiff.size()));
    eps.u16(0xFFFF);
    eps.raw(Bytes(postscript.begin(), postscript.end())).raw(tiff);
    return eps.data;
}

TEST(EPSReader, LoadsTheTIFFPreview) {
    const std::string dir = test::TempDir();
    const std::string tiff = dir + "/preview.tif", big = dir + "/preview_big.tif";
    ASSERT_EQ(test::Run("/usr/bin/python3 -c \"from PIL import Image; Image.linear_gradient('L').resize((45, 29)).convert('RGB')"
                        ".save('" + tiff + "', compression='tiff_lzw')\""),
              0);
    ASSERT_EQ(test::Run("tiffcp -B -c packbits '" + tiff + "' '" + big + "'"), 0);
    for (const std::string& path : {tiff, big}) {
        const Bytes eps = MakeEPS(test::ReadFile(path));
        TMemoryStream probe(eps);
        EXPECT_TRUE(TEPSGraphic::CanLoad(probe));
        EXPECT_EQ(probe.Position(), 0);
        TEPSGraphic image;
        ASSERT_TRUE(image.ReadImageProperties(probe, 0));
        EXPECT_EQ(image.ImageProperties.ImageWidth, 45u);
        TMemoryStream stream(eps);
        image.LoadFromStream(stream);
        const auto expected = test::PillowDecode(path);
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(test::MaxDifference(test::ToRgba(image), *expected), 0) << path;
    }
}

TEST(EPSReader, WrongMagicOrNoPreview) {
    Bytes eps = MakeEPS(Bytes(16, 0));
    eps[0] = 0x25;
    TMemoryStream stream(eps);
    EXPECT_FALSE(TEPSGraphic::CanLoad(stream));
    TEPSGraphic image;
    try {
        image.LoadFromStream(stream);
        ADD_FAILURE();
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "Impossible de charger l'image. Format de fichier EPS invalide ou inattendu.");
    }
    // A preview that is not a TIFF file raises the TIFF reader's message.
    TMemoryStream noTIFF(MakeEPS(Bytes(16, 0)));
    EXPECT_THROW(image.LoadFromStream(noTIFF), EInvalidGraphic);
}

} // namespace
} // namespace vermaline
