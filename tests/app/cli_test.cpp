// vermaline-convert run as a user runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/image/bitmap.h"
#include "platform/system/file_names.h"
#include "tests/app/cli_run.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

using Result = test::CliResult;

// Thin wrapper over test::RunConvert that keeps the default standard input, /dev/null, so no
// conversion here ever waits on the terminal.
Result Convert(const std::string& arguments, const std::string& environment = "") {
    return test::RunConvert(arguments, environment);
}

void WriteBitmap(const std::string& path, int width, int height, TColor color) {
    test::WriteSolidBitmap(path, width, height, color);
}

// A file that fails to decode costs its own output only: the run still converts the files around
// it, exits with status 1 and names the failing file with the decoder's message.
TEST(Cli, ACorruptFileIsReportedAndTheOthersAreConverted) {
    const std::string in = test::TempDir(), out = test::TempDir();
    WriteBitmap(in + "/a.bmp", 8, 6, clBlack);
    // A seven-byte file that the converter reads as a bitmap and rejects, which gives the message
    // expected below.
    test::WriteFile(in + "/b.bmp", {'B', 'M', 0, 0, 1, 2, 3});
    WriteBitmap(in + "/c.bmp", 5, 4, clWhite);
    // Run once sequentially and once with two jobs, so a failure in one worker cannot stop the
    // conversion of the other files.
    for (const char* jobs : {"1", "2"}) {
        // Emptied before each pass, so outputs left by the first pass cannot satisfy the checks of
        // the second.
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        const Result r = Convert("-q -j " + std::string(jobs) + " -o " + out + " -f tif " + in + "/a.bmp " + in +
                                 "/b.bmp " + in + "/c.bmp");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, in + "/b.bmp : Image bitmap incorrecte\n");
        EXPECT_TRUE(FileExists(out + "/a.tif"));
        EXPECT_TRUE(FileExists(out + "/c.tif"));
        EXPECT_FALSE(FileExists(out + "/b.tif"));
    }
    // With -q and nothing failing, the run prints nothing on the error stream and exits with 0.
    const Result ok = Convert("-q -o " + out + " " + in + "/a.bmp");
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.err, "");
}

// Two inputs with one output name: the first in argument order is converted (and deleted with
// --delete-source), each later one is refused with a message naming both, whatever the jobs.
TEST(Cli, OfTwoInputsWithOneOutputNameTheFirstIsConvertedAndTheOthersRefused) {
    const std::string one = test::TempDir(), two = test::TempDir(), out = test::TempDir();
    for (const char* jobs : {"1", "2"}) {
        // Many pairs, so that parallel jobs would race if the rule were not kept.
        std::string args, expected;
        // Each pair shares a name in two folders, so both map to the same output out/pN.bmp, since
        // the default format is BMP.
        for (int i = 0; i < 12; ++i) {
            const std::string name = "/p" + std::to_string(i) + ".bmp";
            // Rewritten on every pass, because --delete-source removed the sources from the first
            // folder in the pass before.
            WriteBitmap(one + name, 30, 20, clBlack);
            WriteBitmap(two + name, 3, 2, clWhite);
            args += " " + one + name + " " + two + name;
            expected += two + name + " : non converti : sa sortie " + out + "/p" + std::to_string(i) +
                        ".bmp serait aussi celle de " + one + name + ", converti avant lui.\n";
        }
        const Result r = Convert("-q --delete-source -j " + std::string(jobs) + " -o " + out + args);
        EXPECT_EQ(r.status, 1);
        // Parallel jobs report in the order files end: the lines, in any order.
        const auto sortedLines = [](const std::string& text) {
            std::vector<std::string> lines;
            // Splits on '\n' only; text after the last newline is dropped, which is harmless here
            // because every expected message ends with one.
            for (size_t at = 0, next; (next = text.find('\n', at)) != std::string::npos; at = next + 1)
                lines.push_back(text.substr(at, next - at));
            std::sort(lines.begin(), lines.end());
            return lines;
        };
        EXPECT_EQ(sortedLines(r.err), sortedLines(expected));
        for (int i = 0; i < 12; ++i) {
            const std::string name = "/p" + std::to_string(i) + ".bmp";
            const auto image = test::PillowDecode(out + name);
            ASSERT_TRUE(image);
            // Width 30 can only come from the first folder's 30 x 20 image; the second folder's
            // images are 3 x 2.
            EXPECT_EQ(image->width, 30) << "jobs " << jobs;
            EXPECT_FALSE(FileExists(one + name)) << "converted, then deleted";
            EXPECT_TRUE(FileExists(two + name)) << "refused, so kept";
            // Removed so that the next pass writes each output afresh rather than finding it
            // already there.
            std::filesystem::remove(out + name);
        }
    }
}

