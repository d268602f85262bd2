// The byte layouts of the TIFF writer, checked byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/image/bitmap.h"
#include "platform/system/stream.h"
#include "writers/tiff_writer.h"

namespace vermaline {
namespace {

// Reads a little-endian 16-bit value; at() throws on an offset past the end, so a file shorter
// than the test expects fails the test instead of reading stray memory.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b.at(at) | (b.at(at + 1) << 8)); }
uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return U16(b, at) | (uint32_t(U16(b, at + 2)) << 16); }

// One 12-byte directory entry: tag, field type, count, and the value itself or the offset of
// values too large for 4 bytes; the defaulted equality compares whole entries and the stream
// operator below prints them on failure.
struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
    friend bool operator==(const Entry&, const Entry&) = default;
};

std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "{" << e.tag << ", " << e.type << ", " << e.count << ", " << e.value << "}";
}

// Reads a 2-byte entry count, then 12 bytes an entry, so 15 entries at 1578 end at 1760, where the
// next-directory offset lies; that offset is not read here.
std::vector<Entry> Directory(const std::vector<uint8_t>& b, size_t at) {
    std::vector<Entry> entries;
    const unsigned n = U16(b, at);
    for (unsigned i = 0; i < n; ++i) {
        const size_t e = at + 2 + 12 * i;
        entries.push_back({U16(b, e), U16(b, e + 2), U32(b, e + 4), U32(b, e + 8)});
    }
    return entries;
}

// Encodes into a fresh memory stream; endPosition receives the stream's position after writing,
// which the tests expect to be 8, just past the header.
std::vector<uint8_t> Write(const TBitmap& bitmap, int64_t* endPosition = nullptr) {
    TMemoryStream stream;
    WriteTiffToStream(stream, bitmap);
    if (endPosition) *endPosition = stream.Position();
    return stream.Bytes();
}

std::string Text(const std::vector<uint8_t>& b, size_t at, size_t n) {
    return std::string(reinterpret_cast<const char*>(b.data() + at), n);
}

TEST(TiffLayout, PaletteImageOf8BitsMatchesTheFixedLayout) {
    // 3 x 2 pixels: each row's indices are distinct, so row order and padding show.
    TBitmap bitmap(3, 2, TPixelFormat::pf8bit);
    std::vector<TPaletteEntry> palette(6);
    palette[0] = {255, 0, 0, 0};
    palette[1] = {0, 255, 0, 0};
    palette[2] = {0, 0, 255, 0};
    palette[3] = {10, 20, 30, 0};
    palette[4] = {40, 50, 60, 0};
    palette[5] = {255, 255, 255, 0};
    bitmap.SetPaletteEntries(palette);
    for (int x = 0; x < 3; ++x) {
        bitmap.ScanLine(0)[x] = uint8_t(x);
        bitmap.ScanLine(1)[x] = uint8_t(3 + x);
    }
    int64_t end = 0;
    const std::vector<uint8_t> b = Write(bitmap, &end);

    // 1764 = 8 header + 1536 colour map (3 x 256 x 2) + 16 for two rationals + 12 software + 6
    // strip + 186 directory (2 + 15 x 12 + 4).
    ASSERT_EQ(b.size(), 1764u);
    EXPECT_EQ(end, 8);
    EXPECT_EQ(Text(b, 0, 4), std::string("II*\0", 4));
    EXPECT_EQ(U32(b, 4), 1578u);
    // Colour map: red, green, blue arrays of 256 entries, the 8-bit value times 256.
    EXPECT_EQ(U16(b, 8 + 2 * 0), 65280);
    // The green array starts 512 bytes after red and blue 1024 after; entry 1's green of 255
    // becomes 65280.
    EXPECT_EQ(U16(b, 8 + 512 + 2 * 1), 65280);
    EXPECT_EQ(U16(b, 8 + 1024 + 2 * 2), 65280);
    EXPECT_EQ(U16(b, 8 + 2 * 3), 10 * 256);
    EXPECT_EQ(U16(b, 8 + 512 + 2 * 3), 20 * 256);
    EXPECT_EQ(U16(b, 8 + 1024 + 2 * 3), 30 * 256);
    EXPECT_EQ(U16(b, 8 + 2 * 200), 0);  // unused entries are black
    // X and Y resolution, each a rational of two 32-bit values (877/10), stored outside the
    // directory because 8 bytes exceed an entry's 4.
    EXPECT_EQ(U32(b, 1544), 877u);
    EXPECT_EQ(U32(b, 1548), 10u);
    EXPECT_EQ(U32(b, 1552), 877u);
    EXPECT_EQ(U32(b, 1556), 10u);
    // The text, its terminating zero, and a zero byte that keeps the strip on a word boundary.
    EXPECT_EQ(Text(b, 1560, 12), std::string("Tavel Labs\0\0", 12));
    // Strip: top row first, 3 bytes a row, no padding.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 1572, b.begin() + 1578), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5}));
    // Ascending tag order; this palette image has no tag 284 but has the colour map (320), 3 x 256
    // values at offset 8, and a software count of 11 that includes the zero.
    const std::vector<Entry> expected = {
        {254, 4, 1, 0},    {256, 3, 1, 3},    {257, 3, 1, 2},    {258, 3, 1, 8},   {259, 3, 1, 1},
        {262, 3, 1, 3},    {273, 4, 1, 1572}, {277, 3, 1, 1},    {278, 4, 1, 2},   {279, 4, 1, 6},
        {282, 5, 1, 1544}, {283, 5, 1, 1552}, {296, 3, 1, 2},    {305, 2, 11, 1560}, {320, 3, 768, 8},
    };
    EXPECT_EQ(Directory(b, 1578), expected);
    EXPECT_EQ(U32(b, 1760), 0u);  // no next directory
}

