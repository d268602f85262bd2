// The PNG row filters: the vector forms against the byte-by-byte form, every filter type at every
// pixel width a PNG row has, on rows of random bytes and on rows of a few values that make the
// Paeth predictor's ties and the sums' wrap-around common. Whole files through the reader are
// compared with Pillow in png_test.cpp.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "readers/png/png_filters.h"

namespace vermaline {
namespace {

TEST(PngFilters, VectorFormsGiveTheBytesOfTheByteByByteForm) {
    std::mt19937 random(24);
    const std::vector<uint8_t> fewValues = {0, 1, 2, 127, 128, 254, 255};
    for (const uint32_t bpp : {1u, 2u, 3u, 4u, 6u, 8u}) {
        for (uint8_t type = 0; type <= 5; ++type) {
            // One pixel, a row shorter than a vector, a long row with a tail past 16 bytes.
            for (const size_t pixels : {size_t(1), size_t(5), size_t(67)}) {
                for (const bool few : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "bpp " << bpp << ", filter " << int(type) << ", " << pixels
                                                    << " pixels" << (few ? ", few values" : ""));
                    const size_t n = pixels * bpp;
                    const auto byte = [&] { return few ? fewValues[random() % fewValues.size()] : uint8_t(random()); };
                    std::vector<uint8_t> line(n), previous(n);
                    for (uint8_t& b : line) b = byte();
                    for (uint8_t& b : previous) b = byte();
                    std::vector<uint8_t> scalar = line, dispatched = line;
                    ApplyFilterScalar(type, scalar.data(), previous.data(), bpp, n);
                    ApplyFilter(type, dispatched.data(), previous.data(), bpp, n);
                    EXPECT_EQ(dispatched, scalar);
                    std::vector<uint8_t> vector = line;
                    const bool handled = ApplyFilterVector(type, vector.data(), previous.data(), bpp, n);
                    EXPECT_EQ(vector, handled ? scalar : line);
                }
            }
        }
    }
}

TEST(PngFilters, ByteByByteFormFollowsTheFormat) {
    // Two 3-byte pixels, worked out by hand from the format's definitions.
    const std::vector<uint8_t> previous = {10, 100, 30, 12, 0, 31};
    const std::vector<uint8_t> line = {1, 100, 3, 250, 5, 6};
    struct Case {
        uint8_t type;
        std::vector<uint8_t> expected;
    };
    const std::vector<Case> cases = {
        {0, {1, 100, 3, 250, 5, 6}},
        {1, {1, 100, 3, 251, 105, 9}},      // + left, modulo 256
        {2, {11, 200, 33, 6, 5, 37}},       // + above
        {3, {6, 150, 18, 3, 80, 30}},       // + floor((left + above) / 2)
        {4, {11, 200, 33, 6, 105, 39}},     // Paeth: above, then corner, then left
        {9, {1, 100, 3, 250, 5, 6}},        // unknown: as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        std::vector<uint8_t> out = line;
        ApplyFilterScalar(c.type, out.data(), previous.data(), 3, out.size());
        EXPECT_EQ(out, c.expected);
    }
    // Ties go to left before corner, and to above before corner.
    EXPECT_EQ(PaethPredictor(2, 14, 10), 2);
    EXPECT_EQ(PaethPredictor(14, 2, 10), 2);
}

#if defined(__x86_64__)
TEST(PngFilters, X86ProcessorsTakeTheVectorForms) {
    // Otherwise the comparison above would hold without ever running a vector form.
    std::vector<uint8_t> line(48, 7), previous(48, 9);
    for (const uint32_t bpp : {3u, 4u, 6u, 8u}) {
        for (const uint8_t type : {1, 2, 3}) {
            EXPECT_TRUE(ApplyFilterVector(type, line.data(), previous.data(), bpp, line.size())) << bpp << " " << int(type);
        }
    }
    EXPECT_TRUE(ApplyFilterVector(2, line.data(), previous.data(), 1, line.size()));
    if (__builtin_cpu_supports("ssse3")) {
        EXPECT_TRUE(ApplyFilterVector(4, line.data(), previous.data(), 3, line.size()));
    }
}
#endif

} // namespace
} // namespace vermaline
