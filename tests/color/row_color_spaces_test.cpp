// CMYK, CIE L*a*b*, YCbCr and PhotoYCC sources: worked values, a grid of every 17th value per
// channel against references computed here, planar against interleaved, and byte swapping.
#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "color_test_util.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

using enum TColorScheme;
using enum TConvertOption;
using test::Bytes;
using test::ManagerSetup;

// Clamps, then truncates instead of rounding; callers that want the nearest value round before
// calling it.
int Clamp255(double v) { return v < 0 ? 0 : v > 255 ? 255 : int(v); }

TEST(RowCMYK, WorkedValues) {
    struct Case {
        Bytes cmyk;
        Bytes rgb;
    };
    // No ink is white, full cyan, magenta and yellow or full black is black, and cyan alone
    // empties only the red channel.
    const Case cases[] = {{{0, 0, 0, 0}, {255, 255, 255}},
                          {{255, 255, 255, 0}, {0, 0, 0}},
                          {{0, 0, 0, 255}, {0, 0, 0}},
                          {{17, 140, 250, 255}, {0, 0, 0}},
                          {{255, 0, 0, 0}, {0, 255, 255}}};
    for (const auto& c : cases) {
        TColorManager m;
        test::Configure(m, ManagerSetup{csCMYK, csRGB, 8, 8, 4, 3});
        EXPECT_EQ(test::Convert(m, c.cmyk, 1, 3), c.rgb);
    }
}

// Subtractive mixing: each ink and the black remove their share of the light.
int CMYKReference(int x, int k) { return std::clamp(255 - x - k + x * k / 255, 0, 255); }

TEST(RowCMYK, GridAgainstReference) {
    Bytes row;
    std::vector<int> expected;
    const auto grid = test::Grid17();
    for (int c : grid)
        for (int mg : grid)
            for (int y : grid)
                for (int k : grid) {
                    row.insert(row.end(), {uint8_t(c), uint8_t(mg), uint8_t(y), uint8_t(k)});
                    // The target is BGR, so yellow sets the first sample, magenta the second and
                    // cyan the third. For example, ink 128 with black 128 gives 255 - 256 + 16384
                    // / 255 = -1 + 64 = 63.
                    expected.insert(expected.end(), {CMYKReference(y, k), CMYKReference(mg, k), CMYKReference(c, k)});
                }
    const auto count = uint32_t(row.size() / 4);
    TColorManager m;
    test::Configure(m, ManagerSetup{csCMYK, csBGR, 8, 8, 4, 3});
    const Bytes out = test::Convert(m, row, count, count * 3);
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], expected[i]) << "sample " << i;

    // 16-bit samples of the same values (v x 257) give the 8-bit result within one step, and
    // 16 -> 16 keeps the full precision.
    const Bytes wide = test::Words([&] {
        std::vector<uint16_t> w;
        // v x 257 maps 0..255 onto 0..65535 exactly, with 255 becoming 65535.
        for (uint8_t v : row) w.push_back(uint16_t(v * 257));
        return w;
    }());
    m.SetSourceBitsPerSample(16);
    const Bytes narrowed = test::Convert(m, wide, count, count * 3);
    // Narrowing from 16 bits may round differently from the 8-bit path, so one step of difference
    // is allowed.
    for (size_t i = 0; i < out.size(); ++i) ASSERT_LE(std::abs(narrowed[i] - out[i]), 1) << i;
    m.SetTargetBitsPerSample(16);
    const auto full = test::ToWords(test::Convert(m, wide, count, count * 6));
    for (size_t p = 0; p < count; ++p) {
        const auto at = [&](size_t s) { return uint32_t(row[4 * p + s]) * 257; };
        const uint32_t k = at(3);
        for (size_t s = 0; s < 3; ++s) {
            const uint32_t x = at(2 - s);
            // At full 16-bit precision the product term uses integer division by 65535, and s = 0
            // reads sample 2 (yellow) because the output is in BGR order.
            ASSERT_EQ(full[3 * p + s], 65535 - (x + k - x * k / 65535)) << p;
        }
    }
}