TEST(TiffLayout, RgbImageOf24BitsMatchesTheFixedLayout) {
    TBitmap bitmap(3, 3, TPixelFormat::pf24bit);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) bitmap.SetPixel(x, y, RGB(uint8_t(10 * y + x), uint8_t(100 + x), uint8_t(200 + y)));
    int64_t end = 0;
    const std::vector<uint8_t> b = Write(bitmap, &end);

    // The strip's 27 bytes end at an odd offset: a zero byte puts the directory on a word boundary.
    ASSERT_EQ(b.size(), 42u + 27 + 1 + 186);
    EXPECT_EQ(end, 8);
    EXPECT_EQ(Text(b, 0, 4), std::string("II*\0", 4));
    // The strip covers 42 to 68, the pad byte sits at 69, so the directory starts at 70.
    EXPECT_EQ(U32(b, 4), 70u);
    EXPECT_EQ(b[69], 0);
    // With no colour map, the resolutions come first, at 8 and 16.
    EXPECT_EQ(U32(b, 8), 877u);
    EXPECT_EQ(U32(b, 12), 10u);
    EXPECT_EQ(U32(b, 16), 877u);
    EXPECT_EQ(U32(b, 20), 10u);
    // BitsPerSample holds three SHORTs, 6 bytes, too many for the entry, so they are stored at 24.
    EXPECT_EQ(U16(b, 24), 8);
    EXPECT_EQ(U16(b, 26), 8);
    EXPECT_EQ(U16(b, 28), 8);
    EXPECT_EQ(Text(b, 30, 12), std::string("Tavel Labs\0\0", 12));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            // Rows of 9 bytes, top row first, each pixel in red, green, blue order as RGB() was
            // given it.
            const size_t at = 42 + 9 * y + 3 * x;
            EXPECT_EQ(b[at], 10 * y + x);
            EXPECT_EQ(b[at + 1], 100 + x);
            EXPECT_EQ(b[at + 2], 200 + y);
        }
    // Photometric 2 with three samples a pixel and PlanarConfiguration (284) of 1: samples
    // interleaved in one strip.
    const std::vector<Entry> expected = {
        {254, 4, 1, 0},  {256, 3, 1, 3},  {257, 3, 1, 3},  {258, 3, 3, 24},  {259, 3, 1, 1},
        {262, 3, 1, 2},  {273, 4, 1, 42}, {277, 3, 1, 3},  {278, 4, 1, 3},   {279, 4, 1, 27},
        {282, 5, 1, 8},  {283, 5, 1, 16}, {284, 3, 1, 1},  {296, 3, 1, 2},   {305, 2, 11, 30},
    };
    EXPECT_EQ(Directory(b, 70), expected);
    EXPECT_EQ(U32(b, 70 + 182), 0u);
}

TEST(TiffLayout, FourBitImageKeepsItsWholeWidth) {
    // 101 pixels: 51 bytes a row, the last holding one pixel in its high half.
    TBitmap bitmap(101, 2, TPixelFormat::pf4bit);
    for (int x = 0; x < 101; ++x) bitmap.SetPixel(x, 0, x == 100 ? clBlack : clWhite);
    const std::vector<uint8_t> b = Write(bitmap);
    // 8 header + 96 colour map (16 entries x 3 x 2) + 16 resolutions + 12 software.
    const size_t strip = 8 + 6 * 16 + 28;
    ASSERT_EQ(strip, 132u);
    ASSERT_EQ(b.size(), strip + 2 * 51 + 186);
    const std::vector<Entry> dir = Directory(b, U32(b, 4));
    // Two rows of 51 bytes put the directory at 132 + 102 = 234, already even, so no pad.
    EXPECT_EQ(U32(b, 4), strip + 102);
    EXPECT_EQ(dir[1], (Entry{256, 3, 1, 101}));
    EXPECT_EQ(dir[3], (Entry{258, 3, 1, 4}));
    EXPECT_EQ(dir[6], (Entry{273, 4, 1, 132}));
    EXPECT_EQ(dir[9], (Entry{279, 4, 1, 102}));
    EXPECT_EQ(dir[14], (Entry{320, 3, 48, 8}));
    // Byte 50 of row 0 holds pixel 100 in its high half; its low half is padding.
    EXPECT_EQ(b[strip + 50] >> 4, 0);  // black is index 0 of the VGA palette
    EXPECT_EQ(b[strip + 49], 0xFF);    // white is index 15
}

