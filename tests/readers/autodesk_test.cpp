// The Autodesk Animator cel/pic reader on files built from the format's description by
// build_fixture.py (no program here reads or writes them), which writes beside each file the
// image it holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/file_format_list.h"
#include "base/exceptions.h"
#include "platform/image/picture.h"
#include "readers/autodesk.h"
#include "tests/readers/fixture_builder.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

// Builds an Autodesk file with the given builder options into image.cel in the temporary
// directory. Every call writes to the same path, so each call replaces the previous file. When
// asked, it also gives the path of the builder's PPM record of the pixels, which sits beside that
// file.
std::vector<uint8_t> Built(const std::string& options, std::string* expected = nullptr) {
    const std::string path = test::TempDir() + "/image.cel";
    test::BuildFixture("autodesk '" + path + "' " + options);
    if (expected != nullptr) *expected = path + ".expected.ppm";
    return test::ReadFile(path);
}

// Covers the builder's default size, a 320-wide strip three rows high and a single pixel. Each
// file must load as 8-bit indexed and match the builder's record exactly.
TEST(Autodesk, BuiltFiles) {
    for (const std::string options : {"", "--width 320 --height 3", "--width 1 --height 1"}) {
        SCOPED_TRACE(options);
        std::string expected;
        const std::vector<uint8_t> bytes = Built(options, &expected);
        const auto image = test::LoadBytes<TAutodeskGraphic>(bytes);
        EXPECT_EQ(image->PixelFormat(), TPixelFormat::pf8bit);
        EXPECT_EQ(test::MaxDifference(test::ToRgba(*image), *test::MagickDecode(expected)), 0);
        // The palette's 6-bit levels are scaled by 4: the builder's entry 0 is 63, 63, 63.
        EXPECT_EQ(image->PaletteEntries()[0], (TPaletteEntry{252, 252, 252, 0}));
        // The palette always has 256 entries, whatever the image size.
        EXPECT_EQ(image->PaletteEntries().size(), 256u);
    }
}

TEST(Autodesk, PropertiesAndContentTest) {
    const std::vector<uint8_t> bytes = Built("--width 5 --height 4");
    TBytesStream stream(bytes.data(), bytes.size());
    // The content test must accept the file and leave the stream where it started, so the loader
    // can read from offset 0 afterwards.
    EXPECT_TRUE(TAutodeskGraphic::CanLoad(stream));
    EXPECT_EQ(stream.Position(), 0);
    TAutodeskGraphic image;
    ASSERT_TRUE(image.ReadImageProperties(stream, 0));
    const TImageProperties& p = image.ImageProperties;
    EXPECT_EQ(p.ImageWidth, 5u);
    EXPECT_EQ(p.ImageHeight, 4u);
    EXPECT_EQ(p.Scheme, TColorScheme::csIndexed);
    EXPECT_EQ(p.SampleBits, 8);
    EXPECT_EQ(p.SampleCount, 1);
    EXPECT_EQ(p.PixelBits, 8);
    EXPECT_EQ(p.CompressionKind, TCompressionType::ctNone);

    // Takes the bytes by value so each probe gets its own stream over its own copy. It also checks
    // that the content test rewinds when it refuses, not only when it accepts.
    const auto can = [](std::vector<uint8_t> b) {
        TBytesStream s(b.data(), b.size());
        const bool result = TAutodeskGraphic::CanLoad(s);
        EXPECT_EQ(s.Position(), 0);
        return result;
    };
    std::vector<uint8_t> changed = bytes;
    changed[10] = 4;   // bits per pixel
    EXPECT_FALSE(can(changed));
    changed = bytes;
    changed[11] = 1;   // compression
    EXPECT_FALSE(can(changed));
    changed = bytes;
    changed[0] = 0x18;  // magic
    EXPECT_FALSE(can(changed));
    // The content test refuses 32 bytes and accepts 33, so it needs at least one byte after the
    // first 32.
    EXPECT_FALSE(can(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 32)));
    EXPECT_TRUE(can(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 33)));
}

// Returns the text of any library exception raised by the load, or "(loaded)" when none is raised.
// A load that succeeds therefore fails both message comparisons below.
std::string MessageOf(const std::vector<uint8_t>& bytes) {
    try {
        test::LoadBytes<TAutodeskGraphic>(bytes);
    } catch (const Exception& e) {
        return e.what();
    }
    return "(loaded)";
}

TEST(Autodesk, Errors) {
    const std::string invalid = "Impossible de charger l'image. Format de fichier Autodesk invalide ou inattendu.";
    const std::string truncated = "Erreur de lecture du flux dans le fichier Autodesk.";
    const std::vector<uint8_t> bytes = Built("--width 5 --height 4");
    std::vector<uint8_t> changed = bytes;
    // Byte 1 belongs to the 16-bit magic word at offset 0, so this breaks the magic from its high
    // byte. The content test above breaks it from its low byte.
    changed[1] = 0x92;
    EXPECT_EQ(MessageOf(changed), invalid);
    changed = bytes;
    changed[10] = 4;
    EXPECT_EQ(MessageOf(changed), invalid);
    changed = bytes;
    changed[11] = 1;
    EXPECT_EQ(MessageOf(changed), invalid);
    changed = bytes;
    // The width is the little-endian word at offset 2. Zero columns is reported as an invalid
    // file, not as a read error.
    changed[2] = changed[3] = 0;  // width 0
    EXPECT_EQ(MessageOf(changed), invalid);
    // Cut in the header, in the palette, in the last row.
    for (const size_t size : {size_t(20), size_t(500), bytes.size() - 1})
        EXPECT_EQ(MessageOf(std::vector<uint8_t>(bytes.begin(), bytes.begin() + size)), truncated) << size;
}

// Both extensions must resolve to this reader, and content detection must pick it out of the
// registered formats for a default built file. Initialize and Finalize bracket the global format
// list, so this test leaves no registry behind.
TEST(Autodesk, Registered) {
    InitializeFileFormats();
    for (const char* extension : {"cel", "pic"}) {
        EXPECT_EQ(FileFormatList->GraphicFromExtension(extension), GraphicClassOf<TAutodeskGraphic>()) << extension;
        EXPECT_EQ(TPicture::FindFileFormat(extension)->Description, "Images Autodesk");
    }
    const std::vector<uint8_t> bytes = Built("");
    TBytesStream stream(bytes.data(), bytes.size());
    EXPECT_EQ(FileFormatList->GraphicFromContent(stream), GraphicClassOf<TAutodeskGraphic>());
    FinalizeFileFormats();
}

} // namespace
} // namespace vermaline