// CIE L*a*b* to XYZ (D65 white), to linear sRGB and through the sRGB transfer curve, straight
// from the definitions.
struct LabCase {
    // byteRange stores L as 0..255 for 0..100; chromaOffset stores a and b with 128 as zero
    // instead of as signed bytes.
    bool byteRange;
    bool chromaOffset;
};

std::array<int, 3> LabReference(double L, double a, double b) {
    // e and k are the CIE epsilon and kappa that pick between the cube and the linear branch near
    // black.
    const double e = 216.0 / 24389.0, k = 24389.0 / 27.0;
    const double fy = (L + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
    const double X = 0.950456 * (std::pow(fx, 3) > e ? std::pow(fx, 3) : (116 * fx - 16) / k);
    const double Y = L > k * e ? std::pow(fy, 3) : L / k;
    const double Z = 1.088754 * (std::pow(fz, 3) > e ? std::pow(fz, 3) : (116 * fz - 16) / k);
    const auto q = [](double v) {
        v = std::clamp(v, 0.0, 1.0);
        return Clamp255(std::round(255 * (v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055)));
    };
    // White (L 100, a and b 0) gives fy 1, hence X 0.950456, Y 1 and Z 1.088754. The matrix turns
    // these into linear values near 1 that encode to 255.
    return {q(3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z), q(-0.9692660 * X + 1.8760108 * Y + 0.0415560 * Z),
            q(0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z)};
}

TEST(RowLab, WhiteFromUnsignedEncoding) {
    TColorManager m;
    test::Configure(m, ManagerSetup{csCIELab, csBGR});
    // Without flags, L is given directly as 100 and a, b as signed zeros. With both flags, 255
    // means L 100 and 128 means zero chroma.
    EXPECT_EQ(test::Convert(m, {100, 0, 0}, 1, 3), (Bytes{255, 255, 255}));
    m.SourceFlags = {coLabByteRange, coLabChromaOffset};
    EXPECT_EQ(test::Convert(m, {255, 128, 128}, 1, 3), (Bytes{255, 255, 255}));
    EXPECT_EQ(test::Convert(m, {0, 128, 128}, 1, 3), (Bytes{0, 0, 0}));
}

// ImageMagick's own L*a*b* to sRGB conversion of the same values (its "cielab()" colours).
TEST(RowLab, AgreesWithImageMagick) {
    const std::vector<std::array<int, 3>> labs{{136, 80, 67},  {224, -87, 83}, {82, 79, -109}, {137, 0, -1},
                                               {181, -65, 43}, {250, -3, 5},   {40, 20, 20},   {12, -5, 3}};
    for (const auto& lab : labs) {
        // ImageMagick takes L as 0..100, so the byte value is divided by 2.55.
        const double L = lab[0] / 2.55;
        std::ostringstream command;
        command << "convert -size 1x1 'xc:cielab(" << L << "," << lab[1] << "," << lab[2] << ")' -colorspace sRGB -depth 8 rgb:-";
        const std::string rgb = test::Capture(command.str());
        ASSERT_EQ(rgb.size(), 3u) << command.str();
        TColorManager m;
        test::Configure(m, ManagerSetup{csCIELab, csRGB});
        m.SourceFlags = {coLabByteRange};
        // a and b go in as two's complement bytes, -87 becoming 169, because only the byte-range
        // flag is set.
        const Bytes out = test::Convert(m, {uint8_t(lab[0]), uint8_t(int8_t(lab[1])), uint8_t(int8_t(lab[2]))}, 1, 3);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[c], uint8_t(rgb[c]), 1) << command.str();
    }
}

