// The GIF output of the batch ("Image GIF", ".gif"), checked byte for byte and against Pillow
// and giflib, and vermaline-convert -f gif.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <filesystem>
#include <set>
#include <sstream>

#include "app/gif_colors.h"
#include "app/output_writers.h"
#include "platform/image/bitmap.h"
#include "base/exceptions.h"
#include "gif/gif_image.h"
#include "reduce/reduce_colors.h"
#include "tests/app/write_into.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

using Rgb = std::array<uint8_t, 3>;

// A palette image as a decoder hands it out: its table and one index a pixel.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb> palette;
    // Rows one after another, one palette index a byte. PillowIndexed fills it with every byte
    // after the palette, so its length is checked only by the comparisons that use it.
    std::vector<uint8_t> indices;
};

// A 61 x 37 picture of gradients with noise: thousands of colours, so that every reduction
// and every ditherer has work to do.
std::unique_ptr<TBitmap> Photo() {
    auto b = std::make_unique<TBitmap>(61, 37, TPixelFormat::pf24bit);
    // A fixed seed and the linear congruential step below give the same noise on every call, so
    // each Photo() is the same picture.
    uint32_t seed = 12345;
    for (int y = 0; y < 37; ++y)
        for (int x = 0; x < 61; ++x) {
            seed = seed * 1103515245u + 12345u;
            // The upper bits of the state, taken modulo 40, give noise from 0 to 39.
            const int noise = int(seed >> 16) % 40;
            // Red grows by 4 a column and is capped at 255: at x = 60 it is 240 plus noise of up
            // to 39, so the right edge often saturates.
            b->SetPixel(x, y, RGB(uint8_t(std::min(255, x * 4 + noise)), uint8_t(std::min(255, y * 6 + noise / 2)),
                                  uint8_t(std::max(0, 220 - 2 * x - y + noise))));
        }
    return b;
}

// Only the format and the Couleurs index are set here. Compression, dither, background and
// acceptance keep the defaults of TConversionOptions until a test changes them.
TConversionOptions GifOptions(int colorIndex = 0) {
    TConversionOptions options;
    options.FormatIndex = static_cast<int>(TOutputFormat::ofGif);
    options.ColorIndex = colorIndex;
    return options;
}

// What our colour reduction makes of the picture.
IndexedImage Reduced(const TBitmap& source, TColorReduction reduction, TDitherMode dither, int bits) {
    // The reduction runs on a copy, so the caller's picture stays the same for every mode the
    // tests try.
    TBitmap copy;
    copy.Assign(source);
    // The reduction, dither mode and bit count are passed as given, with an empty palette handle.
    const std::unique_ptr<TBitmap> reduced = ReduceColors(copy, reduction, dither, bits, HPALETTE{});
    IndexedImage image{reduced->Width(), reduced->Height(), {}, {}};
    for (const TPaletteEntry& e : reduced->PaletteEntries()) image.palette.push_back({e.peRed, e.peGreen, e.peBlue});
    // Each row adds the first width bytes of its scan line, one index a byte, so the result has
    // width × height entries in the order Pillow and giflib report them.
    for (int y = 0; y < image.height; ++y)
        image.indices.insert(image.indices.end(), reduced->ScanLine(y), reduced->ScanLine(y) + image.width);
    return image;
}

// Pillow's first-frame decodes of several files, in one run of Python.
std::vector<IndexedImage> PillowIndexed(const std::vector<std::string>& paths) {
    const std::string dir = test::TempDir();
    // One Python process reads every file: each path is followed by an output file named after its
    // position in the list.
    std::string command = std::string("/usr/bin/python3 ") + VERMALINE_SOURCE_DIR + "/tests/support/pil_indices.py";
    for (size_t i = 0; i < paths.size(); ++i) command += " '" + paths[i] + "' " + dir + "/" + std::to_string(i);
    // EXPECT rather than ASSERT: after a failed run, the files that were written are still parsed,
    // and the comparisons show what went wrong.
    EXPECT_EQ(test::Run(command), 0);
    std::vector<IndexedImage> images;
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::vector<uint8_t> bytes = test::ReadFile(dir + "/" + std::to_string(i));
        // Each output holds a text line "width height entries", then that many RGB triples, then
        // one index byte a pixel.
        const auto newline = std::find(bytes.begin(), bytes.end(), uint8_t('\n'));
        IndexedImage image;
        size_t entries = 0;
        std::istringstream(std::string(bytes.begin(), newline)) >> image.width >> image.height >> entries;
        // Without a newline, both the palette and the indices stay empty.
        auto p = newline == bytes.end() ? newline : newline + 1;
        // The loop also stops when fewer than three bytes remain, so a short file is never read
        // past its end.
        for (size_t e = 0; e < entries && bytes.end() - p >= 3; ++e, p += 3) image.palette.push_back({p[0], p[1], p[2]});
        image.indices.assign(p, bytes.end());
        images.push_back(image);
    }
    return images;
}

