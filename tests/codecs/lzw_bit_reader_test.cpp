// The LZW bit reader in both bit orders over hand-packed bytes, whole or cut into pieces at
// every byte (GIF's sub-blocks), with the end of the data in the middle of a code.
#include "codecs/lzw_bit_reader.h"

#include <gtest/gtest.h>

#include <vector>

namespace vermaline {
namespace {

// One hand-packed case: the reader is asked for one code per entry of Widths, in order, and must
// return the matching entry of Codes, so the two vectors run in step.
struct TCodesCase {
    const char* Name;
    TBitOrder Order;
    std::vector<uint8_t> Bytes;
    std::vector<unsigned> Widths;
    std::vector<int> Codes;
};

// Packed by hand, bit by bit.
const TCodesCase kCases[] = {
    // 100000000 001000001 100000001 00000
    {"9 bits, most significant first", TBitOrder::boMsbFirst, {0x80, 0x10, 0x60, 0x20}, {9, 9, 9}, {256, 65, 257}},
    {"9 bits, least significant first", TBitOrder::boLsbFirst, {0x00, 0x83, 0x04, 0x04}, {9, 9, 9}, {256, 65, 257}},
    {"12 bits, most significant first", TBitOrder::boMsbFirst, {0xAB, 0xC1, 0x23}, {12, 12}, {0xABC, 0x123}},
    {"12 bits, least significant first", TBitOrder::boLsbFirst, {0xBC, 0x3A, 0x12}, {12, 12}, {0xABC, 0x123}},
    // GIF's 1 x 1 image: Clear 4, pixel 1, End 5 in 3 bits.
    {"3 bits, least significant first", TBitOrder::boLsbFirst, {0x4C, 0x01}, {3, 3, 3}, {4, 1, 5}},
    // Widths changing within the data: 100000001 1000000010 1 0000
    {"9, 10 and 1 bits, most significant first", TBitOrder::boMsbFirst, {0x80, 0xC0, 0x50}, {9, 10, 1}, {257, 514, 1}},
    {"9, 10 and 1 bits, least significant first", TBitOrder::boLsbFirst, {0x01, 0x05, 0x0C}, {9, 10, 1}, {257, 514, 1}},
};

// Builds the reader over only the first cut bytes. When Next falls short and returns a negative
// code, the rest is appended once and the same width is asked for again. The codes can then only
// match if a failed Next keeps its partial bits in place. With cut equal to the size nothing is
// ever appended.
template <TBitOrder Order>
std::vector<int> ReadInPieces(const TCodesCase& c, size_t cut) {
    const std::span<const uint8_t> bytes(c.Bytes);
    TLZWBitReader<Order> reader(bytes.first(cut));
    bool appended = cut == bytes.size();
    std::vector<int> codes;
    for (const unsigned width : c.Widths) {
        int code = reader.Next(width);
        if (code < 0 && !appended) {
            reader.Append(bytes.subspan(cut));
            appended = true;
            code = reader.Next(width);
        }
        codes.push_back(code);
    }
    return codes;
}

// The bit order is a template argument, so the case's runtime order picks the instantiation here.
std::vector<int> ReadInPieces(const TCodesCase& c, size_t cut) {
    return c.Order == TBitOrder::boMsbFirst ? ReadInPieces<TBitOrder::boMsbFirst>(c, cut)
                                            : ReadInPieces<TBitOrder::boLsbFirst>(c, cut);
}

TEST(LZWBitReader, CodesOfHandPackedBytesWholeAndInPieces) {
    // Every cut from 0, where all bytes arrive through Append, to the full length, where they all
    // arrive at construction.
    for (const TCodesCase& c : kCases)
        for (size_t cut = 0; cut <= c.Bytes.size(); ++cut)
            EXPECT_EQ(ReadInPieces(c, cut), c.Codes) << c.Name << ", cut after byte " << cut;
}

// Codes packed one bit at a time, in the given order.
std::vector<uint8_t> PackBits(TBitOrder order, const std::vector<unsigned>& widths, const std::vector<int>& codes) {
    // at counts the bits written so far, and a fresh zero byte starts every 8 bits. Least
    // significant first puts code bit k at bit at % 8; most significant first takes the top code
    // bit first and places it at 0x80 >> (at % 8). Code 5 in 3 bits gives 0x05 or 0xA0.
    std::vector<uint8_t> out;
    size_t at = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        for (unsigned k = 0; k < widths[i]; ++k, ++at) {
            if (at % 8 == 0) out.push_back(0);
            const bool bit = order == TBitOrder::boLsbFirst ? (codes[i] >> k) & 1 : (codes[i] >> (widths[i] - 1 - k)) & 1;
            if (bit) out.back() |= uint8_t(order == TBitOrder::boLsbFirst ? 1 << (at % 8) : 0x80 >> (at % 8));
        }
    }
    return out;
}

TEST(LZWBitReader, LongDataOfChangingWidthsWholeAndInPieces) {
    std::vector<unsigned> widths;
    std::vector<int> codes;
    uint32_t noise = 12345;
    for (int i = 0; i < 200; ++i) {
        // 20 codes at each width from 3 to 12 bits: 20 × 75 = 1500 bits, so 188 bytes and 189 cuts
        // per order.
        widths.push_back(3 + unsigned(i / 20));  // 3 to 12 bits
        noise = noise * 1103515245u + 12345u;
        // The mask keeps each code within its width; the fixed seed gives the same codes on every
        // run.
        codes.push_back(int((noise >> 8) & ((1u << widths.back()) - 1)));
    }
    for (const TBitOrder order : {TBitOrder::boMsbFirst, TBitOrder::boLsbFirst}) {
        TCodesCase c{"long", order, PackBits(order, widths, codes), widths, codes};
        for (size_t cut = 0; cut <= c.Bytes.size(); ++cut)
            EXPECT_EQ(ReadInPieces(c, cut), c.Codes) << (order == TBitOrder::boLsbFirst ? "LSB" : "MSB") << " cut " << cut;
    }
}

TEST(LZWBitReader, ACodeCutShortByTheEndStaysForTheNextPiece) {
    // Codes 0x1FF and 0x0AA, 9 bits least significant first: FF 55 01.
    const uint8_t bytes[] = {0xFF, 0x55, 0x01};
    // Only the first 2 bytes to start with: 16 bits, enough for one 9-bit code, 0xFF plus the low
    // bit of 0x55.
    TLZWBitReader<TBitOrder::boLsbFirst> reader(std::span<const uint8_t>(bytes, 2));
    EXPECT_EQ(reader.Next(9), 0x1FF);
    EXPECT_EQ(reader.BitsLeft(), 7u);
    // 7 bits remain but 9 are asked for, so the reader answers -1 and keeps them.
    EXPECT_EQ(reader.Next(9), -1);
    EXPECT_EQ(reader.Next(9), -1);  // nothing lost by asking again
    EXPECT_EQ(reader.BitsLeft(), 7u);
    reader.Append(std::span<const uint8_t>(bytes + 2, 1));
    // The 7 high bits of 0x55 (0x2A) and the 2 low bits of 0x01 give 0x0AA, leaving 6 zero bits.
    EXPECT_EQ(reader.Next(9), 0x0AA);
    EXPECT_EQ(reader.BitsLeft(), 6u);
    EXPECT_EQ(reader.Next(6), 0);
    EXPECT_EQ(reader.BitsLeft(), 0u);
    // Once no bits remain, even a 1-bit request fails.
    EXPECT_EQ(reader.Next(1), -1);
}

} // namespace
} // namespace vermaline
