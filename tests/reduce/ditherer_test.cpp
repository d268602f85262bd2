#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "reduce/burkes_ditherer.h"
#include "reduce/dither_engine.h"
#include "reduce/exact_color_lookup.h"
#include "reduce/five_by_three_ditherers.h"
#include "reduce/floyd_steinberg_ditherer.h"
#include "reduce/monochrome_lookup.h"
#include "reduce/steve_arche_ditherer.h"

namespace vermaline {
namespace {

using Factory = std::function<std::unique_ptr<TDitherEngine>(int32_t, TColorLookup&)>;

template <typename T>
Factory Make() {
    return [](int32_t width, TColorLookup& lookup) { return std::make_unique<T>(width, lookup); };
}

// Runs the row protocol over a uniform grey image; returns the indices, rows top first,
// pixels left to right.
std::vector<std::vector<int>> DitherGrey(const Factory& make, TColorLookup& lookup, int width, int height,
                                         uint8_t grey) {
    auto ditherer = make(width, lookup);
    std::vector<std::vector<int>> rows(height, std::vector<int>(width, -1));
    uint8_t r, g, b;
    for (int y = 0; y < height; ++y) {
        for (int x = ditherer->CurrentColumn(); x >= 0 && x < width; x = ditherer->CurrentColumn())
            rows[y][x] = ditherer->DitherPixel(grey, grey, grey, r, g, b);
        ditherer->EndRow();
    }
    return rows;
}

// Reports a fixed colour for every request and records what it was asked.
class RecordingLookup : public TColorLookup {
public:
    explicit RecordingLookup(uint8_t reported) : TColorLookup(1), reported_(reported) {}
    uint8_t MapColor(uint8_t red, uint8_t, uint8_t, uint8_t& outRed, uint8_t& outGreen, uint8_t& outBlue) override {
        asked.push_back(red);
        outRed = outGreen = outBlue = reported_;
        return uint8_t(asked.size() - 1);
    }
    std::vector<int> asked;

private:
    uint8_t reported_;
};

TEST(DitherEngine, SerpentineColumnOrder) {
    RecordingLookup lookup(0);
    TDitherEngine engine(3, lookup);
    std::vector<int> columns;
    uint8_t r, g, b;
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(engine.Step(), y == 0 ? 1 : -1);
        while (engine.CurrentColumn() >= 0 && engine.CurrentColumn() < 3) {
            columns.push_back(engine.CurrentColumn());
            engine.DitherPixel(0, 0, 0, r, g, b);
        }
        engine.EndRow();
    }
    EXPECT_EQ(columns, (std::vector<int>{0, 1, 2, 2, 1, 0}));
    EXPECT_EQ(engine.CurrentColumn(), 0);
    engine.AdvanceColumn();
    EXPECT_EQ(engine.CurrentColumn(), 1);
    EXPECT_EQ(lookup.asked.size(), 6u);
}

TEST(Ditherers, FourByThreeGreyOneHundredInBlackAndWhite) {
    struct Case {
        const char* name;
        Factory make;
        std::vector<std::vector<int>> expected;
    };
    const Case cases[] = {
        {"Floyd-Steinberg", Make<TFloydSteinbergDitherer>(), {{0, 1, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 1}}},
        {"Burkes", Make<TBurkesDitherer>(), {{0, 0, 1, 0}, {1, 0, 1, 0}, {0, 1, 0, 0}}},
        {"Stucki", Make<TStuckiDitherer>(), {{0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 1, 0}}},
        {"nearest", Make<TDitherEngine>(), {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        TMonochromeLookup lookup;
        EXPECT_EQ(DitherGrey(c.make, lookup, 4, 3, 100), c.expected) << c.name;
    }
}

TEST(Ditherers, GreyAboveTheThresholdIsMixedOnlyByDiffusion) {
    const std::pair<const char*, Factory> diffusing[] = {
        {"Floyd-Steinberg", Make<TFloydSteinbergDitherer>()}, {"Burkes", Make<TBurkesDitherer>()},
        {"Stucki", Make<TStuckiDitherer>()},                   {"Sierra", Make<TSierraDitherer>()},
        {"JaJuNi", Make<TJaJuNiDitherer>()},                   {"Stevenson-Arce", Make<TSteveArcheDitherer>()},
    };
    for (const auto& [name, make] : diffusing) {
        TMonochromeLookup lookup;
        int ones = 0;
        const auto rows = DitherGrey(make, lookup, 16, 16, 128);
        for (const auto& row : rows)
            for (int i : row) ones += i;
        // 128 of 255 is about half white.
        EXPECT_GT(ones, 16 * 16 * 40 / 100) << name;
        EXPECT_LT(ones, 16 * 16 * 60 / 100) << name;
    }
    TMonochromeLookup lookup;
    for (const auto& row : DitherGrey(Make<TDitherEngine>(), lookup, 5, 2, 128))
        EXPECT_EQ(row, std::vector<int>(5, 1));
}

// The second pixel of a row reads what the first diffused ahead, divided with truncation
// toward zero (a floor would give one less).
TEST(Ditherers, NegativeErrorsDivideTowardZero) {
    struct Case {
        const char* name;
        Factory make;
        uint8_t reported;  // error of the first pixel is 0 - reported
        int secondAsked;   // the second pixel's source is 10
    };
    const Case cases[] = {
        // Floyd-Steinberg carries 7e: (-21 + 8) div 16 = 0, (-35 + 8) div 16 = -1.
        {"Floyd-Steinberg e=-3", Make<TFloydSteinbergDitherer>(), 3, 10},
        {"Floyd-Steinberg e=-5", Make<TFloydSteinbergDitherer>(), 5, 9},
        // Burkes adds 8e ahead: (-40 + 16) div 32 = 0, (-56 + 16) div 32 = -1.
        {"Burkes e=-5", Make<TBurkesDitherer>(), 5, 10},
        {"Burkes e=-7", Make<TBurkesDitherer>(), 7, 9},
        // Stucki 8e: (-40 + 21) div 42 = 0, (-64 + 21) div 42 = -1.
        {"Stucki e=-5", Make<TStuckiDitherer>(), 5, 10},
        {"Stucki e=-8", Make<TStuckiDitherer>(), 8, 9},
        // Sierra 5e: (-30 + 16) div 32 = 0, (-50 + 16) div 32 = -1.
        {"Sierra e=-6", Make<TSierraDitherer>(), 6, 10},
        {"Sierra e=-10", Make<TSierraDitherer>(), 10, 9},
        // JaJuNi 7e: (-42 + 24) div 48 = 0, (-56 + 24) div 48 = 0, (-77 + 24) div 48 = -1.
        {"JaJuNi e=-8", Make<TJaJuNiDitherer>(), 8, 10},
        {"JaJuNi e=-11", Make<TJaJuNiDitherer>(), 11, 9},
    };
    for (const Case& c : cases) {
        RecordingLookup lookup(c.reported);
        auto ditherer = c.make(3, lookup);
        uint8_t r, g, b;
        ditherer->DitherPixel(0, 0, 0, r, g, b);
        ditherer->DitherPixel(10, 10, 10, r, g, b);
        ASSERT_EQ(lookup.asked.size(), 2u);
        EXPECT_EQ(lookup.asked[0], 0) << c.name;
        EXPECT_EQ(lookup.asked[1], c.secondAsked) << c.name;
    }
    // Stevenson-Arce sends nothing to the next column, 32e two columns ahead:
    // (-160 + 100) div 200 = 0, (-320 + 100) div 200 = -1.
    for (const auto& [reported, third] : {std::pair{5, 10}, std::pair{10, 9}}) {
        RecordingLookup lookup{uint8_t(reported)};
        TSteveArcheDitherer ditherer(3, lookup);
        uint8_t r, g, b;
        ditherer.DitherPixel(0, 0, 0, r, g, b);
        ditherer.DitherPixel(uint8_t(reported), 0, 0, r, g, b);  // no error of its own
        ditherer.DitherPixel(10, 0, 0, r, g, b);
        EXPECT_EQ(lookup.asked[1], reported);
        EXPECT_EQ(lookup.asked[2], third) << reported;
    }
}

TEST(Ditherers, ValuesAreClampedBeforeTheLookup) {
    // Each pixel is reported as 0 while its source is 255: the errors pile up ahead but the
    // lookup never sees more than 255.
    for (const Factory& make : {Make<TFloydSteinbergDitherer>(), Make<TBurkesDitherer>(), Make<TStuckiDitherer>(),
                                Make<TSteveArcheDitherer>()}) {
        RecordingLookup lookup(0);
        auto ditherer = make(6, lookup);
        uint8_t r, g, b;
        for (int row = 0; row < 3; ++row) {
            while (ditherer->CurrentColumn() >= 0 && ditherer->CurrentColumn() < 6)
                ditherer->DitherPixel(255, 255, 255, r, g, b);
            ditherer->EndRow();
        }
        for (int asked : lookup.asked) EXPECT_EQ(asked, 255);
    }
}

TEST(FloydSteinberg, AnExactMatchKeepsThePendingErrorsAndDropsTheCarry) {
    RecordingLookup lookup(16);
    TFloydSteinbergDitherer ditherer(3, lookup);
    uint8_t r, g, b;
    const auto row = [&](std::initializer_list<uint8_t> sources) {
        for (uint8_t x : sources) ditherer.DitherPixel(x, x, x, r, g, b);
        ditherer.EndRow();
    };
    // Column 0: e = -16, carry -112, pending 5e = -80. Column 1: 22 + (-104 div 16 = -6) is
    // exactly 16, so the carry goes and the pending sums stay; column 2 is exact as well. The
    // row ends by storing the pending -80.
    row({0, 22, 16});
    // Right to left: column 2 reads nothing; column 1 reads the -80 ((-80 + 8) div 16 = -4)
    // and misses by -4, whose carry -28 reaches column 0 ((-28 + 8) div 16 = -1).
    row({16, 16, 16});
    EXPECT_EQ(lookup.asked, (std::vector<int>{0, 16, 16, 16, 12, 15}));
}

// Reports every colour exactly, except full white, which it maps to black: one white pixel in
// a black image is then the only error of the image, and what every later pixel is asked shows
// the share of that error the kernel gave its position.
class ImpulseLookup : public TColorLookup {
public:
    ImpulseLookup() : TColorLookup(256) {}
    uint8_t MapColor(uint8_t red, uint8_t, uint8_t, uint8_t& outRed, uint8_t& outGreen, uint8_t& outBlue) override {
        outRed = outGreen = outBlue = red == 255 ? 0 : red;
        return outRed;
    }
};

// One white pixel at column 4 of a black image 9 wide: its error 255 is the only one, spread
// by the kernel, and each later pixel is asked (255 x weight + D/2) div D, the weight being the
// kernel's at that pixel's position (ahead counted in the white pixel's direction of travel:
// rightwards on row 0, leftwards on row 1). Any weight that changes changes one of these values
// (255 exceeds every divisor).
TEST(Ditherers, EachKernelSpreadsItsWeightsOverItsPositions) {
    using Kernel = std::array<std::array<int, 7>, 4>;   // rows 0 to +3, columns behind 3 to ahead 3
    struct Case {
        const char* name;
        Factory make;
        int divisor;
        Kernel weights;
    };
    const Case cases[] = {
        {"Burkes", Make<TBurkesDitherer>(), 32,
         {{{0, 0, 0, 0, 8, 4, 0}, {0, 2, 4, 8, 4, 2, 0}, {}, {}}}},
        {"Stucki", Make<TStuckiDitherer>(), 42,
         {{{0, 0, 0, 0, 8, 4, 0}, {0, 2, 4, 8, 4, 2, 0}, {0, 1, 2, 4, 2, 1, 0}, {}}}},
        {"Sierra", Make<TSierraDitherer>(), 32,
         {{{0, 0, 0, 0, 5, 3, 0}, {0, 2, 4, 5, 4, 2, 0}, {0, 0, 2, 3, 2, 0, 0}, {}}}},
        {"Jarvis-Judice-Ninke", Make<TJaJuNiDitherer>(), 48,
         {{{0, 0, 0, 0, 7, 5, 0}, {0, 3, 5, 7, 5, 3, 0}, {0, 1, 3, 5, 3, 1, 0}, {}}}},
        {"Stevenson-Arce", Make<TSteveArcheDitherer>(), 200,
         {{{0, 0, 0, 0, 0, 32, 0}, {12, 0, 26, 0, 30, 0, 16}, {0, 12, 0, 26, 0, 12, 0}, {5, 0, 12, 0, 12, 0, 5}}}},
    };
    constexpr int kWidth = 9, kColumn = 4;
    for (const Case& c : cases) {
        int sum = 0;
        for (const auto& row : c.weights)
            for (int w : row) sum += w;
        ASSERT_EQ(sum, c.divisor) << c.name << ": the weights share the whole error";

        for (int white = 0; white < 2; ++white) {
            const int height = white + 4;
            const int direction = white == 0 ? 1 : -1;
            ImpulseLookup lookup;
            auto ditherer = c.make(kWidth, lookup);
            std::vector<std::vector<int>> asked(height, std::vector<int>(kWidth, -1));
            uint8_t r, g, b;
            for (int y = 0; y < height; ++y) {
                for (int x = ditherer->CurrentColumn(); x >= 0 && x < kWidth; x = ditherer->CurrentColumn()) {
                    const uint8_t source = y == white && x == kColumn ? 255 : 0;
                    ditherer->DitherPixel(source, source, source, r, g, b);
                    asked[y][x] = source == 255 ? 255 : r;   // exact, except the white pixel
                }
                ditherer->EndRow();
            }
            std::vector<std::vector<int>> expected(height, std::vector<int>(kWidth, 0));
            expected[white][kColumn] = 255;
            for (int y = white; y < height; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const int ahead = (x - kColumn) * direction;
                    if (ahead < -3 || ahead > 3 || (y == white && ahead <= 0)) continue;
                    expected[y][x] = (255 * c.weights[y - white][ahead + 3] + c.divisor / 2) / c.divisor;
                }
            EXPECT_EQ(asked, expected) << c.name << ", white pixel on row " << white;
        }
    }
}

TEST(Ditherers, SinglePixelRowsAndColumnsStayInsideTheirRows) {
    const Factory all[] = {Make<TDitherEngine>(),   Make<TFloydSteinbergDitherer>(), Make<TStuckiDitherer>(),
                           Make<TSierraDitherer>(), Make<TJaJuNiDitherer>(),         Make<TSteveArcheDitherer>(),
                           Make<TBurkesDitherer>()};
    for (const Factory& make : all) {
        TMonochromeLookup lookup;
        const auto column = DitherGrey(make, lookup, 1, 9, 100);
        const auto row = DitherGrey(make, lookup, 9, 1, 100);
        for (const auto& r : column) EXPECT_TRUE(r[0] == 0 || r[0] == 1);
        for (int i : row[0]) EXPECT_TRUE(i == 0 || i == 1);
    }
}

// DitherRow, the loop the reduction runs, gives what DitherPixel gives pixel by pixel, for every
// ditherer: the same indices and the same error carried from row to row. Colours of a fixed
// pseudo-random sequence, some of them palette entries exactly, some at the ends of the range
// where the diffused values clamp.
TEST(Ditherers, ARowAtOnceMapsAsPixelByPixel) {
    const std::vector<TPaletteEntry> palette = {{0, 0, 0, 0},     {255, 255, 255, 0}, {200, 30, 40, 0},
                                                {20, 180, 60, 0}, {50, 70, 220, 0},   {128, 128, 128, 0}};
    constexpr int width = 7, height = 5;
    std::vector<uint8_t> image(size_t(width) * height * 3);
    uint32_t state = 12345;
    for (size_t i = 0; i < image.size(); i += 3) {
        state = state * 1664525u + 1013904223u;
        const TPaletteEntry& e = palette[(state >> 8) % palette.size()];
        const int kind = int(state >> 20) % 3;   // an entry, an extreme, anything
        const uint8_t any[3] = {uint8_t(state >> 24), uint8_t(state >> 16), uint8_t(state >> 4)};
        for (int c = 0; c < 3; ++c) {
            const uint8_t entry = c == 0 ? e.peBlue : c == 1 ? e.peGreen : e.peRed;
            image[i + size_t(c)] = kind == 0 ? entry : kind == 1 ? uint8_t(any[c] & 1 ? 255 : 0) : any[c];
        }
    }
    const Factory all[] = {Make<TDitherEngine>(),   Make<TFloydSteinbergDitherer>(), Make<TStuckiDitherer>(),
                           Make<TSierraDitherer>(), Make<TJaJuNiDitherer>(),         Make<TSteveArcheDitherer>(),
                           Make<TBurkesDitherer>()};
    for (size_t k = 0; k < std::size(all); ++k) {
        SCOPED_TRACE("ditherer " + std::to_string(k));
        TExactColorLookup lookup{std::span<const TPaletteEntry>(palette)};
        auto byPixel = all[k](width, lookup);
        auto byRow = all[k](width, lookup);
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = image.data() + size_t(y) * width * 3;
            std::vector<uint8_t> expected(width, 0xEE), actual(width, 0xEE);
            uint8_t r, g, b;
            for (int x = byPixel->CurrentColumn(); x >= 0 && x < width; x = byPixel->CurrentColumn())
                expected[size_t(x)] = byPixel->DitherPixel(row[3 * x + 2], row[3 * x + 1], row[3 * x], r, g, b);
            byPixel->EndRow();
            byRow->DitherRow(row, actual.data());
            ASSERT_EQ(actual, expected) << "row " << y;
            ASSERT_EQ(byRow->CurrentColumn(), byPixel->CurrentColumn());
            ASSERT_EQ(byRow->Step(), byPixel->Step());
        }
    }
}

} // namespace
} // namespace vermaline