// giflib's view of a file: the raw indices (giftext -r) and the pixels' colours (gif2rgb).
struct GiflibView {
    std::vector<uint8_t> indices;
    std::vector<uint8_t> rgb;
};
// giftext -r prints the raw index bytes, which are kept exactly as captured. gif2rgb -1 writes a
// single file of interleaved RGB triples. The stderr of both is discarded.
GiflibView Giflib(const std::string& path) {
    const std::string raw = test::Capture("giftext -r '" + path + "' 2>/dev/null");
    const std::string rgb = test::TempDir() + "/rgb";
    test::Run("gif2rgb -1 -o " + rgb + " '" + path + "' 2>/dev/null");
    // The indices come from giftext's standard output; the colours are read back from the file
    // gif2rgb wrote.
    return {{raw.begin(), raw.end()}, test::ReadFile(rgb)};
}

TEST(GifOutput, OptionsFromTheDialogAndFromCouleurs) {
    const struct Case {
        int colorIndex;
        bool accepted;
        int compression, dither;
        const char* color;
        TColorReduction reduction;
        int bits;
        TGIFCompression expectedCompression;
        TDitherMode expectedDither;
        uint8_t background;
    } cases[] = {
        // Cancelled: the image's defaults whatever the dialog holds.
        {0, false, 1, 2, "300", TColorReduction::rmNetscape, 8, TGIFCompression::gcLZW, TDitherMode::dmNearest, 0},
        {0, false, 1, 2, "abc", TColorReduction::rmNetscape, 8, TGIFCompression::gcLZW, TDitherMode::dmNearest, 0},
        {0, true, 1, 2, "300", TColorReduction::rmNetscape, 8, TGIFCompression::gcRLE, TDitherMode::dmStucki, 44},
        {1, true, 0, 6, "-1", TColorReduction::rmMonochrome, 8, TGIFCompression::gcLZW, TDitherMode::dmBurkes, 255},
        {2, false, 0, 0, "0", TColorReduction::rmQuantize, 4, TGIFCompression::gcLZW, TDitherMode::dmNearest, 0},
        {3, true, 0, 1, " 7", TColorReduction::rmQuantize, 8, TGIFCompression::gcLZW, TDitherMode::dmFloydSteinberg, 7},
        {4, true, 1, 5, "$12C", TColorReduction::rmNetscape, 8, TGIFCompression::gcRLE, TDitherMode::dmSteveArche, 44},
        // Indices a settings file may hold outside the groups count as their first item.
        {-1, true, -1, 9, "0", TColorReduction::rmNetscape, 8, TGIFCompression::gcLZW, TDitherMode::dmNearest, 0},
        {5, true, 2, -1, "1", TColorReduction::rmNetscape, 8, TGIFCompression::gcLZW, TDitherMode::dmNearest, 1},
        {9, true, 7, 7, "2", TColorReduction::rmNetscape, 8, TGIFCompression::gcLZW, TDitherMode::dmNearest, 2},
    };
    // As the rows show, the Couleurs index picks the reduction and bit count whether or not the
    // dialog was accepted. Compression, dither and background come from the dialog only when it
    // was accepted. The background string is read as an integer and kept to a byte: "300" and the
    // hexadecimal "$12C" (also 300) give 300 - 256 = 44, "-1" gives 255, and " 7" with its leading
    // space gives 7. Compression past 1 and dither past 6 (Burkes) fall back to LZW and nearest.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.colorIndex << " " << c.accepted << " " << c.color);
        TConversionOptions options = GifOptions(c.colorIndex);
        options.GifAccepted = c.accepted;
        options.Gif.Compression = c.compression;
        options.Gif.Dither = c.dither;
        options.Gif.Color = c.color;
        TGIFImage image;
        // Each row works on a fresh image, so no setting carries over from the previous case.
        ApplyGifOptions(image, options);
        EXPECT_EQ(image.ColorReduction, c.reduction);
        EXPECT_EQ(image.ReductionBits(), c.bits);
        EXPECT_EQ(image.Compression, c.expectedCompression);
        EXPECT_EQ(image.DitherMode, c.expectedDither);
        EXPECT_EQ(image.GetBackgroundColorIndex(), c.background);
    }
}

