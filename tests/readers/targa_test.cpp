// The Targa reader against Pillow and ImageMagick, the format's corner cases on small hand-made
// files, and our files as those programs read them.
#include "readers/targa.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/targa_rle_decoder.h"
#include "base/exceptions.h"
#include "platform/system/stream.h"
#include "tests/readers/fixture_builder.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

using test::LeBytes;
using test::MagickDecode;
using test::MaxDifference;
using test::PillowDecode;
using test::ReadFile;
using test::RgbaImage;
using test::Run;
using test::TempDir;
using test::ToRgba;
using Bytes = std::vector<uint8_t>;

// The folder of the Pillow and ImageMagick files, made once per run.
const std::string& Fixtures() {
    // The lambda runs once, on the first call, and every test shares the folder it fills.
    // EXPECT_EQ rather than ASSERT_EQ is used because gtest's ASSERT macros only compile in
    // functions returning void. A failed command is recorded and the run goes on, so a test then
    // simply finds fewer files.
    static const std::string folder = [] {
        const std::string dir = TempDir();
        const std::string script = std::string(VERMALINE_SOURCE_DIR) + "/tests/readers/targa_fixtures.py";
        // The script must write source.png into the folder, because every convert command below
        // reads it. The 20 files beyond ImageMagick's 16 that the first test counts must also come
        // from here.
        EXPECT_EQ(Run("/usr/bin/python3 '" + script + "' '" + dir + "'"), 0);
        // Each combination gives one file, 4 types × 2 compressions × 2 orientations = 16, named
        // im_<type>_<compress>_<orient>.tga, so the first test can tell each file's expected
        // format from its name.
        for (const char* type : {"TrueColor", "TrueColorAlpha", "Palette", "Grayscale"})
            for (const char* compress : {"None", "RLE"})
                for (const char* orient : {"BottomLeft", "TopLeft"})
                    EXPECT_EQ(Run(std::string("convert '") + dir + "/source.png' -type " + type + " -compress " + compress +
                                  " -orient " + orient + " '" + dir + "/im_" + type + "_" + compress + "_" + orient + ".tga'"),
                              0);
        return dir;
    }();
    return folder;
}

// Both overloads return an owned graphic. One reads a file on disk; the other reads a byte vector
// built in memory.
std::unique_ptr<TTargaGraphic> Load(const std::string& path) { return test::LoadPath<TTargaGraphic>(path); }
std::unique_ptr<TTargaGraphic> Load(const Bytes& bytes) { return test::LoadBytes<TTargaGraphic>(bytes); }

// A header: image type, pixel depth, width, height, descriptor, and the colour map's type, first
// entry, length and entry size.
LeBytes Header(unsigned type, unsigned depth, unsigned width, unsigned height, unsigned descriptor = 0,
               unsigned mapType = 0, unsigned first = 0, unsigned length = 0, unsigned entryBits = 24, unsigned idLength = 0) {
    // The fields are chained in the header's order: ID length, map type, image type, map first
    // entry and length, entry bits, x and y origin (both 0), width, height. Together with the next
    // line that makes the 18 header bytes.
    LeBytes b;
    // For example, Header(2, 24, 300, 200) puts width 300 as the bytes 0x2C 0x01 at offsets 12 and
    // 13.
    b.u8(idLength).u8(mapType).u8(type).u16(first).u16(length).u8(entryBits).u16(0).u16(0).u16(width).u16(height);
    b.u8(depth).u8(descriptor);
    return b;
}

