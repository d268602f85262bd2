// The command line's batch options (folders, existing files, fit in a box, dry runs, lists of
// files), run as a user runs them, with ImageMagick and Pillow as the references.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "tests/app/cli_run.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

using test::RunConvert;

std::string Size(const std::string& path) { return test::Capture("identify -format '%wx%h' " + path); }

// --fit and --no-enlarge on landscape and portrait sources give ImageMagick's sizes for
// -resize WxH and WxH>; a percentage above 100 without enlarging is 100 %. (A percentage
// truncates, as the window's "Proportionnelle" always has; ImageMagick rounds.)
TEST(CliOptions, FitAndNoEnlargeGiveImageMagicksSizes) {
    const std::string in = test::TempDir(), out = test::TempDir();
    test::WriteSolidBitmap(in + "/paysage.bmp", 300, 200, RGB(255, 0, 0));
    test::WriteSolidBitmap(in + "/portrait.bmp", 123, 457, RGB(0, 0, 255));
    test::WriteSolidBitmap(in + "/petit.bmp", 40, 30, RGB(0, 128, 0));
    const struct {
        const char* ours;
        const char* geometry;   // ImageMagick's
    } cases[] = {{"-s 100x100 --fit", "100x100"},           {"-s 640x480 --fit", "640x480"},
                 {"-s 640x480 --fit --no-enlarge", "640x480>"}, {"-s 50x50 --fit --no-enlarge", "50x50>"},
                 {"-s 200% --no-enlarge", "100%"},
                 {"-s 33x1000 --fit", "33x1000"}};
    for (const auto& c : cases) {
        for (const char* name : {"paysage", "portrait", "petit"}) {
            const std::string source = in + "/" + name + ".bmp";
            const auto r = RunConvert(std::string(c.ours) + " -q -o " + out + " " + source);
            ASSERT_EQ(r.status, 0) << c.ours << r.err;
            const std::string expected =
                test::Capture("convert " + source + " -resize '" + c.geometry + "' -format '%wx%h' info:");
            EXPECT_EQ(Size(out + "/" + name + ".bmp"), expected) << c.ours << " " << name;
        }
    }
    // Without --fit, --no-enlarge keeps a smaller picture's size and shrinks a larger one's sides.
    ASSERT_EQ(RunConvert("-s 100x100 --no-enlarge -q -o " + out + " " + in + "/petit.bmp " + in + "/paysage.bmp").status, 0);
    EXPECT_EQ(Size(out + "/petit.bmp"), "40x30");
    EXPECT_EQ(Size(out + "/paysage.bmp"), "100x100");
}

// A three-level tree: its pictures converted into the same tree under -o; hidden files and
// folders, files no reader takes and links to folders are left out. Without -r only the top.
TEST(CliOptions, AFolderTreeIsMirroredUnderTheDestination) {
    const std::string in = test::TempDir(), out = test::TempDir(), flat = test::TempDir();
    std::filesystem::create_directories(in + "/un/deux");
    std::filesystem::create_directories(in + "/.cache");
    test::WriteSolidBitmap(in + "/a.bmp", 4, 3, RGB(255, 0, 0));
    test::Run("convert -size 5x4 xc:blue " + in + "/un/b.png");
    test::Run("convert -size 6x5 xc:green " + in + "/un/deux/c.tga");
    test::WriteSolidBitmap(in + "/.cache/h.bmp", 2, 2, RGB(255, 0, 0));
    test::WriteSolidBitmap(in + "/un/.cache.bmp", 2, 2, RGB(255, 0, 0));
    test::WriteFile(in + "/notes.txt", {'x'});
    std::filesystem::create_directory_symlink(in + "/un", in + "/lien");
    const auto r = RunConvert("-q -r -f tif -o " + out + " " + in);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::Capture("cd " + out + " && find . -type f | sort"), "./a.tif\n./un/b.tif\n./un/deux/c.tif\n");
    EXPECT_EQ(Size(out + "/un/deux/c.tif"), "6x5");
    ASSERT_EQ(RunConvert("-q -f tif -o " + flat + " " + in).status, 0);
    EXPECT_EQ(test::ListFolder(flat), std::vector<std::string>{"a.tif"});
    // A folder without pictures says so.
    std::filesystem::create_directory(in + "/vide");
    const auto empty = RunConvert("-q -o " + flat + " " + in + "/vide");
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, in + "/vide : est un dossier sans image\n");
}

