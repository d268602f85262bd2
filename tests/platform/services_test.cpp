// The platform's services: picture container, settings store, streams, synchronised calls,
// file names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/image/bitmap.h"
#include "base/exceptions.h"
#include "platform/system/file_names.h"
#include "platform/image/picture.h"
#include "platform/system/registry.h"
#include "platform/system/stream.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

// The bitmap class for its extensions, as the format table registers it.
void RegisterBitmap() {
    // The three spellings differ in case, so later lookups can show that case is ignored; every
    // test calls this, so registering the same extensions again must be accepted.
    for (const char* extension : {"bmp", "Dib", "RLE"})
        TPicture::RegisterFileFormat(extension, "Bitmaps", "TBitmap", [] { return std::unique_ptr<TGraphic>(std::make_unique<TBitmap>()); });
}

// An unregistered extension raises EInvalidGraphic, whose message quotes the extension with its
// case kept; the picture is left without a graphic.
TEST(Picture, UnknownExtensionRaisesTheFrenchMessage) {
    RegisterBitmap();
    TPicture picture;
    try {
        picture.LoadFromFile("/tmp/image.XyZ");
        FAIL();
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "Extension de fichier inconnue (.XyZ).");
    }
    EXPECT_EQ(picture.Graphic(), nullptr);
}

// FindFileFormat accepts any case and an optional leading dot, and the stored Extension comes back
// in lower case ("RLE" is found as "rle"). UnregisterGraphicClass removes entries by class name
// and leaves other classes' entries alone.
TEST(Picture, LookupsIgnoreCaseAndUnregisterRemovesAClass) {
    RegisterBitmap();
    ASSERT_NE(TPicture::FindFileFormat("BMP"), nullptr);
    EXPECT_EQ(TPicture::FindFileFormat(".Dib")->ClassName, "TBitmap");
    EXPECT_EQ(TPicture::FindFileFormat("rle")->Extension, "rle");
    TPicture::RegisterFileFormat("Zzt", "Test", "TTest", [] { return std::unique_ptr<TGraphic>(std::make_unique<TBitmap>()); });
    EXPECT_NE(TPicture::FindFileFormat("zZT"), nullptr);
    TPicture::UnregisterGraphicClass("TTest");
    EXPECT_EQ(TPicture::FindFileFormat("zzt"), nullptr);
    EXPECT_NE(TPicture::FindFileFormat("bmp"), nullptr);
}

TEST(Picture, LoadsThroughTheRegisteredClassAndReportsItsSize) {
    RegisterBitmap();
    // The upper-case ".BMP" on disk must still resolve to TBitmap through the case-blind lookup.
    const std::string file = test::TempDir() + "/a.BMP";
    TBitmap source(5, 3);
    source.SaveToFile(file);
    TPicture picture;
    picture.LoadFromFile(file);
    EXPECT_STREQ(picture.Graphic()->ClassName(), "TBitmap");
    // The 5x3 source is saved and loaded again, and the picture reports the size of the graphic it
    // loaded.
    EXPECT_EQ(picture.Width(), 5);
    EXPECT_EQ(picture.Height(), 3);
}

// Each test builds its own file path under a temporary folder; kKey is given without a root, and
// the file shows it under HKEY_CURRENT_USER.
class RegistryFile : public ::testing::Test {
protected:
    std::string file = test::TempDir() + "/config/registry.reg";
    static constexpr const char* kKey = "\\Software\\Morvane\\Q.Z.M.\\2";
};

