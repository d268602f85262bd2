// ThunderScan: each code kind, rows starting from 0 (odd widths too), runs clipped to the row.
#include "codecs/thunder_decoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace vermaline {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Decode(const Bytes& packed, uint32_t width, size_t room) {
    Bytes out(room, 0xEE);
    TThunderDecoder decoder(width);
    std::span<const uint8_t> source(packed);
    std::span<uint8_t> destination(out);
    decoder.Decode(source, destination, int64_t(packed.size()), int64_t(room));
    return out;
}

TEST(Thunder, CodeKinds) {
    struct Case {
        Bytes packed;
        uint32_t width;
        Bytes expected;
    };
    const std::vector<Case> cases{
        {{0xC5, 0x03}, 4, {0x55, 0x55}},              // raw 5, run of 3
        {{0xC7, 0x49}, 4, {0x77, 0x80}},              // 2-bit deltas 0, skip, +1 from 7: 7 8
        {{0xC7, 0x00, 0xC1}, 2, {0x71}},              // a run of 0 writes nothing
        {{0xC3, 0x9F}, 4, {0x36, 0x50}},              // 3-bit deltas +3, -1 (index 7) from 3: 6 5
        {{0xC3, 0xA3}, 4, {0x36, 0xEE}},              // index 4 skipped, +3: 3 6; the rest untouched
        {{0xC0, 0xBF}, 3, {0x0F, 0xE0}},              // 0 - 1 wraps to 15, then 14
        {{0xC2, 0x3F}, 5, {0x22, 0x22, 0x20}},        // a run of 63 stops at the row end
        {{0xC9, 0xC1, 0xC2, 0xC3}, 3, {0x91, 0x20, 0x30, 0xEE}},  // odd width: rows of 2 bytes, the second row anew
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.packed, c.width, c.expected.size()), c.expected);
}

TEST(Thunder, RowsStartFromZero) {
    // Row 2's 2-bit delta +1 starts from 0, not from row 1's last value 9.
    EXPECT_EQ(Decode({0xC9, 0xC9, 0x44}, 2, 2), (Bytes{0x99, 0x01}));
}

} // namespace
} // namespace vermaline