// skip and rename never touch an existing file; rename gives two sources with one output name
// name.ext and name-1.ext; a dry run says all of it and writes nothing.
TEST(CliOptions, SkipAndRenameNeverTouchAnExistingFileAndADryRunWritesNothing) {
    const std::string one = test::TempDir(), two = test::TempDir(), out = test::TempDir();
    test::WriteSolidBitmap(one + "/p.bmp", 7, 5, RGB(255, 0, 0));
    test::WriteSolidBitmap(two + "/p.bmp", 3, 2, RGB(0, 0, 255));
    test::WriteSolidBitmap(one + "/q.bmp", 9, 9, RGB(0, 0, 255));
    const std::vector<uint8_t> old = {'a', 'n', 'c', 'i', 'e', 'n'};
    test::WriteFile(out + "/p.tif", old);
    const std::string inputs = " " + one + "/p.bmp " + two + "/p.bmp " + one + "/q.bmp";

    const auto dry = RunConvert("--dry-run --if-exists rename -f tif -o " + out + inputs);
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, one + "/p.bmp -> " + out + "/p-1.tif\n" + two + "/p.bmp -> " + out + "/p-2.tif\n" + one +
                           "/q.bmp -> " + out + "/q.tif\n");
    EXPECT_EQ(test::ListFolder(out), std::vector<std::string>{"p.tif"});

    const auto skipDry = RunConvert("--dry-run --if-exists skip -f tif -o " + out + inputs);
    EXPECT_EQ(skipDry.status, 0);
    EXPECT_EQ(skipDry.out, one + "/p.bmp : ignoré : " + out + "/p.tif existe déjà.\n" + two + "/p.bmp : ignoré : " +
                               out + "/p.tif existe déjà.\n" + one + "/q.bmp -> " + out + "/q.tif\n");
    EXPECT_EQ(test::ListFolder(out), std::vector<std::string>{"p.tif"});

    const auto skip = RunConvert("-q --if-exists skip -f tif -o " + out + " " + one + "/p.bmp " + one + "/q.bmp");
    EXPECT_EQ(skip.status, 0) << skip.err;
    EXPECT_EQ(test::ReadFile(out + "/p.tif"), old);
    EXPECT_EQ(Size(out + "/q.tif"), "9x9");

    const auto rename = RunConvert("-q --if-exists rename -f tif -o " + out + inputs);
    EXPECT_EQ(rename.status, 0) << rename.err;
    EXPECT_EQ(test::ReadFile(out + "/p.tif"), old);
    EXPECT_EQ(Size(out + "/p-1.tif"), "7x5");
    EXPECT_EQ(Size(out + "/p-2.tif"), "3x2");
    EXPECT_EQ(Size(out + "/q.tif"), "9x9");
    EXPECT_EQ(Size(out + "/q-1.tif"), "9x9");

    // rename never converts onto the source itself either.
    const auto inPlace = RunConvert("-q --if-exists rename -o " + one + " " + one + "/q.bmp");
    EXPECT_EQ(inPlace.status, 0);
    EXPECT_TRUE(std::filesystem::exists(one + "/q-1.bmp"));
}

// --files-from reads lines or NUL-separated names, from a file or the standard input;
// --keep-dates gives each output its source's modification time.
TEST(CliOptions, ListsOfFilesAndKeptDates) {
    const std::string in = test::TempDir(), out = test::TempDir();
    test::WriteSolidBitmap(in + "/un nom.bmp", 4, 4, RGB(255, 0, 0));
    test::WriteSolidBitmap(in + "/b.bmp", 3, 3, RGB(255, 0, 0));
    test::Run("touch -d '2001-02-03 04:05:06' '" + in + "/un nom.bmp'");
    test::WriteFile(in + "/liste", std::vector<uint8_t>(in.begin(), in.end()));
    const std::string nul = in + "/un nom.bmp" + std::string(1, '\0') + in + "/b.bmp" + std::string(1, '\0');
    test::WriteFile(in + "/liste0", std::vector<uint8_t>(nul.begin(), nul.end()));
    const auto r = RunConvert("-q --null --files-from - --keep-dates -o " + out, "", in + "/liste0");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::ListFolder(out), (std::vector<std::string>{"b.bmp", "un nom.bmp"}));
    struct stat source {}, output {};
    ASSERT_EQ(::stat((in + "/un nom.bmp").c_str(), &source), 0);
    ASSERT_EQ(::stat((out + "/un nom.bmp").c_str(), &output), 0);
    EXPECT_EQ(output.st_mtime, source.st_mtime);
    const std::string lines = in + "/b.bmp\r\n\n" + in + "/un nom.bmp\n";
    test::WriteFile(in + "/liste", std::vector<uint8_t>(lines.begin(), lines.end()));
    const std::string other = test::TempDir();
    const auto fromFile = RunConvert("-q --files-from " + in + "/liste -f tif -o " + other);
    EXPECT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_EQ(test::ListFolder(other), (std::vector<std::string>{"b.tif", "un nom.tif"}));
}