// --trash-source puts each converted source in the desktop trash; --delete-source deletes it.
TEST(Cli, TrashSourceMovesTheSourceToTheTrash) {
    const std::string in = test::TempDir(), out = test::TempDir(), data = test::TempDir();
    WriteBitmap(in + "/a.bmp", 4, 4, clBlack);
    const std::vector<uint8_t> bytes = test::ReadFile(in + "/a.bmp");
    // XDG_DATA_HOME moves the desktop trash into a temporary folder, so the freedesktop layout
    // Trash/files and Trash/info can be checked there.
    const Result r = Convert("-q --trash-source -f tif -o " + out + " " + in + "/a.bmp", "XDG_DATA_HOME=" + data);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(FileExists(in + "/a.bmp"));
    EXPECT_EQ(test::ReadFile(data + "/Trash/files/a.bmp"), bytes);
    EXPECT_TRUE(FileExists(data + "/Trash/info/a.bmp.trashinfo"));
    // The option is also listed in --help.
    EXPECT_NE(Convert("--help").out.find("--trash-source"), std::string::npos);
}

TEST(Cli, DeletesSourcesOnlyAfterTheirOutput) {
    const std::string in = test::TempDir(), out = test::TempDir();
    WriteBitmap(in + "/a.bmp", 4, 4, clBlack);
    // A one-byte file cannot be decoded, so its source must survive --delete-source.
    test::WriteFile(in + "/b.bmp", {'x'});
    WriteBitmap(in + "/c.bmp", 4, 4, clBlack);
    // c.bmp is not passed here; it is kept for the in-place run below.
    const Result r = Convert("-q --delete-source -o " + out + " -f jpg " + in + "/a.bmp " + in + "/b.bmp");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(FileExists(in + "/a.bmp"));
    EXPECT_TRUE(FileExists(in + "/b.bmp")) << "its conversion failed";
    // Converted onto itself: the output is the source, which stays.
    const Result same = Convert("-q --delete-source -o " + in + " " + in + "/c.bmp");
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.err, in + "/c.bmp : attention : la source est conservée : sa sortie est le fichier lui-même.\n");
    EXPECT_TRUE(FileExists(in + "/c.bmp"));
}

// A target without area is refused before anything is written: the source and an existing
// output stay byte for byte, and --delete-source deletes nothing.
TEST(Cli, ATargetWithoutAreaWritesReplacesAndDeletesNothing) {
    const std::string in = test::TempDir(), out = test::TempDir();
    WriteBitmap(in + "/a.bmp", 40, 30, clBlack);
    const std::vector<uint8_t> source = test::ReadFile(in + "/a.bmp");
    const std::vector<uint8_t> old = {'a', 'n', 'c', 'i', 'e', 'n'};
    const struct {
        const char* size;
        const char* shown;
    } sizes[] = {{"0x0", "0 x 0"}, {"0x10", "0 x 10"}, {"2%", "0 x 0"}, {"-50x10", "-50 x 10"}, {"-50%", "-20 x -15"}};
    for (const char* format : {"bmp", "jpg", "wmf", "emf", "gif", "tif", "tga", "png"}) {
        const std::string existing = out + "/a." + format;
        test::WriteFile(existing, old);
        for (const auto& s : sizes) {
            const Result r = Convert("-q --delete-source -s " + std::string(s.size) + " -f " + format + " -o " + out +
                                     " " + in + "/a.bmp");
            EXPECT_EQ(r.status, 1) << format << " " << s.size;
            EXPECT_EQ(r.err, in + "/a.bmp : Taille de l'image cible incorrecte (" + s.shown + ").\n");
            EXPECT_EQ(test::ReadFile(in + "/a.bmp"), source) << format << " " << s.size;
            EXPECT_EQ(test::ReadFile(existing), old) << format << " " << s.size;
        }
        std::filesystem::remove(existing);
        // Once the old output is removed the folder must be empty: no temporary or partial file
        // was left by any refused size.
        EXPECT_TRUE(test::ListFolder(out).empty()) << format;
    }
    // A metafile frame without area is refused likewise.
    const Result frame = Convert("-q --metafile-size 0x480 -f emf -o " + out + " " + in + "/a.bmp");
    EXPECT_EQ(frame.err, in + "/a.bmp : Taille de l'image cible incorrecte (0 x 480).\n");
    // Converted onto itself, the source survives too.
    const Result inPlace = Convert("-q --delete-source -s 0x0 -o " + in + " " + in + "/a.bmp");
    EXPECT_EQ(inPlace.status, 1);
    EXPECT_EQ(test::ReadFile(in + "/a.bmp"), source);
    // Only the source remains in its folder, so no temporary was left beside it either.
    EXPECT_EQ(test::ListFolder(in), std::vector<std::string>{"a.bmp"});
}