TEST(TiffLayout, OneBitImageIsATwoColourPaletteImage) {
    TBitmap bitmap(10, 3, TPixelFormat::pf1bit);
    bitmap.SetPixel(0, 0, clBlack);
    bitmap.SetPixel(9, 2, clBlack);
    const std::vector<uint8_t> b = Write(bitmap);
    // Header, 3 x 2 colour-map values, resolutions, software; rows of 2 bytes.
    const size_t strip = 8 + 12 + 28;
    ASSERT_EQ(b.size(), strip + 3 * 2 + 186);
    EXPECT_EQ(U16(b, 8), 0);       // red of black
    EXPECT_EQ(U16(b, 10), 65280);  // red of white
    EXPECT_EQ(Text(b, 36, 11), std::string("Tavel Labs\0", 11));
    // Rows of 2 bytes, leftmost pixel in the high bit, black index 0 and white 1: row 0 clears bit
    // 7 (0x7F), row 2's pixel 9 clears bit 6 of its second byte (0xBF), and padding bits are 1.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + strip, b.begin() + strip + 6),
              (std::vector<uint8_t>{0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xBF}));
    const std::vector<Entry> dir = Directory(b, U32(b, 4));
    EXPECT_EQ(dir[1], (Entry{256, 3, 1, 10}));
    EXPECT_EQ(dir[3], (Entry{258, 3, 1, 1}));
    EXPECT_EQ(dir[5], (Entry{262, 3, 1, 3}));
    EXPECT_EQ(dir[9], (Entry{279, 4, 1, 6}));
    EXPECT_EQ(dir[10], (Entry{282, 5, 1, 20}));
    EXPECT_EQ(dir[13], (Entry{305, 2, 11, 36}));
    EXPECT_EQ(dir[14], (Entry{320, 3, 6, 8}));
}

TEST(TiffLayout, ThirtyTwoBitImageDropsTheFourthByte) {
    TBitmap bitmap(2, 1, TPixelFormat::pf32bit);
    const uint8_t pixels[8] = {1, 2, 3, 99, 4, 5, 6, 77};
    std::memcpy(bitmap.ScanLine(0), pixels, 8);
    const std::vector<uint8_t> b = Write(bitmap);
    ASSERT_EQ(b.size(), 42u + 6 + 186);
    // Each 4-byte pixel gives its first three bytes in reverse order, 3, 2, 1, and loses the
    // fourth (99 and 77).
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 42, b.begin() + 48), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
    EXPECT_EQ(Directory(b, 48)[9], (Entry{279, 4, 1, 6}));
}

TEST(TiffLayout, RgbStripHoldsEveryPixelAtEveryWidth) {
    // Widths on both sides of the 4-pixel steps the conversion takes and of where it stops
    // short of the row end.
    for (TPixelFormat format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        for (int width = 1; width <= 37; ++width) {
            TBitmap bitmap(width, 3, format);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < width; ++x) bitmap.SetPixel(x, y, RGB(uint8_t(x), uint8_t(100 + y), uint8_t(200 + x)));
            const std::vector<uint8_t> b = Write(bitmap);
            // 9 bytes a column over three rows make the strip odd for odd widths, hence width % 2
            // pad bytes before the directory.
            ASSERT_EQ(b.size(), 42u + 9 * width + width % 2 + 186) << width;
            std::vector<uint8_t> expected;
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < width; ++x) expected.insert(expected.end(), {uint8_t(x), uint8_t(100 + y), uint8_t(200 + x)});
            // Each pixel's red and blue are its column, so a pixel dropped, repeated or shifted at
            // a step boundary changes the bytes.
            EXPECT_EQ(std::vector<uint8_t>(b.begin() + 42, b.begin() + 42 + 9 * width), expected) << width;
        }
    }
}

