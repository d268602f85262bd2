// The Dr. Halo reader on files built from the format's description by build_fixture.py (no
// program here writes cut files), compared with ImageMagick's reading of the same files, which
// looks for the palette file beside them as we do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/file_format_list.h"
#include "base/exceptions.h"
#include "platform/image/picture.h"
#include "readers/dr_halo.h"
#include "tests/readers/fixture_builder.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

struct BuiltCase {
    const char* name;
    const char* options;     // build_fixture.py cut DIR/image.cut <options>
    bool palette;            // a palette file DIR/image.pal is written
    int tolerance;           // ImageMagick rounds palette maxima other than 255 once more
};

const BuiltCase kBuilt[] = {
    {"no palette file: grey ramp", "", false, 0},
    {"palette of 256 colours, entries across sectors", "--max-index 255", true, 0},
    {"palette of 40 colours", "--max-index 39", true, 0},
    {"6-bit palette", "--max-index 200 --palette-max 63", true, 1},
    {"wide rows", "--width 700 --height 3 --max-index 99", true, 0},
};

TEST(DrHalo, BuiltFilesAgainstImageMagick) {
    int index = 0;
    for (const BuiltCase& c : kBuilt) {
        SCOPED_TRACE(c.name);
        const std::string dir = test::TempDir() + "/" + std::to_string(index++);
        test::Run("mkdir -p '" + dir + "'");
        const std::string path = dir + "/image.cut";
        test::BuildFixture("cut '" + path + "' " + c.options + (c.palette ? " --palette '" + dir + "/image.pal'" : ""));
        TCUTGraphic image;
        image.LoadFromFile(path);
        EXPECT_EQ(image.PixelFormat(), TPixelFormat::pf8bit);
        const auto magick = test::MagickDecode(path);
        ASSERT_TRUE(magick);
        const int difference = test::MaxDifference(test::ToRgba(image), *magick);
        EXPECT_GE(difference, 0);
        EXPECT_LE(difference, c.tolerance);
        // The builder's own record of the pixels agrees too.
        EXPECT_EQ(test::MaxDifference(test::ToRgba(image), *test::MagickDecode(path + ".expected.ppm")), 0);
    }
}

// A stream carries no file name, so no palette file is looked for.
TEST(DrHalo, StreamLoadsGreyRamp) {
    const std::string dir = test::TempDir();
    test::BuildFixture("cut '" + dir + "/image.cut' --max-index 99 --palette '" + dir + "/image.pal'");
    test::BuildFixture("cut '" + dir + "/grey.cut' --max-index 99");
    const auto image = test::LoadPath<TCUTGraphic>(dir + "/image.cut");
    EXPECT_EQ(test::MaxDifference(test::ToRgba(*image), *test::MagickDecode(dir + "/grey.cut.expected.ppm")), 0);
    EXPECT_EQ(image->PaletteEntries()[200], (TPaletteEntry{200, 200, 200, 0}));
}

TEST(DrHalo, PaletteFiles) {
    const std::string dir = test::TempDir();
    // Capitals, as DOS tools wrote them.
    test::BuildFixture("cut '" + dir + "/upper.cut' --max-index 99 --palette '" + dir + "/upper.PAL'");
    TCUTGraphic upper;
    upper.LoadFromFile(dir + "/upper.cut");
    EXPECT_EQ(upper.PaletteFileName, dir + "/upper.PAL");
    EXPECT_EQ(test::MaxDifference(test::ToRgba(upper), *test::MagickDecode(dir + "/upper.cut.expected.ppm")), 0);

    // More than 256 entries: the first 256 are used.
    test::BuildFixture("cut '" + dir + "/many.cut' --max-index 299 --palette '" + dir + "/many.pal'");
    TCUTGraphic many;
    many.LoadFromFile(dir + "/many.cut");
    EXPECT_EQ(test::MaxDifference(test::ToRgba(many), *test::MagickDecode(dir + "/many.cut.expected.ppm")), 0);

    // A file of that name that is no Dr. Halo palette leaves the grey ramp.
    test::BuildFixture("cut '" + dir + "/other.cut' --max-index 99");
    test::WriteFile(dir + "/other.pal", std::vector<uint8_t>(512, 0x41));
    TCUTGraphic other;
    other.LoadFromFile(dir + "/other.cut");
    EXPECT_EQ(test::MaxDifference(test::ToRgba(other), *test::MagickDecode(dir + "/other.cut.expected.ppm")), 0);

    // A palette file cut short inside its entries.
    std::vector<uint8_t> pal = test::ReadFile(dir + "/upper.PAL");
    pal.resize(100);
    test::WriteFile(dir + "/short.pal", pal);
    test::WriteFile(dir + "/short.cut", test::ReadFile(dir + "/upper.cut"));
    TCUTGraphic cut;
    EXPECT_THROW(cut.LoadFromFile(dir + "/short.cut"), EReadError);
}

TEST(DrHalo, RowsAndErrors) {
    // A run longer than the row is clipped to it and the next row is still found.
    const std::vector<uint8_t> bytes = {3, 0, 2, 0, 0, 0,          // 3 x 2
                                        3, 0, 0x85, 7, 0,          // run of 5 sevens
                                        6, 0, 0x02, 1, 2, 0x81, 3, 0};
    const auto image = test::LoadBytes<TCUTGraphic>(bytes);
    EXPECT_EQ((std::vector<uint8_t>(image->ScanLine(0), image->ScanLine(0) + 3)), (std::vector<uint8_t>{7, 7, 7}));
    EXPECT_EQ((std::vector<uint8_t>(image->ScanLine(1), image->ScanLine(1) + 3)), (std::vector<uint8_t>{1, 2, 3}));

    // Rows missing at the end of the data; a header cut short.
    const std::vector<uint8_t> missing(bytes.begin(), bytes.begin() + 11);
    EXPECT_THROW(test::LoadBytes<TCUTGraphic>(missing), EReadError);
    EXPECT_THROW(test::LoadBytes<TCUTGraphic>({3, 0, 2}), EReadError);
    // No pixels at all.
    try {
        test::LoadBytes<TCUTGraphic>({0, 0, 2, 0, 0, 0});
        ADD_FAILURE() << "loaded";
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "Impossible de charger l'image. Format de fichier CUT invalide ou inattendu.");
    }
}

TEST(DrHalo, Registered) {
    InitializeFileFormats();
    EXPECT_EQ(FileFormatList->GraphicFromExtension("cut"), GraphicClassOf<TCUTGraphic>());
    EXPECT_EQ(TPicture::FindFileFormat("cut")->Description, "Images Dr. Halo");
    const std::string dir = test::TempDir();
    test::BuildFixture("cut '" + dir + "/p.cut' --max-index 99 --palette '" + dir + "/p.pal'");
    // Never recognised by content.
    const std::vector<uint8_t> bytes = test::ReadFile(dir + "/p.cut");
    TBytesStream stream(bytes.data(), bytes.size());
    EXPECT_FALSE(TCUTGraphic::CanLoad(stream));
    EXPECT_EQ(FileFormatList->GraphicFromContent(stream), nullptr);
    // The picture container loads through the file, so the palette is found.
    TPicture picture;
    picture.LoadFromFile(dir + "/p.cut");
    EXPECT_EQ(test::MaxDifference(test::ToRgba(*static_cast<TBitmap*>(picture.Graphic())),
                                  *test::MagickDecode(dir + "/p.cut.expected.ppm")),
              0);
    FinalizeFileFormats();
}

} // namespace
} // namespace vermaline