TEST_F(RegistryFile, ValuesRoundTripAsRegedit4Text) {
    {
        TRegistry registry(file);
        // Opening without create fails while the key is absent; opening with create succeeds.
        EXPECT_FALSE(registry.OpenKey(kKey, false));
        ASSERT_TRUE(registry.OpenKey(kKey, true));
        // The text holds a backslash, quotes and accented letters, so the file's escaping is
        // exercised.
        registry.WriteString("DossierDepart", "C:\\images \"été\"");
        registry.WriteInteger("FiltreCible", -1);
        registry.WriteBool("Effacer", true);
        registry.CloseKey();
    }
    // The file is read only after the registry above has been destroyed.
    const std::vector<uint8_t> bytes = test::ReadFile(file);
    const std::string text(bytes.begin(), bytes.end());
    // The file must start with the REGEDIT4 header followed by a CRLF line end.
    EXPECT_EQ(text.rfind("REGEDIT4\r\n", 0), 0u);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Morvane\\Q.Z.M.\\2]"), std::string::npos);
    // -1 is stored as its 32-bit two's complement ffffffff, and true as dword 1.
    EXPECT_NE(text.find("\"FiltreCible\"=dword:ffffffff"), std::string::npos);
    EXPECT_NE(text.find("\"Effacer\"=dword:00000001"), std::string::npos);
    // In the file, backslashes and quotes are escaped with a backslash, so C:\images becomes
    // C:\\images.
    EXPECT_NE(text.find("\"DossierDepart\"=\"C:\\\\images \\\"été\\\"\""), std::string::npos);

    TRegistry registry(file);
    ASSERT_TRUE(registry.OpenKey(kKey, false));
    EXPECT_EQ(registry.ReadString("DossierDepart"), "C:\\images \"été\"");
    EXPECT_EQ(registry.ReadInteger("FiltreCible"), -1);
    EXPECT_TRUE(registry.ReadBool("Effacer"));
    // A missing value reads as empty text, but a missing integer throws. Reading a value as the
    // wrong type (text as bool, dword as text) throws ERegistryException.
    EXPECT_EQ(registry.ReadString("Absent"), "");
    EXPECT_THROW(registry.ReadInteger("Absent"), ERegistryException);
    EXPECT_THROW(registry.ReadBool("DossierDepart"), ERegistryException);
    EXPECT_THROW(registry.ReadString("FiltreCible"), ERegistryException);
}

// The ReplaceFile override always throws, which stands for a save that is interrupted at the step
// that puts the new file in place.
class FailingRename : public TRegistry {
public:
    using TRegistry::TRegistry;

protected:
    void ReplaceFile(const std::string&, const std::string&) override { throw ERegistryException("interrompu"); }
};

TEST_F(RegistryFile, AnInterruptedSaveLeavesTheOldFile) {
    {
        TRegistry registry(file);
        registry.OpenKey(kKey, true);
        registry.WriteString("TailleX", "640");
    }
    const std::vector<uint8_t> before = test::ReadFile(file);
    FailingRename failing(file);
    ASSERT_TRUE(failing.OpenKey(kKey, false));
    // The write itself throws, which shows that each write saves the file through ReplaceFile.
    EXPECT_THROW(failing.WriteString("TailleX", "800"), ERegistryException);
    // The old bytes are unchanged and the folder still holds a single entry, so the failed save
    // leaves no file beside the target.
    EXPECT_EQ(test::ReadFile(file), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(file).parent_path()),
                            std::filesystem::directory_iterator()),
              1);
    TRegistry registry(file);
    registry.OpenKey(kKey, false);
    EXPECT_EQ(registry.ReadString("TailleX"), "640");
}

// A file without the REGEDIT4 header on its first line is rejected whole, even though it contains
// the key line.
TEST_F(RegistryFile, AnUnreadableFileCountsAsAnAbsentKey) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream(file) << "not a registry file\n[HKEY_CURRENT_USER\\Software\\Morvane\\Q.Z.M.\\2]\n";
    TRegistry registry(file);
    EXPECT_FALSE(registry.OpenKey(kKey, false));
}

// In each damaged case the whole file counts as absent; none of its other lines is kept.
TEST_F(RegistryFile, ADamagedFileCountsAsAnAbsentKey) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    const std::string key = "[HKEY_CURRENT_USER\\Software\\Morvane\\Q.Z.M.\\2]\r\n";
    const struct {
        const char* what;
        std::string text;
    } files[] = {
        {"empty", ""},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"no line end after the header", "REGEDIT4"},
        {"value before any key", "REGEDIT4\r\n\"Effacer\"=dword:00000001\r\n" + key},
        {"unclosed text", "REGEDIT4\r\n" + key + "\"TailleX\"=\"640\r\n"},
        {"text followed by more", "REGEDIT4\r\n" + key + "\"TailleX\"=\"640\"x\r\n"},
        {"dword with a letter", "REGEDIT4\r\n" + key + "\"Effacer\"=dword:0000000g\r\n"},
        {"dword with a sign", "REGEDIT4\r\n" + key + "\"Effacer\"=dword:-1\r\n"},
        {"dword of nine digits", "REGEDIT4\r\n" + key + "\"Effacer\"=dword:000000001\r\n"},
        {"empty dword", "REGEDIT4\r\n" + key + "\"Effacer\"=dword:\r\n"},
        {"other value type", "REGEDIT4\r\n" + key + "\"Effacer\"=hex:01,00\r\n"},
        {"name without value", "REGEDIT4\r\n" + key + "\"Effacer\"\r\n"},
    };
    // Each case is written into the same file and opened by a fresh registry.
    for (const auto& f : files) {
        test::WriteFile(file, std::vector<uint8_t>(f.text.begin(), f.text.end()));
        TRegistry registry(file);
        EXPECT_FALSE(registry.OpenKey(kKey, false)) << f.what;
    }
    // The same lines well formed (LF line ends, a comment and blank lines are fine).
    const std::string good = "REGEDIT4\n; comment\n\n" + key + "\"Effacer\"=dword:1\n\"TailleX\"=\"640\"\n";
    test::WriteFile(file, std::vector<uint8_t>(good.begin(), good.end()));
    TRegistry registry(file);
    ASSERT_TRUE(registry.OpenKey(kKey, false));
    EXPECT_TRUE(registry.ReadBool("Effacer"));
    EXPECT_EQ(registry.ReadString("TailleX"), "640");
}

