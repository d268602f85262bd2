// Our TIFF files as other programs see them: libtiff's tiffinfo and tiff2rgba, and Pillow.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/image/bitmap.h"
#include "base/exceptions.h"
#include "platform/system/stream.h"
#include "tests/support/oracle.h"
#include "writers/tiff_writer.h"

namespace vermaline {
namespace {

using test::Capture;
using test::PillowDecode;
using test::ReadFile;
using test::TempDir;
using test::ToRgba;
namespace fs = std::filesystem;

// One parameter set; name becomes the test name's suffix and what PrintTo shows.
struct Case {
    const char* name;
    TPixelFormat format;
    int width;
    int height;
};

// Every pixel a different colour as far as the depth allows; indexed bitmaps get a palette of
// distinct colours and every index in turn.
std::unique_ptr<TBitmap> MakeSource(const Case& c) {
    auto source = std::make_unique<TBitmap>(c.width, c.height, c.format);
    TBitmap& bitmap = *source;
    if (IsIndexed(c.format)) {
        // 2, 16 or 256 entries; 37 is odd, so i * 37 wraps to a different red for every index and
        // no two entries repeat.
        const int colors = 1 << BitsPerPixel(c.format);
        std::vector<TPaletteEntry> palette(static_cast<size_t>(colors));
        for (int i = 0; i < colors; ++i)
            palette[static_cast<size_t>(i)] = {uint8_t(i * 37), uint8_t(255 - i * 11), uint8_t(i * 101), 0};
        bitmap.SetPaletteEntries(palette);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // Indices step by 7 along a row and 3 down a column, so neighbouring pixels get
                // different entries at every depth.
                const auto& e = palette[static_cast<size_t>((x * 7 + y * 3) % colors)];
                bitmap.SetPixel(x, y, RGB(e.peRed, e.peGreen, e.peBlue));
            }
    } else {
        // Channels wrap at 256, giving varied colours across the image.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) bitmap.SetPixel(x, y, RGB(uint8_t(x * 17 + y), uint8_t(y * 29), uint8_t(x * y + 5)));
    }
    return source;
}

// gtest uses this to print a failing case by its name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// What a libtiff tool printed on standard error: its warnings (a text without its terminating
// zero, a value off its word boundary...) and errors.
std::string Warnings(const std::string& errFile) {
    const std::vector<uint8_t> bytes = ReadFile(errFile);
    return std::string(bytes.begin(), bytes.end());
}

class TiffOracle : public ::testing::TestWithParam<Case> {};

TEST_P(TiffOracle, ReadersDecodeTheSourcePixels) {
    const Case c = GetParam();
    const auto source = MakeSource(c);
    // Expected pixels are read back from the bitmap itself, so whatever a lower depth did to the
    // colours set above is already in them.
    const test::RgbaImage expected = ToRgba(*source);
    const std::string dir = TempDir();
    const std::string path = dir + "/image.tif";
    WriteTiffToFile(path, *source);

    // tiffinfo reads the directory and, with -D, the strip; any warning goes to stderr.
    const std::string info = Capture("tiffinfo -D '" + path + "' 2>'" + dir + "/info.err'; echo status=$?");
    EXPECT_NE(info.find("status=0"), std::string::npos) << info;
    EXPECT_EQ(Warnings(dir + "/info.err"), "");
    EXPECT_NE(info.find("Image Width: " + std::to_string(c.width) + " Image Length: " + std::to_string(c.height)),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("Software: Tavel Labs"), std::string::npos) << info;
    // tiffdump shows the entry as it stands: the count includes the terminating zero.
    const std::string dump = Capture("tiffdump '" + path + "' 2>'" + dir + "/dump.err'");
    EXPECT_EQ(Warnings(dir + "/dump.err"), "");
    // tiffdump escapes the zero as \0, hence the doubled backslash.
    EXPECT_NE(dump.find("Software (305) ASCII (2) 11<Tavel Labs\\0>"), std::string::npos) << dump;

    const auto pillow = PillowDecode(path);
    ASSERT_TRUE(pillow.has_value());
    // Colour channels only: MaxDifference leaves alpha out by default.
    EXPECT_EQ(test::MaxDifference(*pillow, expected), 0);

    const std::string rgba = dir + "/rgba.tif";
    // tiff2rgba converts through libtiff's own RGBA reading; its output, decoded by Pillow, is a
    // second check of the same pixels.
    ASSERT_EQ(test::Run("tiff2rgba '" + path + "' '" + rgba + "' 2>'" + dir + "/rgba.err'"), 0);
    EXPECT_EQ(Warnings(dir + "/rgba.err"), "");
    const auto converted = PillowDecode(rgba);
    ASSERT_TRUE(converted.has_value());
    EXPECT_EQ(test::MaxDifference(*converted, expected), 0);
}

// 1-bit at 13 and 16 wide (a row ending mid-byte and on a byte), 4-bit at odd, narrow and
// single-pixel sizes, and every other depth, pfDevice included.
INSTANTIATE_TEST_SUITE_P(
    Layouts, TiffOracle,
    ::testing::Values(Case{"OneBit", TPixelFormat::pf1bit, 13, 5}, Case{"OneBitByteWide", TPixelFormat::pf1bit, 16, 2},
                      Case{"FourBitOdd", TPixelFormat::pf4bit, 101, 3}, Case{"FourBitNarrow", TPixelFormat::pf4bit, 3, 4},
                      Case{"FourBitOnePixel", TPixelFormat::pf4bit, 1, 1}, Case{"EightBit", TPixelFormat::pf8bit, 19, 13},
                      Case{"EightBitSmall", TPixelFormat::pf8bit, 3, 2}, Case{"TwentyFourBit", TPixelFormat::pf24bit, 3, 3},
                      Case{"TwentyFourBitWide", TPixelFormat::pf24bit, 41, 7}, Case{"Device", TPixelFormat::pfDevice, 6, 5},
                      Case{"ThirtyTwoBit", TPixelFormat::pf32bit, 5, 9}, Case{"FifteenBit", TPixelFormat::pf15bit, 7, 3},
                      Case{"SixteenBit", TPixelFormat::pf16bit, 9, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TiffFile, ReplacesAnExistingFileWithTheSameBytesAsTheStream) {
    const auto source = MakeSource({"", TPixelFormat::pf8bit, 5, 4});
    TMemoryStream stream;
    WriteTiffToStream(stream, *source);
    const std::string dir = TempDir();
    const std::string path = dir + "/out.tif";
    // 5000 bytes, far longer than the image, so leftover old bytes would make the comparison fail.
    test::WriteFile(path, std::vector<uint8_t>(5000, 7));
    // A set mode that the replaced file must keep.
    fs::permissions(path, fs::perms(0640));
    WriteTiffToFile(path, *source);
    EXPECT_EQ(ReadFile(path), stream.Bytes());
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temporary left
}

TEST(TiffFile, WritesThroughASymbolicLink) {
    const auto source = MakeSource({"", TPixelFormat::pf24bit, 2, 2});
    const std::string dir = TempDir();
    fs::create_directory(dir + "/real");
    test::WriteFile(dir + "/real/target.tif", {1, 2, 3});
    // A relative link, resolved from the link's own folder.
    fs::create_symlink("real/target.tif", dir + "/link.tif");
    WriteTiffToFile(dir + "/link.tif", *source);
    EXPECT_TRUE(fs::is_symlink(dir + "/link.tif"));
    // The link survives and its target gets the image: 2 rows of 6 bytes, 42 + 12 + 186 = 240.
    EXPECT_EQ(ReadFile(dir + "/real/target.tif").size(), 42u + 12 + 186);
}

TEST(TiffFile, FailedWriteLeavesTheExistingFileAndNoTemporary) {
    const std::string dir = TempDir();
    const std::string path = dir + "/kept.tif";
    const std::vector<uint8_t> old(100, 42);
    test::WriteFile(path, old);
    // A child process whose files may not grow past 64 KiB writes a 300 KB image.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
        // process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 << 10, 64 << 10};
        setrlimit(RLIMIT_FSIZE, &limit);
        // 100000 pixels x 3 bytes = 300000, far past the 64 KiB limit.
        TBitmap big(100000, 1, TPixelFormat::pf24bit);
        try {
            WriteTiffToFile(path, big);
        } catch (const EWriteError&) {
            // Exit codes: 3 for the expected EWriteError, 4 for any other exception, 0 when
            // nothing was thrown; _exit skips exit handlers and destructors the child inherited
            // from the test process.
            _exit(3);
        } catch (...) {
            _exit(4);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    // The old 100 bytes are intact and the folder holds only kept.tif, so no temporary is left
    // behind.
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(TiffFile, UnwritableTargetRaisesCreateErrorNamingIt) {
    const auto source = MakeSource({"", TPixelFormat::pf24bit, 2, 2});
    const std::string dir = TempDir();
    // A missing folder, and a name taken by a folder (the rename cannot replace it).
    const std::string missing = dir + "/absent/out.tif";
    // The catch checks that the message names the path, then rethrows so EXPECT_THROW still sees
    // the exception type.
    EXPECT_THROW(
        try { WriteTiffToFile(missing, *source); } catch (const EFCreateError& e) {
            EXPECT_NE(std::string(e.what()).find(missing), std::string::npos);
            throw;
        },
        EFCreateError);
    fs::create_directory(dir + "/taken.tif");
    // A non-empty folder, which a rename cannot replace; it must still be there with its content.
    fs::create_directory(dir + "/taken.tif/inside");
    EXPECT_THROW(WriteTiffToFile(dir + "/taken.tif", *source), EFCreateError);
    EXPECT_TRUE(fs::is_directory(dir + "/taken.tif/inside"));
    // Only taken.tif remains: nothing was created for the missing folder and no temporary is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

} // namespace
} // namespace vermaline
