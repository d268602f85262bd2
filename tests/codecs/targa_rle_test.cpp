/*
 * Checks the Targa run-length codec, whose packet header holds a pixel count minus one in its low
 * 7 bits and, in its high bit, whether one pixel is repeated or that many pixels follow. Decoding
 * is checked at each depth, on truncated data, and with packets cut by the end of a row: there the
 * rest of a run is held by the decoder across calls, while the rest of a literal stays in the
 * source. Encoding is checked packet by packet, by round trips and with too little room.
 */
#include "codecs/targa_rle_decoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace vermaline {
namespace {

using Bytes = std::vector<uint8_t>;

// Encodes every whole pixel into a buffer of MaxEncodedBytes and trims it to the byte count that
// stored reports.
Bytes Encode(uint32_t depth, const Bytes& pixels) {
    TTargaRLEDecoder codec(depth);
    const int64_t count = static_cast<int64_t>(pixels.size() / TTargaRLEDecoder::BytesPerPixel(depth));
    Bytes packed(static_cast<size_t>(TTargaRLEDecoder::MaxEncodedBytes(depth, count)));
    int64_t stored = -1;
    codec.Encode(pixels, packed, count, stored);
    packed.resize(static_cast<size_t>(stored));
    return packed;
}

// 0x81 repeats pixel 1,2,3 twice and 0x01 copies two pixels, which fills the 4 pixels asked for,
// so 0xEE is never read.
TEST(TargaRLE, DecodesRunsAndLiteralsOfWholePixelsAndReturnsTheSourceAfterTheLastPacket) {
    const Bytes packed = {0x81, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9, 0xEE};
    std::span<const uint8_t> source(packed);
    Bytes row(12, 0);
    std::span<uint8_t> destination(row);
    TTargaRLEDecoder(24).Decode(source, destination, 0, 4);
    EXPECT_EQ(row, (Bytes{1, 2, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(source.size(), 1u); // just past R
    EXPECT_EQ(destination.size(), 12u);
}

TEST(TargaRLE, EncodesThePacketsOfTheFormat) {
    const Bytes a = {1, 2, 3}, b = {4, 5, 6};
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    EXPECT_EQ(Encode(24, a), cat({{0x00}, a}));
    EXPECT_EQ(Encode(24, cat({a, a, b})), cat({{0x81}, a, {0x00}, b}));
    EXPECT_EQ(Encode(24, cat({a, b, b})), cat({{0x00}, a, {0x81}, b}));
    // 130 equal pixels: one run holds at most 128 (header 0xFF), and the 2 left over make a run
    // with header 0x81.
    EXPECT_EQ(Encode(8, Bytes(130, 7)), (Bytes{0xFF, 7, 0x81, 7}));
    // Single-pixel literals between runs of two: more bytes than pixels plus one header in 128.
    Bytes pairs;
    // Each group of 3 encodes as a 1-pixel literal (2 bytes) and a 2-pixel run (2 bytes), so 100
    // groups give 400 bytes for 300 pixels.
    for (uint8_t v = 0; v < 100; ++v) pairs.insert(pairs.end(), {uint8_t(2 * v), uint8_t(2 * v + 1), uint8_t(2 * v + 1)});
    const Bytes packed3 = Encode(8, pairs);
    EXPECT_EQ(packed3.size(), 400u);
    EXPECT_EQ(Bytes(packed3.begin(), packed3.begin() + 8), (Bytes{0x00, 0, 0x81, 1, 0x00, 2, 0x81, 3}));
    Bytes ramp(300);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i);
    const Bytes packed = Encode(8, ramp); // literals of 128, 128 and 44 pixels
    // 300 pixel bytes plus 3 headers. The headers stand at 0, 1 + 128 and 258, and the last one
    // holds 44 - 1.
    ASSERT_EQ(packed.size(), 303u);
    EXPECT_EQ(packed[0], 0x7F);
    EXPECT_EQ(packed[129], 0x7F);
    EXPECT_EQ(packed[258], 43);
}

TEST(TargaRLE, EveryDepthRoundTrips) {
    for (uint32_t depth : {8u, 15u, 16u, 24u, 32u}) {
        const size_t b = TTargaRLEDecoder::BytesPerPixel(depth);
        Bytes pixels;
        for (int i = 0; i < 700; ++i) {
            // Every fifth group of 3 pixels is 9, which gives runs among literal stretches; byte k
            // of each pixel is v + k.
            const uint8_t v = static_cast<uint8_t>((i / 3) % 5 == 0 ? 9 : i * 7);
            for (size_t k = 0; k < b; ++k) pixels.push_back(static_cast<uint8_t>(v + k));
        }
        const Bytes packed = Encode(depth, pixels);
        std::span<const uint8_t> source(packed);
        Bytes decoded(pixels.size());
        std::span<uint8_t> destination(decoded);
        TTargaRLEDecoder(depth).Decode(source, destination, 0, 700);
        EXPECT_EQ(decoded, pixels) << depth;
        EXPECT_TRUE(source.empty()) << depth;
    }
}

TEST(TargaRLE, APacketCrossingTheRowEndGoesOnInTheNextCall) {
    // A run of 5 grey pixels, a literal of 3 and a run of 1 for rows 4 pixels wide.
    const Bytes packed = {0x84, 9, 0x02, 1, 2, 3, 0x80, 5};
    Bytes row(6, 0xAA); // 4 pixels and 2 guard bytes the decoder must leave alone
    std::span<const uint8_t> source(packed);
    std::span<uint8_t> destination(std::span<uint8_t>(row).first(4));
    TTargaRLEDecoder codec(8);
    codec.DecodeInit();
    codec.Decode(source, destination, 0, 4);
    EXPECT_EQ(row, (Bytes{9, 9, 9, 9, 0xAA, 0xAA}));
    // 6 bytes left: both bytes of the run packet are used up, though one of its pixels is still
    // owed.
    EXPECT_EQ(source.size(), 6u); // the run's fifth pixel is kept by the decoder
    // The next row: the rest of the run, then the literal.
    codec.Decode(source, destination, 0, 4);
    EXPECT_EQ(row, (Bytes{9, 1, 2, 3, 0xAA, 0xAA}));
    EXPECT_EQ(source.size(), 2u);
    // A literal cut by the row end leaves its remaining pixels in the source.
    const Bytes literal = {0x04, 1, 2, 3, 4, 5, 0x80, 6};
    source = literal;
    // DecodeInit starts afresh, with no pixels held.
    codec.DecodeInit();
    codec.Decode(source, destination, 0, 3);
    // 3 of the literal's 5 pixels are written; 4, 5 and the next packet remain, 4 bytes, so the
    // decoder must keep the literal's remaining count.
    EXPECT_EQ(source.size(), 4u);
    codec.Decode(source, destination, 0, 3);
    // 4 and 5 finish the literal and 0x80 adds one 6; the fourth byte still holds 3, since only 3
    // pixels were asked for.
    EXPECT_EQ(row, (Bytes{4, 5, 6, 3, 0xAA, 0xAA}));
    EXPECT_TRUE(source.empty());

    // Unpacked size larger than the real destination: the destination bounds it.
    source = packed;
    row.assign(6, 0xAA);
    destination = std::span<uint8_t>(row).first(2);
    // A fresh decoder asked for 100 pixels but given 2 bytes writes only 9, 9.
    TTargaRLEDecoder(8).Decode(source, destination, 0, 100);
    EXPECT_EQ(row, (Bytes{9, 9, 0xAA, 0xAA, 0xAA, 0xAA}));
}

TEST(TargaRLE, TruncatedDataStopsInsideTheSource) {
    Bytes row(12, 0);
    // A run with only 2 of its pixel's 3 bytes, a literal of 4 pixels with just 5 bytes, and no
    // data at all.
    for (const Bytes& packed : {Bytes{0x81, 1, 2}, Bytes{0x03, 1, 2, 3, 4, 5}, Bytes{}}) {
        std::span<const uint8_t> source(packed);
        std::span<uint8_t> destination(row);
        TTargaRLEDecoder(24).Decode(source, destination, 0, 4);
        EXPECT_TRUE(source.empty());
    }
    // Only the literal's one whole pixel is written; partial pixels leave no bytes.
    EXPECT_EQ(row, (Bytes{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(TargaRLE, UnknownDepthDecodesAndEncodesNothing) {
    const Bytes packed = {0x81, 1, 2, 3};
    std::span<const uint8_t> source(packed);
    Bytes row(4, 0);
    std::span<uint8_t> destination(row);
    // Depth 12 is not one the codec decodes, so the source is left whole.
    TTargaRLEDecoder(12).Decode(source, destination, 0, 4);
    EXPECT_EQ(source.size(), 4u);
    EXPECT_EQ(Encode(8, {}), Bytes{});
    int64_t stored = -1;
    TTargaRLEDecoder(12).Encode(packed, row, 2, stored);
    EXPECT_EQ(stored, 0);
}

TEST(TargaRLE, EncodingIntoTooSmallARoomRaisesInsteadOfWritingPastIt) {
    const Bytes pixels = {1, 2, 3, 4};
    Bytes room(4);
    int64_t stored = 0;
    // A 4-pixel literal needs a header and 4 bytes, 5 in all, one more than the room holds.
    EXPECT_THROW(TTargaRLEDecoder(8).Encode(pixels, room, 4, stored), EGraphicCompression);
}

} // namespace
} // namespace vermaline