// x.jpg converted to BMP beside x.bmp would replace x.bmp before x.bmp is read: it is refused,
// whatever the order and the jobs, and x.bmp is converted from its own untouched source.
TEST(Cli, AnOutputThatWouldReplaceAnotherSourceIsRefused) {
    const std::string dir = test::TempDir();
    for (const char* jobs : {"1", "2"}) {
        for (bool jpegFirst : {true, false}) {
            std::filesystem::remove_all(dir);
            std::filesystem::create_directory(dir);
            WriteBitmap(dir + "/x.bmp", 5, 4, clWhite);
            // ImageMagick's convert makes an 8 x 6 red JPEG whose BMP output name collides with
            // x.bmp.
            test::Run("convert -size 8x6 xc:red " + dir + "/x.jpg");
            const std::vector<uint8_t> jpeg = test::ReadFile(dir + "/x.jpg");
            const std::string jpg = dir + "/x.jpg", bmp = dir + "/x.bmp";
            const Result r = Convert("-q --delete-source -j " + std::string(jobs) + " -f bmp -o " + dir + " " +
                                     (jpegFirst ? jpg + " " + bmp : bmp + " " + jpg));
            EXPECT_EQ(r.status, 1);
            // x.bmp is converted onto itself, so it is kept (and says so).
            const std::string refused = jpg + " : non converti : sa sortie remplacerait " + bmp +
                                        ", une autre image à convertir.\n";
            const std::string kept = bmp + " : attention : la source est conservée : sa sortie est le fichier lui-même.\n";
            // Either order is accepted, since with two jobs the messages appear as files end.
            EXPECT_TRUE(r.err == refused + kept || r.err == kept + refused) << r.err;
            EXPECT_EQ(test::ReadFile(jpg), jpeg) << "refused, so not deleted either";
            const auto image = test::PillowDecode(bmp);
            ASSERT_TRUE(image);
            // Width 5 is that of the original x.bmp; 8 would mean the JPEG had replaced it.
            EXPECT_EQ(image->width, 5) << "converted in place from itself";
            EXPECT_EQ(test::ListFolder(dir), (std::vector<std::string>{"x.bmp", "x.jpg"}));
        }
    }
}

// A JPEG-in-TIFF strip that ends early is completed as far as its data goes: the file is
// converted, and the user is told (exit status 0).
TEST(Cli, AStripEndingEarlyIsConvertedWithAWarning) {
    const std::string in = test::TempDir(), out = test::TempDir();
    // With 64 rows per strip on a 64-row image the JPEG data lies in one strip, so one
    // StripByteCounts value covers it all.
    ASSERT_EQ(test::Run("convert -seed 4 -size 64x64 plasma: -compress jpeg -define tiff:rows-per-strip=64 " + in +
                        "/coupe.tif"),
              0);
    // Halve StripByteCounts (tag 279) in the little-endian first directory.
    std::vector<uint8_t> bytes = test::ReadFile(in + "/coupe.tif");
    ASSERT_EQ(bytes[0], 'I');
    // Reads a little-endian 16-bit value: bytes 0x08 and 0x01 at `at` give 0x0108, that is 264.
    const auto word = [&](size_t at) { return bytes[at] | bytes[at + 1] << 8; };
    // The first directory's offset is the 32-bit value at byte 4, built from its two 16-bit
    // halves.
    const size_t ifd = word(4) | word(6) << 16;
    bool cut = false;
    // Each directory starts with a 16-bit entry count, followed by 12-byte entries: tag, type,
    // count, then the value field at offset 8.
    for (size_t e = ifd + 2; e < ifd + 2 + 12 * word(ifd); e += 12) {
        if (word(e) != 279) continue;
        // A count of 5000 bytes becomes 2500, so the decoder runs out of data halfway through the
        // strip.
        const uint32_t half = (word(e + 8) | word(e + 10) << 16) / 2;
        // The halved count is written back into the entry's value field, low byte first.
        bytes[e + 8] = half & 0xFF;
        bytes[e + 9] = half >> 8 & 0xFF;
        cut = true;
    }
    ASSERT_TRUE(cut);
    test::WriteFile(in + "/coupe.tif", bytes);
    const Result r = Convert("-q -o " + out + " " + in + "/coupe.tif");
    EXPECT_EQ(r.status, 0);
    // A truncated strip is only a warning: status stays 0 and an output exists.
    EXPECT_EQ(r.err, in + "/coupe.tif : attention : JPEG decompression error. Unexpected end of input.\n");
    EXPECT_TRUE(test::PillowDecode(out + "/coupe.bmp"));
}