// The smallest picture whose file can be written out by hand: red, green, blue and white map to
// the cube's entries 180, 30, 5 and 215; the codes clear, 180, 30, 5, 215, end, at 9 bits each.
TEST(GifOutput, TheFileOfATrueColourBitmapByteForByte) {
    TBitmap source(2, 2, TPixelFormat::pf24bit);
    source.SetPixel(0, 0, RGB(255, 0, 0));
    source.SetPixel(1, 0, RGB(0, 255, 0));
    source.SetPixel(0, 1, RGB(0, 0, 255));
    source.SetPixel(1, 1, RGB(255, 255, 255));
    // The expected local table is the 6 × 6 × 6 colour cube, where index = 36r + 6g + b and the
    // levels are 51 apart. Red (255,0,0) has r = 5, so its index is 36 × 5 = 180; white is 180 +
    // 30 + 5 = 215.
    std::vector<uint8_t> table;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) table.insert(table.end(), {uint8_t(51 * r), uint8_t(51 * g), uint8_t(51 * b)});
    // The table is padded with black to 256 entries, the size announced by the descriptor's 0x87.
    table.resize(256 * 3, 0);
    const auto expected = [&](uint8_t background) {
        // The header is GIF87a with a 2 × 2 screen (little-endian) and packed byte 0x77: no global
        // table, with colour resolution and size fields of 7. Next come the background index and a
        // zero aspect byte. The image descriptor 0x2C follows at 0,0, 2 × 2, with packed byte
        // 0x87: a local table of 2^(7+1) = 256 entries.
        std::vector<uint8_t> file = {'G', 'I', 'F', '8', '7', 'a', 2, 0, 2, 0, 0x77, background, 0,
                                     0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0x87};
        file.insert(file.end(), table.begin(), table.end());
        // The LZW minimum code size is 8, so the clear code is 256 and codes start at 9 bits. Six
        // codes take 54 bits, which fit one sub-block of 7 bytes; then come the block terminator 0
        // and the trailer 0x3B.
        file.insert(file.end(), {8, 7, 0x00, 0x69, 0x79, 0x28, 0x70, 0x2D, 0x20, 0, 0x3B});
        return file;
    };
    const std::string dir = test::TempDir();
    // Only the background byte differs between the two files. Accepted, "300" gives index 44.
    // Cancelled, the compression and dither set below are ignored as well, so every other byte
    // matches.
    const struct {
        bool accepted;
        uint8_t background;
    } cases[] = {{true, 44}, {false, 0}};
    for (const auto& c : cases) {
        TConversionOptions options = GifOptions();
        options.GifAccepted = c.accepted;
        options.Gif.Color = "300";
        if (!c.accepted) {
            // A cancelled dialog's settings are not used.
            options.Gif.Compression = 1;
            options.Gif.Dither = 1;
        }
        // The target size equals the source's, and the writer names the file petit plus the
        // format's extension.
        const auto written = test::WriteInto(source, {2, 2}, dir, "petit", options);
        ASSERT_TRUE(written);
        EXPECT_EQ(*written, dir + "/petit.gif");
        EXPECT_EQ(test::ReadFile(*written), expected(c.background)) << c.accepted;
    }
    // The second write replaced the first, and the writer left no temporary file beside it.
    EXPECT_EQ(test::ListFolder(dir), std::vector<std::string>{"petit.gif"}) << "no temporary left";
}