TEST(TiffLayout, SixteenBitImagesAreWrittenAsRgb) {
    // The 15- and 16-bit pixels come out as 8-bit RGB, and full red and full blue are expected
    // back exactly.
    for (TPixelFormat format : {TPixelFormat::pf15bit, TPixelFormat::pf16bit}) {
        TBitmap bitmap(2, 1, format);
        bitmap.SetPixel(0, 0, RGB(255, 0, 0));
        bitmap.SetPixel(1, 0, RGB(0, 0, 255));
        const std::vector<uint8_t> b = Write(bitmap);
        ASSERT_EQ(b.size(), 42u + 6 + 186);
        EXPECT_EQ(std::vector<uint8_t>(b.begin() + 42, b.begin() + 48), (std::vector<uint8_t>{255, 0, 0, 0, 0, 255}));
    }
}

// TIFF 6.0 wants the directory, and every value that lies outside its entry, on a word boundary.
TEST(TiffLayout, DirectoryAndValuesLieOnWordBoundaries) {
    for (TPixelFormat format : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit, TPixelFormat::pf16bit,
                                TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        for (const int width : {1, 3, 5}) {
            // Pixel values do not matter here, only where things land; widths 1, 3 and 5 give odd
            // strip lengths in most depths.
            const std::vector<uint8_t> b = Write(TBitmap(width, 3, format));
            const uint32_t at = U32(b, 4);
            EXPECT_EQ(at % 2, 0u) << BitsPerPixel(format) << " bits, width " << width;
            for (const Entry& e : Directory(b, at)) {
                // Byte size of the values: RATIONAL 8, LONG 4, SHORT 2, anything else 1; above 4
                // they lie outside the entry and the value is their offset.
                const uint32_t size = e.count * (e.type == 5 ? 8 : e.type == 4 ? 4 : e.type == 3 ? 2 : 1);
                // StripOffsets is an offset even for a single 4-byte strip offset, so its value is
                // checked too.
                if (size > 4 || e.tag == 273) {
                    EXPECT_EQ(e.value % 2, 0u) << "tag " << e.tag << ", " << BitsPerPixel(format) << " bits";
                }
            }
        }
    }
}

TEST(TiffLayout, WideImageGetsLongDimensions) {
    // A SHORT width would keep only the low 16 bits of 70000.
    TBitmap bitmap(70000, 1, TPixelFormat::pf24bit);
    const std::vector<uint8_t> b = Write(bitmap);
    const std::vector<Entry> dir = Directory(b, U32(b, 4));
    // Width 70000 needs a LONG (type 4), while the height of 1 stays a SHORT.
    EXPECT_EQ(dir[1], (Entry{256, 4, 1, 70000}));
    EXPECT_EQ(dir[2], (Entry{257, 3, 1, 1}));
}

TEST(TiffLayout, OffsetsCountFromWhereWritingBegins) {
    TBitmap bitmap(3, 3, TPixelFormat::pf24bit);
    bitmap.SetPixel(1, 1, RGB(1, 2, 3));
    const std::vector<uint8_t> alone = Write(bitmap);
    TMemoryStream stream;
    stream.WriteBuffer("lead!", 5);
    WriteTiffToStream(stream, bitmap);
    // Position 13 is 8 past the start, and offsets stay relative to that start, so the bytes after
    // the lead equal a standalone write.
    EXPECT_EQ(stream.Position(), 5 + 8);
    const std::vector<uint8_t>& all = stream.Bytes();
    EXPECT_EQ(Text(all, 0, 5), "lead!");
    EXPECT_EQ(std::vector<uint8_t>(all.begin() + 5, all.end()), alone);
}

TEST(TiffLayout, EmptyBitmapWritesNothing) {
    TBitmap bitmap;
    EXPECT_TRUE(Write(bitmap).empty());
}

TEST(TiffLayout, CallsFromTwoThreadsAtOnceGiveTheSameBytes) {
    TBitmap palette(33, 17, TPixelFormat::pf8bit);
    TBitmap rgb(17, 33, TPixelFormat::pf24bit);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 33; ++x) {
            palette.ScanLine(y)[x] = uint8_t(x * y);
            // x*y wraps to 8 bits; the RGB bitmap is 17 wide and 33 high, so (y, x) covers it.
            rgb.SetPixel(y, x, RGB(uint8_t(x), uint8_t(y), uint8_t(x * y)));
        }
    // Reference bytes from single calls; each thread then writes 300 times and a result that
    // depends on the other thread's concurrent call turns its own flag false, read only after
    // join.
    const std::vector<uint8_t> expectedPalette = Write(palette), expectedRgb = Write(rgb);
    bool samePalette = true, sameRgb = true;
    std::thread a([&] {
        for (int i = 0; i < 300; ++i) samePalette = samePalette && Write(palette) == expectedPalette;
    });
    std::thread b([&] {
        for (int i = 0; i < 300; ++i) sameRgb = sameRgb && Write(rgb) == expectedRgb;
    });
    a.join();
    b.join();
    EXPECT_TRUE(samePalette);
    EXPECT_TRUE(sameRgb);
}

} // namespace
} // namespace vermaline