TEST(Cli, CreatesAMissingOutputFolderWithItsParents) {
    const std::string in = test::TempDir();
    WriteBitmap(in + "/a.bmp", 4, 3, clBlack);
    WriteBitmap(in + "/b.bmp", 4, 3, clWhite);
    // Two missing levels, sortie and profonde, are both created before the outputs are written.
    const Result r = Convert("-q -f tif -o " + in + "/sortie/profonde " + in + "/a.bmp " + in + "/b.bmp");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(test::PillowDecode(in + "/sortie/profonde/a.tif"));
    EXPECT_TRUE(test::PillowDecode(in + "/sortie/profonde/b.tif"));
    // Below a file no folder can be made: each file says so.
    const Result bad = Convert("-q -o " + in + "/a.bmp/sortie " + in + "/b.bmp");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, in + "/b.bmp : Impossible de créer le dossier " + in + "/a.bmp/sortie\n");
    EXPECT_NE(Convert("--help").out.find("créé avec ses parents"), std::string::npos);
}

// A 1 MiB tmpfs mounted for one test (we run as root); unmounted at the end.
class SmallDisk {
public:
    // Mount failure is recorded rather than fatal, so the test can skip where mounting needs
    // rights it lacks.
    SmallDisk() : path_(test::TempDir()) {
        mounted_ = test::Run("mount -t tmpfs -o size=1m tmpfs " + path_ + " 2>/dev/null") == 0;
    }
    ~SmallDisk() {
        // Unmounted only when the mount succeeded, so a failed mount never unmounts the plain
        // temporary folder.
        if (mounted_) test::Run("umount " + path_);
    }
    bool Mounted() const { return mounted_; }
    const std::string& Path() const { return path_; }
    // Remounts the same tmpfs read-only; the destructor still unmounts it.
    bool MakeReadOnly() { return test::Run("mount -o remount,ro " + path_) == 0; }

private:
    std::string path_;
    bool mounted_ = false;
};

// A full disk or a read-only folder: the file fails naming the cause and the output, and the
// output that was there stays as it was, with no temporary file left beside it.
TEST(Cli, AFullDiskOrAReadOnlyFolderNamesTheCauseAndKeepsTheExistingOutput) {
    SmallDisk disk;
    if (!disk.Mounted()) GTEST_SKIP() << "a 1 MiB tmpfs cannot be mounted here (mount needs root)";
    const std::string in = test::TempDir(), out = disk.Path();
    // 800 x 600 x 3 bytes is 1,440,000, more than the 1,048,576 bytes of the disk.
    WriteBitmap(in + "/grande.bmp", 800, 600, clWhite);   // 1.4 MB as a 24-bit BMP
    WriteBitmap(in + "/petite.bmp", 4, 4, clBlack);
    const std::vector<uint8_t> old = {'a', 'n', 'c', 'i', 'e', 'n'};
    // Existing outputs with known bytes; each failed write must leave them as they were.
    test::WriteFile(out + "/grande.bmp", old);
    test::WriteFile(out + "/petite.tif", old);
    test::WriteFile(out + "/petite.gif", old);
    test::WriteFile(out + "/petite.png", old);

    const Result full = Convert("-q -o " + out + " " + in + "/grande.bmp");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, in + "/grande.bmp : Disque plein : impossible d'écrire le fichier " + out + "/grande.bmp\n");
    EXPECT_EQ(test::ReadFile(out + "/grande.bmp"), old);
    // ls -A also lists dot-files, so a hidden temporary left behind would show in the listing.
    EXPECT_EQ(test::Capture("ls -A " + out), "grande.bmp\npetite.gif\npetite.png\npetite.tif\n") << "no temporary left";
    // A PNG of noise does not fit either (1.4 MB that deflate cannot shrink).
    ASSERT_EQ(test::Run("convert -seed 1 -size 800x600 xc: +noise Random -type TrueColor BMP3:" + in + "/petite.bmp"), 0);
    const Result noise = Convert("-q -f png -o " + out + " " + in + "/petite.bmp");
    EXPECT_EQ(noise.status, 1);
    EXPECT_EQ(noise.err, in + "/petite.bmp : Disque plein : impossible d'écrire le fichier " + out + "/petite.png\n");
    EXPECT_EQ(test::ReadFile(out + "/petite.png"), old);
    EXPECT_EQ(test::Capture("ls -A " + out), "grande.bmp\npetite.gif\npetite.png\npetite.tif\n") << "no temporary left";
    // Restores the small 4 x 4 image for the read-only checks.
    WriteBitmap(in + "/petite.bmp", 4, 4, clBlack);

    ASSERT_TRUE(disk.MakeReadOnly());
    // Each format has an existing output on the now read-only disk, and each must fail naming the
    // read-only folder while its old bytes stay.
    for (const char* format : {"tif", "gif", "png"}) {
        const Result readOnly = Convert("-q -f " + std::string(format) + " -o " + out + " " + in + "/petite.bmp");
        EXPECT_EQ(readOnly.status, 1);
        EXPECT_EQ(readOnly.err, in + "/petite.bmp : Dossier en lecture seule : impossible d'écrire le fichier " + out +
                                    "/petite." + format + "\n");
        EXPECT_EQ(test::ReadFile(out + "/petite." + format), old);
    }
}