// Two shards of one list run by GNU parallel write every output once.
TEST(CliOptions, GnuParallelShardsWriteEveryOutputOnce) {
    if (test::Run("command -v parallel >/dev/null") != 0) GTEST_SKIP() << "GNU parallel is not installed";
    const std::string in = test::TempDir(), out = test::TempDir();
    std::string list;
    for (int i = 0; i < 20; ++i) {
        const std::string path = in + "/f" + std::to_string(i) + ".bmp";
        test::WriteSolidBitmap(path, 5 + i, 4, RGB(255, 0, 0));
        list += path + "\n";
    }
    test::WriteFile(in + "/liste", std::vector<uint8_t>(list.begin(), list.end()));
    const std::string command = "parallel --will-cite --pipe-part -a " + in + "/liste --block -1 -j 2 " +
                                VERMALINE_CONVERT + " -q --if-exists skip --files-from - -f tif -o " + out;
    ASSERT_EQ(test::Run(command), 0);
    const std::vector<std::string> written = test::ListFolder(out);
    EXPECT_EQ(written.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Size(out + "/f" + std::to_string(i) + ".tif"), std::to_string(5 + i) + "x4");
    // A re-run after a failure converts only what is missing.
    std::filesystem::remove(out + "/f7.tif");
    const auto before = std::filesystem::last_write_time(out + "/f8.tif");
    ASSERT_EQ(test::Run(command), 0);
    EXPECT_TRUE(std::filesystem::exists(out + "/f7.tif"));
    EXPECT_EQ(std::filesystem::last_write_time(out + "/f8.tif"), before);
}

} // namespace
} // namespace vermaline

namespace vermaline {
namespace {

// Photos with each of the eight EXIF orientations (written by Pillow), and TIFF files with each
// value of the Orientation tag (written by tiffset), come out upright as ImageMagick's
// -auto-orient shows them, in every output, and carry no orientation of their own;
// --no-auto-orient keeps the stored pixels of both.
TEST(CliOptions, PhotosComeOutUprightAsTheirExifOrientationSays) {
    const std::string in = test::TempDir(), out = test::TempDir(), stored = test::TempDir();
    ASSERT_EQ(test::Run("/usr/bin/python3 -c \"\nfrom PIL import Image\nim = Image.new('RGB', (64, 32))\n"
                        "for x in range(64):\n  for y in range(32):\n"
                        "    im.putpixel((x, y), [(255,0,0),(0,255,0),(0,0,255),(255,255,0)][(x>=32)+2*(y>=16)])\n"
                        "for n in range(1, 9):\n  ex = Image.Exif(); ex[0x0112] = n\n"
                        "  im.save('" + in + "/o%d.jpg' % n, quality=95, exif=ex.tobytes())\n"
                        "  im.save('" + in + "/t%d.tif' % n)\n\""),
              0);
    for (int n = 1; n <= 8; ++n)
        ASSERT_EQ(test::Run("tiffset -s 274 " + std::to_string(n) + " " + in + "/t" + std::to_string(n) + ".tif"), 0);
    ASSERT_EQ(RunConvert("-q -o " + out + " " + in).status, 0);
    ASSERT_EQ(RunConvert("-q -f jpg -o " + out + " " + in + "/o6.jpg").status, 0);
    ASSERT_EQ(RunConvert("-q --no-auto-orient -o " + stored + " " + in + "/o6.jpg " + in + "/t6.tif").status, 0);
    for (int n = 1; n <= 8; ++n) {
        for (const char* kind : {"o", "t"}) {
            const std::string name = kind + std::to_string(n);
            const std::string source = in + "/" + name + (kind[0] == 'o' ? ".jpg" : ".tif");
            ASSERT_EQ(test::Run("convert " + source + " -auto-orient " + out + "/" + name + "-im.bmp"), 0);
            const auto ours = test::PillowDecode(out + "/" + name + ".bmp");
            const auto theirs = test::PillowDecode(out + "/" + name + "-im.bmp");
            ASSERT_TRUE(ours && theirs) << name;
            ASSERT_EQ(ours->width, theirs->width) << name;
            ASSERT_EQ(ours->height, theirs->height) << name;
            EXPECT_LE(test::MaxDifference(*ours, *theirs), 2) << name;
        }
    }
    EXPECT_EQ(Size(stored + "/t6.bmp"), "64x32");
    EXPECT_EQ(test::Capture("identify -format '%[orientation] %wx%h' " + out + "/o6.jpg"), "Undefined 32x64");
    // --keep-metadata copies the EXIF block, its orientation now upright.
    const std::string kept = test::TempDir();
    ASSERT_EQ(RunConvert("-q --keep-metadata -f jpg -o " + kept + " " + in + "/o6.jpg").status, 0);
    EXPECT_EQ(test::Capture("identify -format '%[orientation] %wx%h' " + kept + "/o6.jpg"), "TopLeft 32x64");
    EXPECT_EQ(Size(stored + "/o6.bmp"), "64x32");
}

} // namespace
} // namespace vermaline