// Every "Couleurs" choice with every dither mode, both compressions in turn: Pillow and giflib
// read exactly the indices and colours our reduction produced.
TEST(GifOutput, PillowAndGiflibReadTheIndicesAndColoursOfOurReduction) {
    const std::string dir = test::TempDir();
    const auto photo = Photo();
    const struct {
        int colorIndex;
        TColorReduction reduction;
        int bits;
    } colours[] = {{0, TColorReduction::rmNetscape, 8},
                   {1, TColorReduction::rmMonochrome, 8},
                   {2, TColorReduction::rmQuantize, 4},
                   {3, TColorReduction::rmQuantize, 8},
                   {4, TColorReduction::rmNetscape, 8}};
    struct Written {
        std::string path;
        IndexedImage expected;
    };
    std::vector<Written> files;
    // Dither modes run from 0 to dmBurkes, seven in all, each with every Couleurs choice: 35
    // files.
    for (const auto& colour : colours)
        for (int dither = 0; dither <= static_cast<int>(TDitherMode::dmBurkes); ++dither) {
            TConversionOptions options = GifOptions(colour.colorIndex);
            options.GifAccepted = true;
            options.Gif.Dither = dither;
            // Compression follows the parity of colour plus dither, so each colour choice and each
            // dither mode is written with both LZW (0) and RLE (1).
            options.Gif.Compression = (colour.colorIndex + dither) % 2;
            const std::string name = "c" + std::to_string(colour.colorIndex) + "d" + std::to_string(dither);
            const auto written = test::WriteInto(*photo, {61, 37}, dir, name, options);
            ASSERT_TRUE(written);
            // The expected image is our own reduction with the settings the Couleurs choice stands
            // for. Choices 0 and 4 both mean Netscape at 8 bits.
            files.push_back({*written, Reduced(*photo, colour.reduction, static_cast<TDitherMode>(dither), colour.bits)});
        }
    std::vector<std::string> paths;
    for (const Written& f : files) paths.push_back(f.path);
    // All 35 files go to Pillow in a single Python run.
    const std::vector<IndexedImage> pillow = PillowIndexed(paths);
    ASSERT_EQ(pillow.size(), files.size());
    std::set<std::vector<uint8_t>> distinct;
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].path);
        const IndexedImage& expected = files[i].expected;
        // 61 × 37 = 2257 indices, one for each pixel.
        ASSERT_EQ(expected.indices.size(), size_t(61 * 37));
        distinct.insert(expected.indices);
        const std::vector<uint8_t> bytes = test::ReadFile(files[i].path);
        // The 13 header bytes and the 10 image-descriptor bytes must be present before the fields
        // below are read.
        ASSERT_GT(bytes.size(), 23u);
        // The local table is the smallest power of two that holds every index used; the
        // screen's colour resolution follows it, and there is no global table.
        const int highest = *std::max_element(expected.indices.begin(), expected.indices.end());
        size_t entries = 2;
        while (entries <= size_t(highest)) entries *= 2;
        const int bits = std::countr_zero(entries);
        EXPECT_EQ(bytes[10], 0x11 * (bits - 1)) << "no global table";
        EXPECT_EQ(bytes[22], 0x80 | (bits - 1)) << "a local table of " << entries << " entries";
        // The code size byte follows the 23 header bytes and the 3 × entries bytes of the table.
        // The floor of 2 covers the two-entry table, since a GIF code size is never below 2.
        EXPECT_EQ(bytes.at(23 + 3 * entries), std::max(2, std::countr_zero(entries))) << "the LZW code size";

        EXPECT_EQ(pillow[i].width, 61);
        EXPECT_EQ(pillow[i].height, 37);
        EXPECT_EQ(pillow[i].indices, expected.indices);
        // Pillow may hand out a longer palette, so only the entries the file's table holds are
        // compared.
        ASSERT_GE(pillow[i].palette.size(), entries);
        EXPECT_TRUE(std::equal(expected.palette.begin(), expected.palette.begin() + std::ptrdiff_t(entries),
                               pillow[i].palette.begin()));

        const GiflibView giflib = Giflib(files[i].path);
        // giftext's raw bytes must equal our indices one for one.
        EXPECT_EQ(giflib.indices, expected.indices);
        std::vector<uint8_t> colours;
        // Looking each index up in our palette gives the RGB stream that gif2rgb should produce.
        for (uint8_t index : expected.indices) colours.insert(colours.end(), expected.palette[index].begin(), expected.palette[index].end());
        EXPECT_EQ(giflib.rgb, colours);
    }
    // Each ditherer and each reduction did its own work ("Vraies couleurs" is "Identiques").
    EXPECT_EQ(distinct.size(), 4u * 7u);
}