TEST(RowLab, GridAgainstReference) {
    // All four combinations of the two flags are run against the same reference.
    for (const LabCase encoding : {LabCase{false, false}, {true, false}, {true, true}, {false, true}}) {
        Bytes row;
        std::vector<std::array<int, 3>> expected;
        for (int l : test::Grid17())
            for (int a : test::Grid17())
                for (int b : test::Grid17()) {
                    row.insert(row.end(), {uint8_t(l), uint8_t(a), uint8_t(b)});
                    // Without byteRange, the raw byte is used as L, so grid values above 100 also
                    // reach the reference.
                    const double L = encoding.byteRange ? l * 100.0 / 255 : l;
                    // Byte 136 means +8 under the chroma offset and -120 as a signed byte.
                    const auto chroma = [&](int v) { return encoding.chromaOffset ? v - 128 : int(int8_t(v)); };
                    expected.push_back(LabReference(L, chroma(a), chroma(b)));
                }
        TColorManager m;
        test::Configure(m, ManagerSetup{csCIELab, csRGB});
        if (encoding.byteRange) m.SourceFlags += coLabByteRange;
        if (encoding.chromaOffset) m.SourceFlags += coLabChromaOffset;
        const auto count = uint32_t(expected.size());
        const Bytes out = test::Convert(m, row, count, count * 3);
        for (size_t p = 0; p < count; ++p)
            for (size_t s = 0; s < 3; ++s)
                ASSERT_LE(std::abs(out[3 * p + s] - expected[p][s]), 1)
                    << "L a b " << int(row[3 * p]) << " " << int(row[3 * p + 1]) << " " << int(row[3 * p + 2]);
    }
}

// 16-bit L*a*b* as TIFF stores it: L 0..65535 for 0..100, a and b signed in 1/256 units.
TEST(RowLab, SixteenBitSourcesAreMeaningful) {
    std::vector<uint16_t> words;
    std::vector<std::array<int, 3>> expected;
    for (int l : test::Grid17())
        for (int a : {-128, -60, 0, 45, 127})
            for (int b : {-100, 0, 90}) {
                const double L = l * 100.0 / 255;
                // L is scaled by 655.35 so 100 becomes 65535, and a, b by 256 as signed words: -60
                // becomes -15360, stored as 50176.
                words.insert(words.end(), {uint16_t(std::lround(L * 655.35)), uint16_t(int16_t(a * 256)),
                                           uint16_t(int16_t(b * 256))});
                expected.push_back(LabReference(L, a, b));
            }
    TColorManager m;
    test::Configure(m, ManagerSetup{csCIELab, csRGB, 16, 8});
    m.SourceFlags = {coLabByteRange};  // the 16-bit encoding has a single range
    const auto count = uint32_t(expected.size());
    const Bytes out = test::Convert(m, test::Words(words), count, count * 3);
    for (size_t p = 0; p < count; ++p)
        for (size_t s = 0; s < 3; ++s) ASSERT_LE(std::abs(out[3 * p + s] - expected[p][s]), 1) << p;

    // Chroma offset encoding: 32768 stands for 0.
    m.SourceFlags = {coLabChromaOffset};
    EXPECT_EQ(test::Convert(m, test::Words({65535, 32768, 32768}), 1, 3), (Bytes{255, 255, 255}));
}

TEST(RowYCbCr, WorkedValues) {
    struct Case {
        Bytes ycbcr;
        Bytes rgb;
    };
    // YCbCr 76, 85, 255 gives red 76 + round(127 x 1.402) = 254. Y 255 with Cr 255 gives green 255
    // - round(127 x 0.71414) = 164.
    const Case cases[] = {{{128, 128, 128}, {128, 128, 128}},
                          {{255, 128, 255}, {255, 164, 255}},
                          {{0, 128, 0}, {0, 91, 0}},
                          {{76, 85, 255}, {254, 0, 0}}};
    for (const auto& c : cases) {
        TColorManager m;
        test::Configure(m, ManagerSetup{csYCbCr, csRGB});
        const Bytes out = test::Convert(m, c.ycbcr, 1, 3);
        EXPECT_EQ(out[0], c.rgb[0]) << int(c.ycbcr[0]) << "," << int(c.ycbcr[1]) << "," << int(c.ycbcr[2]);
        // Red is checked for every case but the whole pixel only where Y is 128 or 255; the other
        // rows check red alone.
        if (c.ycbcr[0] == 128 || c.ycbcr[0] == 255) {
            EXPECT_EQ(out, c.rgb);
        }
    }
}

