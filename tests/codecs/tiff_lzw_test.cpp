// TIFF LZW: the string table and its KwKwK case, the code width growing one code early (or on
// the code itself in the old bit order), clearing, and output bounded by the destination.
#include "codecs/tiff_lzw_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vermaline {
namespace {

using Bytes = std::vector<uint8_t>;

// Packs codes with the width the table has reached when each is written: new style most
// significant bit first and one code early, old style least significant bit first.
Bytes Pack(const std::vector<unsigned>& codes, bool oldStyle) {
    Bytes out;
    uint64_t bits = 0;
    unsigned count = 0, width = 9, next = 258;
    bool first = true;
    for (const unsigned code : codes) {
        if (oldStyle) {
            bits |= uint64_t(code) << count;
            count += width;
            while (count >= 8) {
                out.push_back(uint8_t(bits));
                bits >>= 8;
                count -= 8;
            }
        } else {
            bits = (bits << width) | code;
            count += width;
            while (count >= 8) {
                out.push_back(uint8_t(bits >> (count - 8)));
                count -= 8;
            }
        }
        if (code == 256) {
            width = 9, next = 258, first = true;
            continue;
        }
        if (!first && next < 4096 && ++next + (oldStyle ? 0 : 1) >= (1u << width) && width < 12) ++width;
        first = false;
    }
    if (count > 0) out.push_back(uint8_t(oldStyle ? bits : bits << (8 - count)));
    return out;
}

// The output, up to where the decoder says it ends.
Bytes Decode(const Bytes& packed, size_t room) {
    Bytes out(room, 0xEE);
    TTIFFLZWDecoder decoder;
    std::span<const uint8_t> source(packed);
    std::span<uint8_t> destination(out);
    decoder.Decode(source, destination, int64_t(packed.size()), int64_t(room));
    out.resize(room - destination.size());
    return out;
}

TEST(TIFFLZW, StringsAndTheCodeNotYetInTheTable) {
    for (const bool oldStyle : {false, true}) {
        // A B <AB> <ABA>: 260 is the code being defined (KwKwK).
        const Bytes packed = Pack({256, 'A', 'B', 258, 260, 257}, oldStyle);
        EXPECT_EQ(Decode(packed, 7), (Bytes{'A', 'B', 'A', 'B', 'A', 'B', 'A'})) << oldStyle;
        // The destination bounds the output.
        EXPECT_EQ(Decode(packed, 3), (Bytes{'A', 'B', 'A'}));
    }
}

TEST(TIFFLZW, LongStringsWithRoomToSpareAndAtTheEnd) {
    // A B <AB>, then codes each being defined (lengths 3 to 23), then earlier long strings again;
    // the expected output from a table of strings. With room to spare the strings are copied by
    // words; with the room ending inside the last string they are cut there.
    std::vector<unsigned> codes{256, 'A', 'B', 258};
    std::vector<std::string> table(258);
    table['A'] = "A";
    table['B'] = "B";
    std::string expected = "ABAB", previous = "AB";
    table.push_back("AB");
    table.push_back("BA");
    for (unsigned code = 260; code <= 280; ++code) {
        codes.push_back(code);
        table.push_back(previous + previous[0]);
        previous = table.back();
        expected += previous;
    }
    for (const unsigned code : {275u, 280u, 262u, 270u}) {
        codes.push_back(code);
        table.push_back(previous + table[code][0]);
        previous = table[code];
        expected += previous;
    }
    codes.push_back(257);
    const Bytes all(expected.begin(), expected.end());
    for (const bool oldStyle : {false, true}) {
        EXPECT_EQ(Decode(Pack(codes, oldStyle), all.size() + 64), all) << oldStyle;
        EXPECT_EQ(Decode(Pack(codes, oldStyle), all.size() - 5), Bytes(all.begin(), all.end() - 5)) << oldStyle;
    }
}

TEST(TIFFLZW, WidthGrowsAtTheStylesPoint) {
    // 600 literal codes take the table past 511 and 1023 entries, then a clear starts again.
    for (const bool oldStyle : {false, true}) {
        std::vector<unsigned> codes{256};
        Bytes expected;
        for (unsigned i = 0; i < 1200; ++i) {
            if (i == 900) codes.push_back(256);
            codes.push_back((i * 7) & 0xFF);
            expected.push_back(uint8_t(i * 7));
        }
        codes.push_back(257);
        EXPECT_EQ(Decode(Pack(codes, oldStyle), expected.size()), expected) << oldStyle;
    }
}

TEST(TIFFLZW, InvalidCodeEndsTheData) {
    // 300 is beyond the table: the output stops there.
    EXPECT_EQ(Decode(Pack({256, 'x', 300, 'y', 257}, false), 3), (Bytes{'x'}));
    EXPECT_EQ(Decode(Bytes{}, 2), (Bytes{}));
}

} // namespace
} // namespace vermaline