// A colour number that is not an integer, or a side the file's 16-bit fields cannot hold, stops
// the file before anything is written, and a file of that name stays as it was.
TEST(GifOutput, ARefusedConversionKeepsTheExistingFile) {
    const std::string dir = test::TempDir();
    // These six bytes are not a GIF, so any write over them would show.
    const std::vector<uint8_t> old = {'a', 'n', 'c', 'i', 'e', 'n'};
    test::WriteFile(dir + "/photo.gif", old);
    // 70000 and 65536 both exceed 65535, the largest side a 16-bit field holds.
    const struct {
        const char* color;
        TTargetSize size;
        const char* message;
    } cases[] = {{"rouge", {61, 37}, "'rouge' n'est pas une valeur entière correcte"},
                 {"0", {70000, 2}, "Invalid image dimensions"},
                 {"0", {3, 65536}, "Invalid image dimensions"}};
    for (const auto& c : cases) {
        TConversionOptions options = GifOptions();
        options.GifAccepted = true;
        options.Gif.Color = c.color;
        try {
            // WriteInto must throw before writing anything; if it returns instead, the case is
            // reported as a failure.
            test::WriteInto(*Photo(), c.size, dir, "photo", options);
            ADD_FAILURE() << c.message << ": no error";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // After each refusal, the old bytes are intact and the folder holds no other file.
        EXPECT_EQ(test::ReadFile(dir + "/photo.gif"), old);
        EXPECT_EQ(test::ListFolder(dir), std::vector<std::string>{"photo.gif"});
    }
}

TEST(GifOutput, TheCommandLineWritesTheBytesOfTheBatchStep) {
    const std::string dir = test::TempDir(), out = test::TempDir();
    const auto photo = Photo();
    photo->SaveToFile(dir + "/photo.bmp");
    const struct {
        const char* arguments;
        int colorIndex;
        bool accepted;
        int compression, dither;
        const char* color;
    } cases[] = {
        {"", 0, false, 0, 0, "0"},
        {"-c mono --gif-dither burkes", 1, true, 0, 6, "0"},
        {"-c 16 --gif-compression rle --gif-background 300", 2, true, 1, 0, "300"},
        {"-c 256 --gif-dither=floyd-steinberg", 3, true, 0, 1, "0"},
        {"-c true --gif-dither stevenson-arce --gif-compression lzw --gif-background -1", 4, true, 0, 5, "-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        // The command line writes out/photo.gif. The same picture, written through WriteInto with
        // the options each row lists, must give identical bytes.
        ASSERT_EQ(test::Run(std::string(VERMALINE_CONVERT) + " -q -f gif " + c.arguments + " -o " + out + " " + dir +
                            "/photo.bmp"),
                  0);
        // The rows map the arguments to options: -c mono, 16, 256 and true are Couleurs indices 1
        // to 4, and no -c is 0. Burkes, floyd-steinberg and stevenson-arce are dither modes 6, 1
        // and 5. In these rows, any --gif option goes with an accepted dialog, and their absence
        // with a cancelled one.
        TConversionOptions options = GifOptions(c.colorIndex);
        options.GifAccepted = c.accepted;
        options.Gif.Compression = c.compression;
        options.Gif.Dither = c.dither;
        options.Gif.Color = c.color;
        // This file is written into dir beside photo.bmp and replaces the previous row's
        // photo.gif.
        test::WriteInto(*photo, {61, 37}, dir, "photo", options);
        const std::vector<uint8_t> ours = test::ReadFile(dir + "/photo.gif");
        // A non-empty file is required, so two empty reads cannot pass the comparison.
        EXPECT_FALSE(ours.empty());
        EXPECT_EQ(test::ReadFile(out + "/photo.gif"), ours);
    }
    // A background that is no integer is a usage error: nothing is converted.
    const std::string err = test::Capture(std::string(VERMALINE_CONVERT) + " -q -f gif --gif-background rouge -o " +
                                          out + " " + dir + "/photo.bmp 2>&1; echo $?");
    // The capture merges stderr, and echo $? appends the exit status, 2 after the usage message,
    // so both are checked in one string.
    EXPECT_EQ(err, "vermaline-convert : valeur incorrecte pour --gif-background : « rouge » (nombre entier attendu)\n"
                   "Essayez « vermaline-convert --help ».\n2\n");
}

} // namespace
} // namespace vermaline