namespace vermaline {
namespace {

// A photo converted by ImageMagick into Adobe RGB, or into CMYK through Ghostscript's CMYK
// profile, with the profile embedded (JPEG APP2, PNG iCCP, TIFF tag 34675, Photoshop's resource
// 1039; 8- and 16-bit samples) comes out in sRGB as ImageMagick's -profile sRGB.icc shows it;
// read as if it were sRGB (or as plain ink) it would be far off.
TEST(CliOptions, AnEmbeddedColourProfileIsAppliedAsImageMagickAppliesIt) {
    const std::string icc = "/usr/share/color/icc/";
    const std::string adobe = icc + "compatibleWithAdobeRGB1998.icc", cmyk = icc + "ghostscript/default_cmyk.icc";
    if (!std::filesystem::exists(adobe)) GTEST_SKIP() << "icc-profiles-free is missing";
    if (!std::filesystem::exists(cmyk)) GTEST_SKIP() << "libgs10-common (Ghostscript's profiles) is missing";
    const std::string in = test::TempDir(), out = test::TempDir();
    const struct {
        const char* name;
        const std::string& profile;
        const char* depth;
    } cases[] = {{"adobe-jpg.jpg", adobe, "8"}, {"adobe-png.png", adobe, "8"},   {"adobe-tif.tif", adobe, "8"},
                 {"adobe-psd.psd", adobe, "8"}, {"cmyk-jpg.jpg", cmyk, "8"},     {"cmyk-tif.tif", cmyk, "8"},
                 {"cmyk16-tif.tif", cmyk, "16"}, {"cmyk-psd.psd", cmyk, "8"},    {"cmyk16-psd.psd", cmyk, "16"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = in + "/" + c.name;
        const std::string name = std::filesystem::path(c.name).stem().string();
        ASSERT_EQ(test::Run("convert -seed 3 -size 64x48 plasma:fractal -depth " + std::string(c.depth) + " -profile " + icc +
                            "sRGB.icc -profile " + c.profile + " -depth " + c.depth + " -quality 95 " + source),
                  0);
        // A Photoshop file holds a layer and the merged image: the first is the picture.
        ASSERT_EQ(test::Run("convert '" + source + "[0]' -profile " + icc + "sRGB.icc " + out + "/" + name + "-ref.bmp"), 0);
        ASSERT_EQ(test::Run("convert '" + source + "[0]' -strip -colorspace sRGB " + out + "/" + name + "-plain.bmp"), 0);
        ASSERT_EQ(RunConvert("-q -o " + out + " " + source).status, 0);
        const auto ours = test::PillowDecode(out + "/" + name + ".bmp");
        const auto reference = test::PillowDecode(out + "/" + name + "-ref.bmp");
        const auto unmanaged = test::PillowDecode(out + "/" + name + "-plain.bmp");
        ASSERT_TRUE(ours && reference && unmanaged);
        EXPECT_LE(test::MaxDifference(*ours, *reference), 2);
        EXPECT_GT(test::MaxDifference(*unmanaged, *reference), 20) << "the profile matters for this picture";
    }
}

} // namespace
} // namespace vermaline