// Y + the chroma terms, each term rounded, with the factors red from Cr, green from Cr, blue
// from Cb and green from Cb, kept in single precision as the lookups keep them.
std::array<int, 3> YCbCrReference(int y, int cb, int cr, const std::array<float, 4>& f, int cbOffset, int crOffset) {
    // Offsets are removed first; each chroma term is rounded on its own with nearbyint before the
    // sum is clamped.
    const double c1 = cb - cbOffset, c2 = cr - crOffset;
    const auto r = [](double v) { return int(std::nearbyint(v)); };
    const auto clamp = [](int v) { return std::clamp(v, 0, 255); };
    return {clamp(y + r(c2 * f[0])), clamp(y - r(c1 * f[3]) - r(c2 * f[1])), clamp(y + r(c1 * f[2]))};
}

// The YCbCr factors of luma weights.
std::array<float, 4> WeightFactors(double kr, double kg, double kb) {
    // Default weights give Cr-to-red 2 - 2 x 0.299 = 1.402 and Cr-to-green 0.299 x 1.402 / 0.587 =
    // 0.71414.
    const float f1 = float(2 - 2 * kr), f3 = float(2 - 2 * kb);
    return {f1, float(kr * f1 / kg), f3, float(kb * f3 / kg)};
}

TEST(RowYCbCr, GridAgainstReference) {
    struct Case {
        TColorScheme scheme;
        std::array<float, 3> weights;
        std::array<float, 4> factors;
        int cbOffset, crOffset;
    };
    // PhotoYCC keeps Photo-CD's factors (divided by its luma gain 1.3584) whatever the weights.
    const std::array<float, 4> photo = {float(1.8215 / 1.3584), float(0.9271435 / 1.3584), float(2.2179 / 1.3584),
                                        float(0.4302726 / 1.3584)};
    // The PhotoYCC rows expect the same fixed factors and offsets 156, 137 under both sets of
    // weights.
    const Case cases[] = {{csYCbCr, {0.299f, 0.587f, 0.114f}, WeightFactors(0.299f, 0.587f, 0.114f), 128, 128},
                          {csYCbCr, {0.2125f, 0.7154f, 0.0721f}, WeightFactors(0.2125f, 0.7154f, 0.0721f), 128, 128},
                          {csPhotoYCC, {0.2125f, 0.7154f, 0.0721f}, photo, 156, 137},
                          {csPhotoYCC, {0.299f, 0.587f, 0.114f}, photo, 156, 137}};
    for (const auto& c : cases) {
        Bytes row;
        std::vector<std::array<int, 3>> expected;
        for (int y : test::Grid17())
            for (int cb : test::Grid17())
                for (int cr : test::Grid17()) {
                    row.insert(row.end(), {uint8_t(y), uint8_t(cb), uint8_t(cr)});
                    expected.push_back(YCbCrReference(y, cb, cr, c.factors, c.cbOffset, c.crOffset));
                }
        TColorManager m;
        test::Configure(m, ManagerSetup{c.scheme, csBGRA, 8, 8, 3, 4});
        // The 2, 2 subsampling set here does not change the per-pixel results expected below.
        m.SetYCbCrParameters(c.weights, 2, 2);
        const auto count = uint32_t(expected.size());
        const Bytes out = test::Convert(m, row, count, count * 4);
        for (size_t p = 0; p < count; ++p) {
            ASSERT_EQ(out[4 * p + 2], expected[p][0]) << "red of pixel " << p;
            ASSERT_EQ(out[4 * p + 1], expected[p][1]) << "green of pixel " << p;
            ASSERT_EQ(out[4 * p + 0], expected[p][2]) << "blue of pixel " << p;
            // BGRA output puts blue, green, red in the first three bytes, and the fourth keeps its
            // fill value.
            ASSERT_EQ(out[4 * p + 3], 0xEE) << "target alpha is left alone";
        }
    }
}