// Pixel (x, y) of an RGBA image.
std::vector<int> Pixel(const RgbaImage& image, int x, int y) {
    // Rows are packed with 4 bytes per pixel, so (x, y) starts at (y × width + x) × 4. With width
    // 2, pixel (1, 1) starts at byte 12.
    const uint8_t* p = image.rgba.data() + (size_t(y) * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(TargaReader, FilesOfPillowAndImageMagickGiveExactlyPillowsPixels) {
    const std::string dir = Fixtures();
    int files = 0;
    for (const std::string& name : test::ListFolder(dir)) {
        // Only names ending in .tga count; the folder may also hold source.png and other files.
        if (name.size() < 4 || name.substr(name.size() - 4) != ".tga") continue;
        SCOPED_TRACE(name);
        ++files;
        const std::string path = dir + "/" + name;
        // Pillow's decoding is the reference for every file, including those ImageMagick wrote.
        const auto expected = PillowDecode(path);
        ASSERT_TRUE(expected);
        ASSERT_TRUE(TTargaGraphic::CanLoad(path));
        const auto loaded = Load(path);
        const TTargaGraphic& image = *loaded;
        // Pillow gives every 32-bit file an alpha channel; ours follows the descriptor's alpha bits.
        const bool alpha = image.AlphaChannel();
        // Our alpha state is passed to the comparison because Pillow may report alpha where our
        // reader reports none.
        EXPECT_EQ(MaxDifference(ToRgba(image), *expected, alpha), 0);
        const bool greyAlpha = name.find("_LA_") != std::string::npos;
        // Grey with alpha is marked by _LA_; colour with alpha is marked by _RGBA_ or by
        // ImageMagick's TrueColorAlpha type.
        const bool rgba = name.find("_RGBA_") != std::string::npos || name.find("TrueColorAlpha") != std::string::npos;
        EXPECT_EQ(alpha, greyAlpha || rgba);
        // The alpha case is tested first because names holding _RGBA_ also contain RGB. TrueColor
        // likewise matches TrueColorAlpha, so the order matters. Palette and grey files fall
        // through to 8 bits.
        EXPECT_EQ(image.PixelFormat(), greyAlpha || rgba ? TPixelFormat::pf32bit
                                       : name.find("RGB") != std::string::npos || name.find("TrueColor") != std::string::npos
                                           ? TPixelFormat::pf24bit
                                           : TPixelFormat::pf8bit);
    }
    // 20 files from the script plus 16 from the convert loops.
    EXPECT_EQ(files, 20 + 16);
}

TEST(TargaReader, ImagePropertiesFollowTheHeader) {
    struct Case {
        unsigned type, depth;
        TColorScheme scheme;
        unsigned bits, samples, pixelBits;
        TCompressionType compression;
    };
    // Type 3 at depth 16 is grey plus alpha, one 8-bit sample in a 16-bit pixel. Depth 16 colour
    // counts as 15 bits of three 5-bit samples. An unsupported depth of 12 still reads but leaves
    // the scheme unknown and the counts 0.
    const Case cases[] = {
        {1, 8, TColorScheme::csIndexed, 8, 1, 8, TCompressionType::ctNone},
        {11, 8, TColorScheme::csG, 8, 1, 8, TCompressionType::ctRLE},
        {3, 16, TColorScheme::csGA, 8, 1, 16, TCompressionType::ctNone},
        {10, 16, TColorScheme::csRGB, 5, 3, 15, TCompressionType::ctRLE},
        {2, 15, TColorScheme::csRGB, 5, 3, 15, TCompressionType::ctNone},
        {2, 24, TColorScheme::csRGB, 8, 3, 24, TCompressionType::ctNone},
        {10, 32, TColorScheme::csRGBA, 8, 4, 32, TCompressionType::ctRLE},
        {2, 12, TColorScheme::csUnknown, 8, 0, 0, TCompressionType::ctNone},
    };
    for (const Case& c : cases) {
        // The trace key joins type and depth, e.g. type 10 at depth 16 shows as 1016.
        SCOPED_TRACE(c.type * 100 + c.depth);
        TMemoryStream stream;
        // Four bytes follow the header so the stream is not exactly header-sized.
        const Bytes header = Header(c.type, c.depth, 300, 200).zeros(4).data;
        stream.WriteBuffer(header.data(), static_cast<int64_t>(header.size()));
        stream.SetPosition(0);
        TTargaGraphic image;
        EXPECT_TRUE(image.ReadImageProperties(stream, 0));
        // Reading the properties consumes exactly the 18 header bytes and nothing after them.
        EXPECT_EQ(stream.Position(), 18);
        const TImageProperties& p = image.ImageProperties;
        EXPECT_EQ(p.ImageWidth, 300u);
        EXPECT_EQ(p.ImageHeight, 200u);
        EXPECT_EQ(p.Scheme, c.scheme);
        EXPECT_EQ(p.SampleBits, c.bits);
        EXPECT_EQ(p.SampleCount, c.samples);
        EXPECT_EQ(p.PixelBits, c.pixelBits);
        EXPECT_EQ(p.CompressionKind, c.compression);
    }
}

TEST(TargaReader, ContentTestChecksTheHeaderAndRestoresThePosition) {
    struct Case {
        Bytes bytes;
        bool expected;
    };
    // Each case differs from the valid 24-bit header by one field. The check needs at least one
    // byte after the header, accepts image types 0, 2 and 11 here, and rejects type 4 and map type
    // 2. It lets an entry size of 0 pass only when there is no map, and refuses entry size 8 even
    // without one.
    const Case cases[] = {
        {Header(2, 24, 1, 1).zeros(3).data, true},
        {Header(0, 8, 1, 1).zeros(1).data, true},
        {Header(11, 16, 1, 1, 0, 1).zeros(1).data, true},
        {Header(2, 24, 1, 1).data, false},                     // nothing after the header
        {Header(4, 24, 1, 1).zeros(3).data, false},            // image type
        {Header(2, 24, 1, 1, 0, 2).zeros(3).data, false},      // colour-map type
        {Header(2, 24, 1, 1, 0, 0, 0, 0, 0).zeros(3).data, true},   // entry size 0 without a map
        {Header(1, 8, 1, 1, 0, 1, 0, 0, 0).zeros(3).data, false},   // entry size 0 with a map
        {Header(2, 24, 1, 1, 0, 0, 0, 0, 8).zeros(3).data, false},  // entry size 8
        {Header(2, 12, 1, 1).zeros(3).data, false},            // pixel depth
    };
    for (const Case& c : cases) {
        TMemoryStream stream;
        // Two junk bytes come before the header and the stream starts at offset 2. This proves the
        // check reads from the current position and puts it back there rather than at 0.
        stream.WriteBuffer("xy", 2);
        stream.WriteBuffer(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
        stream.SetPosition(2);
        EXPECT_EQ(TTargaGraphic::CanLoad(stream), c.expected);
        EXPECT_EQ(stream.Position(), 2);
    }
}

TEST(TargaReader, RowOrderFollowsDescriptorBitsFiveAndFour) {
    // 2 x 2 grey pixels 1 2 / 3 4 in file order.
    const Bytes pixels = {1, 2, 3, 4};
    struct Case {
        unsigned descriptor;
        std::vector<int> top;  // the levels of the bitmap's top row
    };
    // Bit 5 (0x20) stores the top row first and bit 4 (0x10) stores rows right to left. With 0x00
    // the first stored row (1 2) is the bottom, so the top row is 3 4; 0x10 also mirrors it to 4
    // 3. With 0x20 the top row is 1 2, and 0x30 gives 2 1.
    for (const Case& c : {Case{0x00, {3, 4}}, Case{0x20, {1, 2}}, Case{0x10, {4, 3}}, Case{0x30, {2, 1}}}) {
        const auto imageFile = Load(Header(3, 8, 2, 2, c.descriptor).raw(pixels).data);
        const TTargaGraphic& image = *imageFile;
        EXPECT_EQ(image.ScanLine(0)[0], c.top[0]) << c.descriptor;
        EXPECT_EQ(image.ScanLine(0)[1], c.top[1]) << c.descriptor;
    }
}

TEST(TargaReader, ColourMapStartsAtItsFirstEntryIndex) {
    // Entries 5 and 6 only; the pixels use both.
    const Bytes file = Header(1, 8, 2, 1, 0x20, 1, 5, 2, 24).raw({10, 20, 30, 40, 50, 60}).raw({5, 6}).data;
    const RgbaImage image = ToRgba(*Load(file));
    // BGR 10, 20, 30 becomes RGB 30, 20, 10, with full alpha because the map entries are 24-bit.
    EXPECT_EQ(Pixel(image, 0, 0), (std::vector<int>{30, 20, 10, 255}));
    EXPECT_EQ(Pixel(image, 1, 0), (std::vector<int>{60, 50, 40, 255}));
    // 15-bit entries: red, green and blue in bits 10-14, 5-9 and 0-4, each × 255 / 31.
    const Bytes words = Header(1, 8, 1, 1, 0x20, 1, 1, 1, 16).u16(0x7C00 | (8 << 5) | 1).u8(1).data;
    EXPECT_EQ(Pixel(ToRgba(*Load(words)), 0, 0), (std::vector<int>{255, 65, 8, 255}));
    // 32-bit entries, and an ID field before the map.
    const Bytes quads = Header(9, 8, 3, 1, 0x20, 1, 0, 1, 32, 2).raw({'i', 'd'}).raw({1, 2, 3, 4}).raw({0x82, 0}).data;
    // The descriptor 0x20 declares no alpha bits, so the entry's fourth byte is ignored and alpha
    // is 255.
    EXPECT_EQ(Pixel(ToRgba(*Load(quads)), 2, 0), (std::vector<int>{3, 2, 1, 255}));
}

TEST(TargaReader, GreyImageSkipsItsColourMapAndGetsTheRamp) {
    // A grey file that still carries a map of two 24-bit entries. The reader must skip the map's 6
    // bytes to reach the pixels 0 and 200, and must not look colours up in it.
    const Bytes file = Header(3, 8, 2, 1, 0x20, 1, 0, 2, 24).raw({9, 9, 9, 8, 8, 8}).raw({0, 200}).data;
    const RgbaImage image = ToRgba(*Load(file));
    EXPECT_EQ(Pixel(image, 0, 0), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(Pixel(image, 1, 0), (std::vector<int>{200, 200, 200, 255}));
}

TEST(TargaReader, SixteenBitGreyIsGreyWithAlphaAndThirtyTwoBitAlphaFollowsTheDescriptor) {
    // Descriptor 0x28 declares 8 alpha bits, and the 16-bit grey pixel is the level 100 followed
    // by alpha 40.
    const auto greyFile = Load(Header(3, 16, 1, 1, 0x28).raw({100, 40}).data);
    const TTargaGraphic& grey = *greyFile;
    EXPECT_TRUE(grey.AlphaChannel());
    EXPECT_EQ(Pixel(ToRgba(grey), 0, 0), (std::vector<int>{100, 100, 100, 40}));

    const Bytes pixel = {1, 2, 3, 4};
    // The same 32-bit BGRA pixel read twice. With 0x20 (no alpha bits) its fourth byte is dropped
    // and alpha is 255; with 0x28 it becomes alpha 4.
    const auto opaqueFile = Load(Header(2, 32, 1, 1, 0x20).raw(pixel).data);
    const TTargaGraphic& opaque = *opaqueFile;
    EXPECT_FALSE(opaque.AlphaChannel());
    EXPECT_EQ(Pixel(ToRgba(opaque), 0, 0), (std::vector<int>{3, 2, 1, 255}));
    const auto alphaFile = Load(Header(2, 32, 1, 1, 0x28).raw(pixel).data);
    const TTargaGraphic& alpha = *alphaFile;
    EXPECT_TRUE(alpha.AlphaChannel());
    EXPECT_EQ(Pixel(ToRgba(alpha), 0, 0), (std::vector<int>{3, 2, 1, 4}));
}

TEST(TargaReader, FifteenBitPixelsAreWidenedToTwentyFourBits) {
    for (const unsigned depth : {15u, 16u}) {
        // Bit 15 is set on the first word but the descriptor declares no alpha bits, so both
        // depths read it as opaque red 31, which gives 255.
        const auto imageFile = Load(Header(2, depth, 2, 1).u16(0x8000 | (31 << 10)).u16((16 << 10) | (8 << 5) | 1).data);
        const TTargaGraphic& image = *imageFile;
        EXPECT_EQ(image.PixelFormat(), TPixelFormat::pf24bit);
        EXPECT_EQ(Pixel(ToRgba(image), 0, 0), (std::vector<int>{255, 0, 0, 255}));
        // Red 16 becomes 16 × 255 / 31 = 131.6, truncated to 131; green 8 becomes 65 and blue 1
        // becomes 8, as in the 15-bit map entries.
        EXPECT_EQ(Pixel(ToRgba(image), 1, 0), (std::vector<int>{131, 65, 8, 255}));
    }
}

// Hand-made files the peers decode: our pixels against ImageMagick's, and Pillow's where it reads
// the file. (ImageMagick gives the rows in stored order, so the files store the top row first.)
void ExpectPeersPixels(const Bytes& file, bool pillowReadsIt) {
    // The peers only read files, so the bytes go to a fixed temp path that each call overwrites.
    const std::string path = TempDir() + "/file.tga";
    test::WriteFile(path, file);
    const auto ours = Load(file);
    const auto magick = MagickDecode(path);
    ASSERT_TRUE(magick);
    // Unblended pixels must match ImageMagick exactly; alpha takes part only when our image has an
    // alpha channel.
    EXPECT_EQ(MaxDifference(ToRgba(*ours), *magick, ours->AlphaChannel()), 0);
    // Blending rounds to a level either way.
    EXPECT_LE(MaxDifference(test::DrawnOverWhite(*ours), *test::MagickFlattened(path)), 1);
    if (pillowReadsIt) {
        const auto pillow = PillowDecode(path);
        ASSERT_TRUE(pillow);
        EXPECT_EQ(MaxDifference(ToRgba(*ours), *pillow), 0);
    }
}

// The packet header's high bit marks a run, and its low 7 bits hold the count minus one: 0x82 is a
// run of 3, 0x01 a literal of 2, 0x81 a run of 2.
TEST(TargaReader, RunLengthPacketsCrossingTheEndOfARowGoOnIntoTheNextRow) {
    // 2 x 3 grey, top row first: a run of 3 (row 0 and the first pixel of row 1), a literal of 2
    // (the end of row 1, the start of row 2) and a run of 2 whose second pixel is beyond the image.
    const Bytes file = Header(11, 8, 2, 3, 0x20).raw({0x82, 7, 0x01, 1, 2, 0x81, 9}).data;
    const auto imageFile = Load(file);
    const TTargaGraphic& image = *imageFile;
    // The run of 7 fills row 0 and starts row 1, the literal 1, 2 ends row 1 and starts row 2, and
    // the final run writes one 9 before the image is full.
    const std::vector<std::vector<int>> rows = {{7, 7}, {7, 1}, {2, 9}};
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(image.ScanLine(y)[0], rows[y][0]) << y;
        EXPECT_EQ(image.ScanLine(y)[1], rows[y][1]) << y;
    }
    // Pillow refuses this file (it reads one row at a time), ImageMagick reads it so.
    ExpectPeersPixels(file, false);
    // 24-bit colour, a literal crossing two rows.
    ExpectPeersPixels(Header(10, 24, 2, 2, 0x20).raw({0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x00, 10, 11, 12}).data, false);
}

TEST(TargaReader, SixteenBitPixelsTakeAlphaFromBitFifteenOnlyWhenTheDescriptorSaysSo) {
    // Red, cyan, a mid colour and white, bit 15 set on the first and third only.
    const Bytes pixels = test::LeBytes().u16(0x8000 | (31 << 10)).u16((31 << 5) | 31).u16(0x8000 | (16 << 10) | (8 << 5) | 1).u16(0x7FFF).data;
    for (const bool rle : {false, true}) {
        SCOPED_TRACE(rle);
        // The run-length body is one literal packet 0x03 of all four words, so both encodings hold
        // the same pixels.
        const Bytes body = rle ? test::LeBytes().u8(0x03).raw(pixels).data : pixels;
        // Descriptor 0x21 is top row first with one alpha bit.
        const Bytes withAlpha = Header(rle ? 10 : 2, 16, 4, 1, 0x21).raw(body).data;
        const auto image = Load(withAlpha);
        EXPECT_TRUE(image->AlphaChannel());
        EXPECT_EQ(Pixel(ToRgba(*image), 2, 0), (std::vector<int>{131, 65, 8, 255}));
        // The white pixel has bit 15 clear, so its alpha is 0.
        EXPECT_EQ(Pixel(ToRgba(*image), 3, 0)[3], 0);
        ExpectPeersPixels(withAlpha, false);  // Pillow ignores the alpha bit
        // No alpha bits: every pixel opaque, whatever bit 15 holds.
        const Bytes opaque = Header(rle ? 10 : 2, 16, 4, 1, 0x20).raw(body).data;
        EXPECT_FALSE(Load(opaque)->AlphaChannel());
        ExpectPeersPixels(opaque, true);
    }
}

TEST(TargaReader, ThirtyTwoBitAlphaFlattensOverWhiteAsImageMagickFlattensIt) {
    // Four BGRA pixels: half-transparent red, fully transparent blue, opaque and partly
    // transparent colours. They exercise the blend over white at several alpha levels.
    const Bytes pixels = {0, 0, 255, 128, 255, 0, 0, 0, 10, 20, 30, 255, 200, 100, 50, 60};
    ExpectPeersPixels(Header(2, 32, 2, 2, 0x28).raw(pixels).data, true);
    // One literal packet 0x03 of all four pixels gives the same image as the raw file.
    ExpectPeersPixels(Header(10, 32, 2, 2, 0x28).raw({0x03}).raw(pixels).data, true);
    // A literal of the first two pixels, then a run of 2 of the third pixel. This image's last
    // pixel therefore repeats the third rather than the fourth, and is still compared with both
    // peers.
    ExpectPeersPixels(Header(10, 32, 2, 2, 0x28).raw({0x01}).raw({pixels.begin(), pixels.begin() + 8}).raw({0x81}).raw({pixels.begin() + 8, pixels.begin() + 12}).data, true);
}

TEST(TargaReader, LoadingLeavesTheStreamAfterTheLastPacket) {
    TMemoryStream stream;
    // A 2 × 1 image whose single packet, a run of 2, ends at byte 18 + 4 = 22. The two 0xEE bytes
    // after it must stay unread.
    const Bytes file = Header(10, 24, 2, 1).raw({0x81, 1, 2, 3}).raw({0xEE, 0xEE}).data;
    stream.WriteBuffer(file.data(), static_cast<int64_t>(file.size()));
    stream.SetPosition(0);
    TTargaGraphic image;
    image.LoadFromStream(stream);
    EXPECT_EQ(stream.Position(), 22);
}

TEST(TargaReader, ShortData) {
    // Short run-length data leaves the rows it could not fill white.
    const auto imageFile = Load(Header(11, 8, 2, 2, 0x20).raw({0x81, 5}).data);
    const TTargaGraphic& image = *imageFile;
    EXPECT_EQ(image.ScanLine(0)[0], 5);
    EXPECT_EQ(Pixel(ToRgba(image), 0, 1), (std::vector<int>{255, 255, 255, 255}));
    // So do the rows of 16-bit pixels, which are widened from a row of the file's pixels.
    const auto words = Load(Header(10, 16, 2, 2, 0x20).raw({0x80, 0x1F, 0x00}).data);
    EXPECT_EQ(Pixel(ToRgba(*words), 0, 0), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(Pixel(ToRgba(*words), 1, 0), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(Pixel(ToRgba(*words), 0, 1), (std::vector<int>{255, 255, 255, 255}));
    // Short raw rows raise the stream read error.
    EXPECT_THROW(Load(Header(2, 24, 2, 2).zeros(11).data), EReadError);
    // A map of 10 entries at 24 bits needs 30 bytes but only 8 follow.
    EXPECT_THROW(Load(Header(2, 24, 2, 2, 0, 1, 0, 10).zeros(8).data), EReadError); // short colour map
    // A few bytes cannot hold an image of 60000 x 4000 even run-length encoded.
    EXPECT_THROW(Load(Header(10, 24, 60000, 4000).raw({0xFF, 1, 2, 3}).data), EReadError);
    // No pixels in a row: an empty bitmap whose rows can still be asked for.
    const auto narrow = Load(Header(3, 16, 0, 23).zeros(4).data);
    EXPECT_EQ(narrow->Height(), 23);
    EXPECT_EQ(ToRgba(*narrow).rgba.size(), 0u);
    // Type 0 has no rows: the bitmap only takes its size.
    EXPECT_EQ(Load(Header(0, 24, 3, 2).data)->Width(), 3);
}

TEST(TargaReader, HeadersItCannotDecodeRaiseTheSystemsMessages) {
    // The lambda returns the message of a thrown Exception, or "no error" when loading succeeds,
    // so a missing failure shows up as a text mismatch.
    const auto message = [](const Bytes& file) {
        try {
            Load(file);
        } catch (const Exception& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message(Header(2, 12, 1, 1).zeros(4).data), "Format de couleur invalide dans le fichier TGA.");
    // Type 1 with 16-bit indices and a map counts as an invalid colour format, like depth 12.
    EXPECT_EQ(message(Header(1, 16, 1, 1, 0, 1, 0, 1).zeros(6).data), "Format de couleur invalide dans le fichier TGA.");
    EXPECT_EQ(message(Header(32, 8, 1, 1).zeros(4).data),
              "Impossible de charger l'image. Format de fichier TGA invalide ou inattendu.");
    // Entry size 8 with a map gives the palette message, not the colour-format one.
    EXPECT_EQ(message(Header(1, 8, 1, 1, 0, 1, 0, 1, 8).zeros(4).data),
              "Impossible de charger l'image. La palette du fichier TGA est invalide.");
}

// ---- Writing ------------------------------------------------------------------------------

Bytes Save(TTargaGraphic& image, bool compressed = true) {
    // The whole saved stream is read back from position 0 into a vector of its size.
    TMemoryStream stream;
    image.SaveToStream(stream, compressed);
    Bytes bytes(static_cast<size_t>(stream.Size()));
    stream.SetPosition(0);
    stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    return bytes;
}

// A picture with runs and literal stretches in the given format.
std::unique_ptr<TTargaGraphic> Picture(TPixelFormat format, int width = 37, int height = 23) {
    // Every third row has runs of 8 equal pixels (red steps by 60 each 8 columns); the other rows
    // change at every pixel and give literal packets. Converting to the requested format comes
    // after drawing in 24 bits.
    TBitmap source(width, height, TPixelFormat::pf24bit);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            source.SetPixel(x, y, y % 3 == 0 ? RGB(uint8_t(60 * (x / 8)), 200, 30) : RGB(uint8_t(x * 37 + y), uint8_t(y * 53), uint8_t(x * y)));
    source.SetPixelFormat(format);
    auto image = std::make_unique<TTargaGraphic>();
    image->Assign(source);
    return image;
}

TEST(TargaWriter, EightBitHeaderAndPalette) {
    auto picture = Picture(TPixelFormat::pf8bit, 300, 2);
    TTargaGraphic& image = *picture;
    // 300 × 2 at 8 bits, saved compressed by default.
    const Bytes bytes = Save(image);
    const Bytes header(bytes.begin(), bytes.begin() + 18);
    // Map type 1, image type 9, first entry 0, 256 entries of 24 bits, zero origin, width 300 as
    // 0x2C 0x01, height 2, depth 8, descriptor 0x20 (top row first).
    EXPECT_EQ(header, (Bytes{0x00, 0x01, 0x09, 0x00, 0x00, 0x00, 0x01, 0x18, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x01, 0x02, 0x00, 0x08, 0x20}));
    const auto palette = image.PaletteEntries();
    ASSERT_FALSE(palette.empty());
    for (size_t i = 0; i < 256; ++i) {
        // The map always holds 256 BGR entries. Entries past the image's own palette are written
        // as a default-constructed entry.
        const TPaletteEntry e = i < palette.size() ? palette[i] : TPaletteEntry{};
        ASSERT_EQ(bytes[18 + 3 * i], e.peBlue) << i;
        ASSERT_EQ(bytes[19 + 3 * i], e.peGreen) << i;
        ASSERT_EQ(bytes[20 + 3 * i], e.peRed) << i;
    }
    // The packets of each row, top row first.
    TTargaRLEDecoder codec(8);
    Bytes expected;
    for (int y = 0; y < 2; ++y) {
        Bytes packed(600);
        int64_t stored = 0;
        codec.Encode({image.ScanLine(y), 300}, packed, 300, stored);
        expected.insert(expected.end(), packed.begin(), packed.begin() + stored);
    }
    // Pixel data starts after the 18-byte header and the 768-byte map.
    EXPECT_EQ(Bytes(bytes.begin() + 18 + 768, bytes.end()), expected);
}

TEST(TargaWriter, HeadersOfTheOtherDepths) {
    struct Case {
        TPixelFormat format;
        bool compressed;
        Bytes typeAndMap;  // bytes 1 and 2
        uint8_t depth, descriptor;
        size_t size;
    };
    // Sizes are checked only for raw files: 18 + bytes per pixel × 5 × 3. pfDevice is written as
    // 24 bits and pf15bit with depth 16. pf4bit gains the 768-byte map and one byte per pixel. A
    // size of 0 means unchecked.
    const Case cases[] = {
        {TPixelFormat::pf24bit, true, {0, 10}, 24, 0x20, 0},
        {TPixelFormat::pf24bit, false, {0, 2}, 24, 0x20, 18 + 3 * 5 * 3},
        {TPixelFormat::pfDevice, false, {0, 2}, 24, 0x20, 18 + 3 * 5 * 3},
        {TPixelFormat::pf32bit, false, {0, 2}, 32, 0x20, 18 + 4 * 5 * 3},
        {TPixelFormat::pf15bit, false, {0, 2}, 16, 0x20, 18 + 2 * 5 * 3},
        {TPixelFormat::pf4bit, false, {1, 1}, 8, 0x20, 18 + 768 + 5 * 3},
        {TPixelFormat::pf1bit, true, {1, 9}, 8, 0x20, 0},
    };
    for (const Case& c : cases) {
        // The trace key is the format's number × 10 plus 1 for compressed.
        SCOPED_TRACE(int(c.format) * 10 + c.compressed);
        auto picture = Picture(c.format, 5, 3);
        TTargaGraphic& image = *picture;
        const Bytes bytes = Save(image, c.compressed);
        EXPECT_EQ(bytes[0], 0);
        EXPECT_EQ(Bytes(bytes.begin() + 1, bytes.begin() + 3), c.typeAndMap);
        // These bytes are the same at every depth: first entry 0, length 256, entry size 24, zero
        // origin, whether or not a map follows.
        EXPECT_EQ(Bytes(bytes.begin() + 3, bytes.begin() + 12), (Bytes{0, 0, 0, 1, 24, 0, 0, 0, 0}));
        EXPECT_EQ(bytes[16], c.depth);
        EXPECT_EQ(bytes[17], c.descriptor);
        if (c.size != 0) {
            EXPECT_EQ(bytes.size(), c.size);
        }
        // Saving changes the image itself: 4-bit and 1-bit bitmaps are left at 8 bits.
        if (c.format == TPixelFormat::pf4bit || c.format == TPixelFormat::pf1bit) {
            EXPECT_EQ(image.PixelFormat(), TPixelFormat::pf8bit);
        }
    }
    // An empty bitmap writes nothing.
    TTargaGraphic empty;
    // A bitmap with no pixels writes no header either.
    EXPECT_TRUE(Save(empty).empty());
}

TEST(TargaWriter, SixteenBitBitmapsAreWrittenAsTheFormatsFiveFiveFiveWords) {
    auto picture = Picture(TPixelFormat::pf16bit, 6, 2);
    TTargaGraphic& image = *picture;
    const RgbaImage before = ToRgba(image);
    const Bytes bytes = Save(image, false);
    auto back = Load(bytes);
    // The file's 5-5-5 words keep 5 bits of green, so reading back may differ by up to 8 levels.
    EXPECT_LE(MaxDifference(ToRgba(*back), before), 8);  // green loses its sixth bit
}

TEST(TargaWriter, OurFilesOpenInPillowAndImageMagickWithOurPixels) {
    const std::string dir = TempDir();
    for (TPixelFormat format : {TPixelFormat::pf8bit, TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        for (bool compressed : {true, false}) {
            SCOPED_TRACE(int(format) * 10 + compressed);
            auto picture = Picture(format);
            TTargaGraphic& image = *picture;
            if (format == TPixelFormat::pf32bit) {
                for (int y = 0; y < image.Height(); ++y)
                    for (int x = 0; x < image.Width(); ++x) image.ScanLine(y)[4 * x + 3] = uint8_t(255 - 3 * x);
                image.SetAlphaChannel(true);
            }
            const std::string path = dir + "/ours.tga";
            {
                // The stream is scoped so the file is closed, and its data written, before Pillow
                // and ImageMagick open it.
                TFileStream out(path, TFileMode::fmCreate);
                image.SaveToStream(out, compressed);
            }
            const RgbaImage ours = ToRgba(image);
            const auto pillow = PillowDecode(path);
            ASSERT_TRUE(pillow);
            // Alpha is compared for every format here.
            EXPECT_EQ(MaxDifference(*pillow, ours, true), 0);
            const auto magick = MagickDecode(path);
            ASSERT_TRUE(magick);
            EXPECT_EQ(MaxDifference(*magick, ours, true), 0);
            // And we read our own file back, passing the content test.
            EXPECT_TRUE(TTargaGraphic::CanLoad(path));
            // Reading back must give our pixels exactly, alpha included.
            EXPECT_EQ(MaxDifference(ToRgba(*Load(path)), ours, true), 0);
        }
    }
}

} // namespace
} // namespace vermaline
