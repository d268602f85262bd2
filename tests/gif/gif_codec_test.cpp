// The LZW decoder and the LZW and RLE encoders on exact byte sequences, and on each other.
#include <gtest/gtest.h>

#include "gif/gif_lzw_encoder.h"
#include "gif/gif_messages.h"
#include "gif/gif_rle_encoder.h"
#include "tests/gif/gif_test_support.h"

namespace vermaline {
namespace {

using test::Bytes;
using test::Hex;

constexpr auto LZW = TGIFCompression::gcLZW;
constexpr auto RLE = TGIFCompression::gcRLE;

TEST(GifEncoders, ByteSequences) {
    const Bytes ten0(10, 0), ten1(10, 1);
    Bytes zerosThenOnes = ten0;
    zerosThenOnes.insert(zerosThenOnes.end(), ten1.begin(), ten1.end());
    struct Case {
        const char* name;
        TGIFCompression compression;
        int width, height;
        Bytes pixels;
        int colors;
        const char* expected;
    };
    const Case cases[] = {
        {"1x1 pixel 1, LZW", LZW, 1, 1, {1}, 2, "02 02 4C 01 00"},
        {"1x1 pixel 1, RLE", RLE, 1, 1, {1}, 2, "02 02 4C 01 00"},
        {"no pixels, LZW", LZW, 0, 0, {}, 4, "02 01 05 00"},
        {"no pixels, RLE", RLE, 0, 0, {}, 4, "02 01 05 00"},
        {"ten zeros, LZW", LZW, 10, 1, ten0, 4, "02 03 84 8F 05 00"},
        {"ten zeros, RLE", RLE, 10, 1, ten0, 4, "02 03 84 8F 05 00"},
        {"ten 0 ten 1, LZW", LZW, 20, 1, zerosThenOnes, 4, "02 05 84 8F A1 CB 05 00"},
        {"ten 0 ten 1, RLE", RLE, 20, 1, zerosThenOnes, 4, "02 05 84 8F 14 1F 0B 00"},
        {"0 0 0 1 1 1 0 0 0, RLE", RLE, 9, 1, {0, 0, 0, 1, 1, 1, 0, 0, 0}, 4, "02 04 84 13 61 50 00"},
        // Clear, 0 1 0 (3 bits), 1 0 1 0 1 0, Clear (4 bits): at most 9 plain codes between
        // clears with small codes; then 1, End (3 bits).
        {"alternating pixels, RLE", RLE, 10, 1, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, 4, "02 06 44 10 10 10 40 29 00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(test::Encode(c.compression, c.width, c.height, c.pixels, c.colors)), c.expected) << c.name;
}

TEST(GifEncoders, SubBlocksAreFullExceptTheLast) {
    const Bytes pixels = test::RandomPixels(300 * 300, 256, 7);
    for (TGIFCompression compression : {LZW, RLE}) {
        const Bytes data = test::Encode(compression, 300, 300, pixels, 256);
        ASSERT_EQ(data[0], 8);
        size_t at = 1;
        std::vector<int> lengths;
        while (data[at] != 0) {
            lengths.push_back(data[at]);
            at += data[at] + 1;
        }
        EXPECT_EQ(at, data.size() - 1);
        ASSERT_GT(lengths.size(), 2u);
        for (size_t i = 0; i + 1 < lengths.size(); ++i) ASSERT_EQ(lengths[i], 255) << i;
        EXPECT_EQ(test::Decode(data, 300, 300), pixels);
    }
}

TEST(GifEncoders, InterlacedRowsGoInInterlaceOrder) {
    // One colour per row, so the run structure shows the row order.
    for (TGIFCompression compression : {LZW, RLE}) {
        const Bytes rows3 = {0, 0, 1, 1, 2, 2};
        const Bytes data = test::Encode(compression, 2, 3, rows3, 4, true);
        EXPECT_EQ(data, test::Encode(compression, 6, 1, {0, 0, 2, 2, 1, 1}, 4)) << "rows 0, 2, 1";
        EXPECT_EQ(test::Decode(data, 2, 3, true), rows3);
        EXPECT_EQ(test::Encode(compression, 2, 2, {0, 0, 1, 1}, 4, true), test::Encode(compression, 4, 1, {0, 0, 1, 1}, 4));
    }
}

TEST(GifEncoders, PixelOutsideTheTableFailsWithoutTerminator) {
    for (TGIFCompression compression : {LZW, RLE}) {
        TGIFImage image;
        image.Compression = compression;
        TGIFSubImage& frame = test::AddFrame(image, 4, 1, {0, 1, 2, 3}, 3);
        TMemoryStream stream;
        try {
            frame.Compress(stream);
            FAIL() << "no error";
        } catch (const GIFException& e) {
            EXPECT_STREQ(e.what(), sInvalidColor);
        }
        ASSERT_GE(stream.Size(), 2);
        EXPECT_EQ(stream.Bytes()[0], 2);  // the minimum code size and a sub-block with the codes so far
        EXPECT_EQ(size_t(stream.Bytes()[1]) + 2, stream.Bytes().size());
    }
}

// Random pixels of 16 and 4 colours fill the string table many times over: strings from before
// a clear must not come back after it.
TEST(GifEncoders, RoundTripsThroughOurDecoder) {
    struct Case {
        int width, height, colors;
        bool interlaced, runs;
    };
    const Case cases[] = {{1, 1, 2, false, false},   {7, 5, 3, true, false},     {64, 64, 16, false, true},
                          {300, 300, 256, true, true}, {300, 300, 256, false, false}, {257, 33, 2, false, true},
                          {4000, 1, 256, false, true}, {300, 300, 16, false, false}, {300, 300, 4, true, false}};
    uint32_t seed = 1;
    for (const Case& c : cases)
        for (TGIFCompression compression : {LZW, RLE}) {
            const size_t n = size_t(c.width) * c.height;
            const Bytes pixels = c.runs ? test::RunPixels(n, c.colors, ++seed) : test::RandomPixels(n, c.colors, ++seed);
            const Bytes data = test::Encode(compression, c.width, c.height, pixels, c.colors, c.interlaced);
            EXPECT_EQ(test::Decode(data, c.width, c.height, c.interlaced), pixels)
                << c.width << "x" << c.height << " " << c.colors << " colours, " << int(compression);
        }
}

TEST(GifEncoders, RleSendsLongRunsThroughTheTable) {
    // A long run of one value costs about the square root of its length in codes.
    const Bytes run(100000, 5);
    const Bytes data = test::Encode(RLE, 1000, 100, run, 16);
    EXPECT_LT(data.size(), 1500u);
    EXPECT_EQ(test::Decode(data, 1000, 100), run);
    // And runs of every length, after one another, with clears between them.
    Bytes mixed;
    for (int len = 1; len < 300; ++len) mixed.insert(mixed.end(), size_t(len), uint8_t(len % 3));
    const int width = int(mixed.size());
    EXPECT_EQ(test::Decode(test::Encode(RLE, width, 1, mixed, 4), width, 1), mixed);
}

TEST(GifEncoders, TriangleCost) {
    struct Case {
        int64_t count, k, cost;
    };
    // Runs 1, 2, 3 … after a clear: 1 → 1, 3 → 2, 4 → 3, 6 → 3, 7 → 4; with k = 3 per clear
    // (6 pixels), 13 pixels cost 3 + 3 + 1.
    for (const Case& c : {Case{0, 10, 0}, Case{1, 10, 1}, Case{3, 10, 2}, Case{4, 10, 3}, Case{6, 10, 3}, Case{7, 10, 4},
                          Case{13, 3, 7}, Case{12, 3, 6}, Case{5000050, 4000, 3162}})
        EXPECT_EQ(TriangleCost(c.count, c.k), c.cost) << c.count << "/" << c.k;
}

TEST(GifHashTable, StoresAndFindsEveryKeyOfAFullTable) {
    THashTable table;
    // As many keys as a table holds between clears; keys of one pixel after every prefix, as
    // long runs make them, and keys spaced to share low bits.
    const auto key = [](int code) { return code < 2048 ? uint32_t(code) * 256 : uint32_t(code - 2048) * 512 + 7; };
    for (int code = 0; code < 4094; ++code) table.StoreCode(key(code), code);
    for (int code = 0; code < 4094; ++code) ASSERT_EQ(table.FindCode(key(code)), code);
    EXPECT_EQ(table.FindCode(12345 * 7), -1);
    table.EmptyAll();
    EXPECT_EQ(table.FindCode(0), -1);
}

// ---- Decoder -----------------------------------------------------------------------------------

TEST(GifDecoder, SmallStreams) {
    struct Case {
        const char* name;
        Bytes data;
        int width;
        Bytes pixels;
        int64_t position;  // where the stream stands afterwards
    };
    const Case cases[] = {
        {"clear 1 end", {2, 2, 0x4C, 1, 0, 0x3B}, 1, {1}, 5},
        {"no leading clear", {2, 1, 0x29, 0, 0x3B}, 1, {1}, 4},
        {"ten zeros (code equal to the next free entry)", {2, 3, 0x84, 0x8F, 0x05, 0, 0x3B}, 10, Bytes(10, 0), 6},
        {"end early", {2, 2, 0x4C, 1, 0, 0x3B}, 3, {1, 0, 0}, 5},
        {"clear then end is no pixel", {2, 1, 0x2C, 0, 0x3B}, 1, {0}, 4},
        {"sub-blocks after the end are skipped", {2, 2, 0x4C, 1, 3, 9, 9, 9, 1, 7, 0, 0x3B}, 1, {1}, 11},
        {"codes in one-byte sub-blocks", {2, 1, 0x4C, 1, 1, 0, 0x3B}, 1, {1}, 6},
        {"no minimum code size", {}, 2, {0, 0}, 0},
        {"stream ends in the data", {2, 3, 0x84, 0x8F}, 10, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 4},
    };
    for (const Case& c : cases) {
        int64_t position = -1;
        EXPECT_EQ(test::Decode(c.data, c.width, 1, false, &position), c.pixels) << c.name;
        EXPECT_EQ(position, c.position) << c.name;
    }
}

TEST(GifDecoder, CodesSpanningOneByteSubBlocks) {
    // Re-cut an encoder's sub-blocks into sub-blocks of one byte: 12-bit codes then span three.
    const Bytes pixels = test::RandomPixels(200 * 100, 256, 3);
    const Bytes data = test::Encode(LZW, 200, 100, pixels, 256);
    Bytes bytes;
    for (size_t at = 1; data[at] != 0; at += data[at] + 1) bytes.insert(bytes.end(), data.begin() + at + 1, data.begin() + at + 1 + data[at]);
    Bytes recut = {data[0]};
    for (uint8_t b : bytes) recut.insert(recut.end(), {1, b});
    recut.push_back(0);
    int64_t position = 0;
    EXPECT_EQ(test::Decode(recut, 200, 100, false, &position), pixels);
    EXPECT_EQ(position, int64_t(recut.size()));
}

// Packs codes with the decoder's own width rule: entries are added from the second code after a
// clear on; the width grows when the next free entry reaches a power of two, up to 12 bits.
Bytes PackWithoutClears(int minCodeSize, const std::vector<int>& pixelCodes) {
    const int clear = 1 << minCodeSize;
    std::vector<std::pair<int, int>> codes = {{clear, minCodeSize + 1}};
    int width = minCodeSize + 1, nextFree = clear + 2, limit = 2 * clear;
    for (size_t i = 0; i < pixelCodes.size(); ++i) {
        codes.push_back({pixelCodes[i], width});
        if (i > 0 && nextFree < 4096) {
            ++nextFree;
            if (nextFree >= limit && limit < 4096) {
                limit *= 2;
                ++width;
            }
        }
    }
    codes.push_back({clear + 1, width});
    Bytes packed;
    uint64_t acc = 0;
    int bits = 0;
    for (auto [code, w] : codes) {
        acc |= uint64_t(code) << bits;
        bits += w;
        while (bits >= 8) {
            packed.push_back(uint8_t(acc));
            acc >>= 8;
            bits -= 8;
        }
    }
    if (bits > 0) packed.push_back(uint8_t(acc));
    Bytes data = {uint8_t(minCodeSize)};
    for (size_t at = 0; at < packed.size(); at += 255) {
        const size_t n = std::min<size_t>(255, packed.size() - at);
        data.push_back(uint8_t(n));
        data.insert(data.end(), packed.begin() + at, packed.begin() + at + n);
    }
    data.push_back(0);
    return data;
}

TEST(GifDecoder, FullTableKeepsTwelveBitCodesUntilAClear) {
    std::vector<int> codes;
    Bytes pixels;
    for (int i = 0; i < 6000; ++i) {
        codes.push_back(i % 3);
        pixels.push_back(uint8_t(i % 3));
    }
    EXPECT_EQ(test::Decode(PackWithoutClears(2, codes), 6000, 1), pixels);
}

TEST(GifDecoder, RefusedStreams) {
    struct Case {
        const char* name;
        Bytes data;
        const char* message;
    };
    const Case cases[] = {
        {"minimum code size 12", {12, 1, 0, 0}, sInvalidData},
        // Clear, 0, 7 (beyond the table), 1 makes entry 7 its own prefix; then 7 at 4 bits.
        {"entry that is its own prefix", {2, 3, 0xC4, 0x73, 0x05, 0}, sDecodeCircular},
        // Clear, 7 (taken as it stands), 6, 0 make entries 6 and 7 each other's prefix.
        {"two entries in a loop", {2, 3, 0xBC, 0x61, 0x05, 0}, sDecodeCircular},
    };
    for (const Case& c : cases) {
        try {
            test::Decode(c.data, 20, 1);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const GIFException& e) {
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
    }
}

TEST(GifDecoder, DamagedStreamsWarn) {
    struct Case {
        const char* name;
        Bytes data;
        Bytes pixels;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"sub-block longer than the stream", {2, 9, 0x84, 0x8F, 0x05}, Bytes(10, 0), {sOutOfData}},
        {"terminator before the end code", {2, 2, 0x84, 0x8F, 0}, Bytes(12, 0), {sDecodeTooFewBits}},
        {"complete", {2, 3, 0x84, 0x8F, 0x05, 0}, Bytes(10, 0), {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> warnings;
        EXPECT_EQ(test::Decode(c.data, int(c.pixels.size()), 1, false, nullptr, &warnings), c.pixels) << c.name;
        EXPECT_EQ(warnings, c.warnings) << c.name;
    }
}

TEST(GifInterlace, RowOrders) {
    const std::pair<int, std::vector<int>> cases[] = {
        {1, {0}}, {2, {0, 1}}, {3, {0, 2, 1}}, {5, {0, 4, 2, 1, 3}}, {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}}};
    for (const auto& [height, order] : cases) {
        std::vector<int> rows;
        for (TGIFInterlace r(height); !r.Done(); r.Next()) rows.push_back(r.Row());
        EXPECT_EQ(rows, order) << height;
    }
}

TEST(GifDecoder, InterlacedFrameFillsRowsInInterlaceOrder) {
    // Rows stored in file order 0, 8, 4, 2, 6, 1, 3, 5, 7, 9 with values 0..9.
    Bytes fileOrder;
    for (int i = 0; i < 10; ++i) fileOrder.insert(fileOrder.end(), 3, uint8_t(i));
    const Bytes data = test::Encode(LZW, 30, 1, fileOrder, 16);
    const Bytes pixels = test::Decode(data, 3, 10, true);
    const int order[] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(pixels[size_t(order[i]) * 3], i) << "row " << order[i];
}

} // namespace
} // namespace vermaline