TEST(RowYCbCr, SixteenBitPaths) {
    TColorManager m;
    test::Configure(m, ManagerSetup{csYCbCr, csRGB, 16, 8});
    // 16 -> 8 reduces each sample to 8 bits first: 128.5 x 257 is 128.
    EXPECT_EQ(test::Convert(m, test::Words({33000, 33000, 33000}), 1, 3), (Bytes{128, 128, 128}));
    m.SetTargetBitsPerSample(16);
    // 16 -> 16: grey stays grey at full precision; saturated values are clamped, not wrapped.
    EXPECT_EQ(test::ToWords(test::Convert(m, test::Words({40000, 32896, 32896}), 1, 6)),
              (std::vector<uint16_t>{40000, 40000, 40000}));
    // Full Y with maximum Cr would overflow red, which is clamped to 65535.
    const auto red = test::ToWords(test::Convert(m, test::Words({65535, 32896, 65535}), 1, 6));
    EXPECT_EQ(red[0], 65535);
    EXPECT_EQ(red[2], 65535 - 0) << "blue: 65535 + 0";
    const auto black = test::ToWords(test::Convert(m, test::Words({0, 0, 0}), 1, 6));
    EXPECT_EQ(black[0], 0);
    EXPECT_EQ(black[2], 0);
    // With all inputs 0 both chroma terms are -32896. Red and blue clamp to 0, while green gains
    // 32896 x (0.71414 + 0.34414), about 34813.
    EXPECT_NEAR(black[1], 32896 * (0.71414 + 0.34414), 1.5);
    // The sides are reset through 8/8 and then widened, exercising 8 -> 16, where 128 becomes 128
    // x 257 = 32896.
    m.SetTargetBitsPerSample(8);
    m.SetSourceBitsPerSample(8);
    m.SetTargetBitsPerSample(16);
    EXPECT_EQ(test::ToWords(test::Convert(m, {128, 128, 128}, 1, 6)), (std::vector<uint16_t>{32896, 32896, 32896}));
}

// Planar and interleaved sources, and swapped 16-bit sources, give the same rows.
TEST(RowColorSpaces, LayoutsAndByteOrderAgree) {
    struct Case {
        TColorScheme scheme;
        size_t samples;
    };
    // A fixed seed makes the random rows the same on every run.
    std::mt19937 rng(3);
    constexpr uint32_t count = 45;
    for (const Case c : {Case{csCMYK, 4}, {csCIELab, 3}, {csYCbCr, 3}, {csPhotoYCC, 3}}) {
        for (const uint8_t bs : {8, 16}) {
            for (const uint8_t bt : {8, 16}) {
                // Each mask is tried with both layouts, which must still agree.
                for (const uint8_t mask : {0xFF, 0x3C}) {
                    const size_t sampleBytes = bs / 8;
                    Bytes interleaved(count * c.samples * sampleBytes);
                    for (auto& b : interleaved) b = uint8_t(rng());
                    std::vector<Bytes> planes(c.samples);
                    // Each plane receives one sample's bytes from every pixel, keeping their byte
                    // order, so the planes hold exactly the interleaved data.
                    for (size_t x = 0; x < count; ++x)
                        for (size_t s = 0; s < c.samples; ++s)
                            for (size_t b = 0; b < sampleBytes; ++b)
                                planes[s].push_back(interleaved[(x * c.samples + s) * sampleBytes + b]);
                    TColorManager m;
                    test::Configure(m, ManagerSetup{c.scheme, csRGB, bs, bt, uint8_t(c.samples), 3});
                    const size_t targetBytes = count * 3 * (bt / 8);
                    const Bytes one = test::Convert(m, interleaved, count, targetBytes, mask);
                    Bytes other(targetBytes, 0xEE);
                    std::vector<const void*> pointers;
                    for (auto& p : planes) pointers.push_back(p.data());
                    // One pointer per plane gives a planar source; test::Convert passes the
                    // interleaved row as one buffer.
                    m.ConvertRow(pointers, other.data(), count, mask);
                    EXPECT_EQ(one, other) << "planar, scheme " << int(c.scheme) << " " << int(bs) << "->" << int(bt);
                    if (bs == 16) {
                        // Only 16-bit sources are swapped: with coNeedByteSwap, each byte pair
                        // reversed must reproduce the unswapped output.
                        m.SourceFlags += coNeedByteSwap;
                        EXPECT_EQ(test::Convert(m, test::SwapPairs(interleaved), count, targetBytes, mask), one)
                            << "swapped, scheme " << int(c.scheme) << " " << int(bs) << "->" << int(bt);
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace vermaline
