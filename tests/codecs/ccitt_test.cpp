// The CCITT fax decoders on bit strings written from the T.4 tables by hand: a row starting
// black, make-up and extended make-up runs, end-of-line synchronisation with fill bits, byte and
// word alignment, FillOrder 2, two-dimensional modes, and runs that would leave the destination.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/ccitt_fax3_decoder.h"
#include "codecs/ccitt_fax4_decoder.h"
#include "codecs/ccitt_mh_decoder.h"

namespace vermaline {
namespace {

using Bytes = std::vector<uint8_t>;

// Bits written as text ("0011 0101", spaces ignored), padded with zeros to whole bytes.
Bytes Bits(const std::string& text) {
    Bytes out;
    int count = 0;
    for (const char c : text) {
        if (c == ' ') continue;
        if (count % 8 == 0) out.push_back(0);
        if (c == '1') out.back() |= uint8_t(0x80 >> (count % 8));
        ++count;
    }
    return out;
}

template <class D>
Bytes Decode(const Bytes& packed, uint32_t width, size_t outBytes, uint32_t options = 0, bool reverse = false,
             bool wordAligned = false) {
    Bytes out(outBytes, 0xEE);
    D decoder(options, reverse, wordAligned, width);
    std::span<const uint8_t> source(packed);
    std::span<uint8_t> destination(out);
    decoder.Decode(source, destination, int64_t(packed.size()), int64_t(outBytes));
    return out;
}

// White runs: 0 = 00110101, 2 = 0111, 3 = 1000, 4 = 1011, 5 = 1100, 8 = 10011, 64 = 11011.
// Black runs: 0 = 0000110111, 1 = 010, 2 = 11, 3 = 10, 4 = 011, 64 = 0000001111.
// 2560 (either colour) = 000000011111. End of line = 000000000001.
const std::string kEOL = "000000000001";

TEST(CCITTFax3, RowStartingBlackAndFillBits) {
    // Width 8: white 0, black 3, white 5; second row after fill bits: white 8.
    const Bytes packed = Bits(kEOL + "00110101 10 1100" + "0000" + kEOL + "10011");
    EXPECT_EQ(Decode<TCCITTFax3Decoder>(packed, 8, 2), (Bytes{0xE0, 0x00}));
}

TEST(CCITTFax3, ExtendedMakeUpRun) {
    // 2565 white pixels (2560 + 5), then 3 black: row of 2568 pixels.
    const Bytes packed = Bits(kEOL + "000000011111 1100 10");
    Bytes expected(321, 0);
    expected[320] = 0x07;
    EXPECT_EQ(Decode<TCCITTFax3Decoder>(packed, 2568, 321), expected);
}

TEST(CCITTFax3, TwoDimensionalRows) {
    // T4Options bit 0. Row 1 one-dimensional (tag 1): white 2, black 4, white 2 = 00111100.
    // Row 2 two-dimensional (tag 0): VR1 (011) puts a1 at b1 + 1 = 3, V0 (1) puts a2 at b2 = 6,
    // then V0 closes the row at 8 (b1 = 8): 00011100.
    // Row 3 (tag 0): pass (0001) skips to b2 = 6, horizontal (001) white 0 black 2: 00000011.
    const Bytes packed = Bits(kEOL + "1" + "0111 011 0111" + kEOL + "0" + "011 1 1" + kEOL + "0" + "0001 001 00110101 11");
    EXPECT_EQ(Decode<TCCITTFax3Decoder>(packed, 8, 3, 1), (Bytes{0x3C, 0x1C, 0x03}));
}

TEST(CCITTMH, ByteAndWordAlignedRows) {
    // Width 4: white 4 (1011), row 2: black... white 0 (00110101) black 4 (011).
    // Byte-aligned rows: row 1 takes one byte.
    const Bytes packed = Bits("1011 0000" "00110101 011 00000");
    EXPECT_EQ(Decode<TCCITTMHDecoder>(packed, 4, 2), (Bytes{0x00, 0xF0}));
    // Word-aligned rows: row 1 ends in byte 0, so byte 1 is skipped.
    const Bytes aligned = Bits("1011 0000" "11111111" "00110101 011 00000");
    EXPECT_EQ(Decode<TCCITTMHDecoder>(aligned, 4, 2, 0, false, true), (Bytes{0x00, 0xF0}));
    EXPECT_NE(Decode<TCCITTMHDecoder>(aligned, 4, 2), (Bytes{0x00, 0xF0}));
}

TEST(CCITTMH, FillOrder2MatchesReversedBytes) {
    const Bytes packed = Bits("0111 11 0111 000000" "00110101 10 10011 0");  // white 2 black 2 white 2; white 0 black 3 white 8
    Bytes reversed = packed;
    for (uint8_t& b : reversed) {
        uint8_t r = 0;
        for (int i = 0; i < 8; ++i) r = uint8_t(r | (((b >> i) & 1) << (7 - i)));
        b = r;
    }
    const Bytes expected = Decode<TCCITTMHDecoder>(packed, 6, 2);
    EXPECT_EQ(expected, (Bytes{0x30, 0xE0}));
    EXPECT_EQ(Decode<TCCITTMHDecoder>(reversed, 6, 2, 0, true), expected);
}

TEST(CCITTFax4, RowsAgainstTheRowAbove) {
    // Row 1 against white: horizontal white 2 black 4 (001 0111 011), V0 at b1 = 8 ends it.
    // Row 2: V0, V0, V0: the same row. Then end of facsimile block.
    const Bytes packed = Bits("001 0111 011 1" "1 1 1" + kEOL + kEOL);
    EXPECT_EQ(Decode<TCCITTFax4Decoder>(packed, 8, 3), (Bytes{0x3C, 0x3C, 0x00}));
}

TEST(CCITTDecoders, RunsStayInsideRowAndDestination) {
    // Black 2560 + 64 in a row of 10 pixels: the run is clipped to the row, and a destination
    // of one byte (less than a row) receives nothing.
    const Bytes packed = Bits(kEOL + "00110101 000000011111 0000001111 0000110111");
    EXPECT_EQ(Decode<TCCITTFax3Decoder>(packed, 10, 4), (Bytes{0xFF, 0xC0, 0x00, 0x00}));
    EXPECT_EQ(Decode<TCCITTFax3Decoder>(packed, 10, 1), (Bytes{0x00}));
    EXPECT_EQ(Decode<TCCITTMHDecoder>(Bits("00110101 000000011111 0000110111"), 10, 3), (Bytes{0xFF, 0xC0, 0x00}));
    // Garbage decodes to something inside the destination.
    Bytes noise(64);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 37 + 11);
    for (const uint32_t options : {0u, 1u}) EXPECT_EQ(Decode<TCCITTFax3Decoder>(noise, 13, 20, options).size(), 20u);
    EXPECT_EQ(Decode<TCCITTFax4Decoder>(noise, 13, 20).size(), 20u);
}

} // namespace
} // namespace vermaline