TEST(Cli, UsageErrorsHelpAndInfo) {
    struct Case {
        const char* args;
        const char* message;
    } cases[] = {{"", "aucun fichier à convertir"},
                 {"--format webp x.bmp", "valeur inconnue pour --format : webp"},
                 {"--png-level 10 x.bmp", "valeur incorrecte pour --png-level : 10 (de 0 à 9)"},
                 {"--png-level -1 x.bmp", "valeur incorrecte pour --png-level : -1 (de 0 à 9)"},
                 {"--png-level=neuf x.bmp", "valeur incorrecte pour --png-level : « neuf » (nombre entier attendu)"},
                 {"-s 50 x.bmp", "valeur incorrecte pour --size : « 50 » (LxH attendu, par exemple 640x480)"},
                 {"-s 50x x.bmp", "valeur incorrecte pour --size : « 50x » (LxH attendu, par exemple 640x480)"},
                 {"-s ax3 x.bmp", "valeur incorrecte pour --size : « ax3 » (LxH attendu, par exemple 640x480)"},
                 {"-s x% x.bmp", "valeur incorrecte pour --size : « x » (nombre entier attendu)"},
                 {"--jpeg-rate 101 x.bmp", "valeur incorrecte pour --jpeg-rate : 101 (de 0 à 100)"},
                 {"--jpeg-rate -1 x.bmp", "valeur incorrecte pour --jpeg-rate : -1 (de 0 à 100)"},
                 {"-j 0 x.bmp", "valeur incorrecte pour --jobs : 0"},
                 {"--bidule x.bmp", "option inconnue : --bidule"},
                 {"-o", "l'option --output attend une valeur"}};
    for (const Case& c : cases) {
        const Result r = Convert(c.args);
        // Usage errors exit with 2, apart from the 1 of a failed file, and end with a hint to run
        // --help.
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.err, std::string("vermaline-convert : ") + c.message +
                             "\nEssayez « vermaline-convert --help ».\n")
            << c.args;
    }
    const Result help = Convert("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage : vermaline-convert [OPTIONS] FICHIER|DOSSIER..."), std::string::npos);

    const std::string in = test::TempDir();
    // Saved without drawing; --info then reports its 8 bits per pixel as indexed colours.
    TBitmap b(7, 3, TPixelFormat::pf8bit);
    b.SaveToFile(in + "/i.bmp");
    test::Run("convert -size 6x5 xc:red -type palette -compress lzw " + in + "/p.tif");
    std::filesystem::create_directory(in + "/vide");
    // Found files are described on standard output, missing or empty inputs on the error stream,
    // and any such input makes the status 1.
    const Result info = Convert("--info " + in + "/i.bmp " + in + "/p.tif " + in + "/absent.bmp " + in + "/vide");
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(info.out, in + "/i.bmp : Bitmaps Windows, 7 x 3, 8 bits par pixel, couleurs indexées\n" + in +
                            "/p.tif : Images PC TIF, 6 x 5, 1 bit par pixel, couleurs indexées, compression LZW\n");
    EXPECT_EQ(info.err, in + "/absent.bmp : fichier introuvable\n" + in + "/vide : est un dossier sans image\n");

    // Inputs that are not files say so when converting too (one job: files end in any order on several).
    const Result missing = Convert("-q -j 1 -o " + in + " " + in + "/absent.bmp " + in + "/vide");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, in + "/absent.bmp : fichier introuvable\n" + in + "/vide : est un dossier sans image\n");
}

} // namespace
} // namespace vermaline