// A file cut anywhere but at a line end holds a line without its end: nothing of it is read.
TEST_F(RegistryFile, ATruncatedFileCountsAsAnAbsentKeyUnlessCutAtALineEnd) {
    {
        // The values include text with quotes and an embedded line break, so the cuts below also
        // fall inside escaped text.
        TRegistry registry(file);
        registry.OpenKey(kKey, true);
        registry.WriteString("DossierDepart", "/home/un \"dossier\"\nsur deux lignes");
        registry.WriteInteger("FiltreCible", 4);
        registry.WriteString("JPEGCompression", "20");
    }
    const std::vector<uint8_t> whole = test::ReadFile(file);
    // The file is cut at every length below its full size; a cut of 0 bytes gives an empty file.
    for (size_t size = 0; size < whole.size(); ++size) {
        test::WriteFile(file, std::vector<uint8_t>(whole.begin(), whole.begin() + size));
        TRegistry registry(file);
        const bool opened = registry.OpenKey(kKey, false);
        // Cuts right after a '\n' are not checked, because whether the key is present then depends
        // on how many whole lines survive.
        if (size == 0 || whole[size - 1] != '\n') {
            EXPECT_FALSE(opened) << "cut after " << size << " bytes";
        }
    }
    test::WriteFile(file, whole);
    TRegistry registry(file);
    ASSERT_TRUE(registry.OpenKey(kKey, false));
    EXPECT_EQ(registry.ReadString("DossierDepart"), "/home/un \"dossier\"\nsur deux lignes")
        << "a line break in a text stays within its line";
    EXPECT_EQ(registry.ReadInteger("FiltreCible"), 4);
}

// Read returns the count it actually read (3 of 4), while ReadBuffer demands the full count and
// throws EReadError.
TEST(Streams, ReadingPastTheEndRaises) {
    TMemoryStream stream(std::vector<uint8_t>{1, 2, 3});
    uint8_t buffer[4];
    EXPECT_EQ(stream.Read(buffer, 4), 3);
    // From position 1, reading 2 bytes gives 2 and 3 and leaves the position at the end, so one
    // more byte fails.
    stream.SetPosition(1);
    stream.ReadBuffer(buffer, 2);
    EXPECT_EQ(buffer[1], 3);
    EXPECT_THROW(stream.ReadBuffer(buffer, 1), EReadError);
    const uint8_t bytes[2] = {1, 2};
    // A TBytesStream over the caller's array behaves the same way when asked for more than it
    // holds.
    TBytesStream view(bytes, 2);
    EXPECT_THROW(view.ReadBuffer(buffer, 4), EReadError);
    // Opening a missing file for reading throws EFOpenError from the constructor.
    EXPECT_THROW(TFileStream("/nonexistent/x", TFileMode::fmOpenRead), EFOpenError);
}

TEST(FileNames, SplitAndMerge) {
    // The path keeps its trailing delimiter. The extension is taken after the last dot of the name
    // only, so the dot in folder "b.c" does not count and "d.tar.gz" gives ".gz".
    EXPECT_EQ(ExtractFilePath("/a/b.c/d.tar.gz"), "/a/b.c/");
    EXPECT_EQ(ExtractFileName("/a/b.c/d.tar.gz"), "d.tar.gz");
    EXPECT_EQ(ExtractFileExt("/a/b.c/d.tar.gz"), ".gz");
    EXPECT_EQ(ExtractFileExt("/a/b.c/noext"), "");
    EXPECT_EQ(ChangeFileExt("/a/b.c/noext", ".bmp"), "/a/b.c/noext.bmp");
    // Only the last extension is replaced, whatever its case.
    EXPECT_EQ(ChangeFileExt("x.JPG", ".tif"), "x.tif");
    // The delimiter is added when it is missing, so appending a name gives a proper path.
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a") + "x", "/a/x");
}

} // namespace
} // namespace vermaline
