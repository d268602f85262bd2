#include "reduce/refined_palette.h"

#include <algorithm>
#include <array>
#include <vector>

#include "reduce/color_quantizer.h"
#include "reduce/dib_helpers.h"
#include "reduce/exact_color_lookup.h"

namespace vermaline {

namespace {

// Enough pixels for the means to settle on any photo; a larger image is subsampled.
constexpr uint64_t kSampleTarget = uint64_t(1) << 15;
// Passes cost in proportion to the palette: small palettes, whose entries each serve many
// colours, get more of them to settle.
int Passes(int32_t colors) { return colors <= 16 ? 24 : colors <= 64 ? 12 : 6; }
// The passes map each sample once, few per cell: wide cells are cheaper to prepare, and cells
// 64 wide cost the least in all (measured on photos at 16 and 256 colours).
constexpr int kPassCellBits = 6;

struct TSample {
    uint32_t Rgb;      // red << 16 | green << 8 | blue
    uint32_t Weight;   // the pixels of the subsample it stands for
};

uint8_t Red(uint32_t rgb) { return uint8_t(rgb >> 16); }
uint8_t Green(uint32_t rgb) { return uint8_t(rgb >> 8); }
uint8_t Blue(uint32_t rgb) { return uint8_t(rgb); }

uint32_t Distance(uint32_t rgb, const TPaletteEntry& e) {
    const int dr = Red(rgb) - e.peRed, dg = Green(rgb) - e.peGreen, db = Blue(rgb) - e.peBlue;
    return uint32_t(dr * dr + dg * dg + db * db);
}

// A subsample of the image's colours (red << 16 | green << 8 | blue), in image order. One pixel
// is taken from each run of `step` pixels, at an offset from a fixed pseudo-random sequence, so
// that regular patterns do not line up with the sampling.
std::vector<uint32_t> Subsample(TDIBReader& reader) {
    const TBitmap& bitmap = reader.BoundBitmap();
    const uint64_t width = uint64_t(bitmap.Width()), total = width * uint64_t(bitmap.Height());
    const uint64_t step = std::max<uint64_t>(1, total / kSampleTarget);
    std::vector<uint32_t> colours;
    colours.reserve(size_t(total / step + 1));
    uint32_t state = 0x2545F491u;
    for (uint64_t first = 0; first < total; first += step) {
        state = state * 1664525u + 1013904223u;
        const uint64_t at = std::min(total - 1, first + (step > 1 ? (state >> 8) % step : 0));
        const uint8_t* p = reader.RowAddress(int(at / width)) + 3 * (at % width);
        colours.push_back(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
    }
    return colours;
}

// The octree's palette of the subsample: its leaves, at most `colors`.
std::vector<TPaletteEntry> OctreePalette(const std::vector<uint32_t>& colours, int32_t colors) {
    std::vector<TPaletteEntry> palette;
    if (colours.empty()) return palette;
    TBitmap strip(int(colours.size()), 1, TPixelFormat::pf24bit);
    uint8_t* p = strip.ScanLine(0);
    for (uint32_t c : colours) {
        *p++ = Blue(c);
        *p++ = Green(c);
        *p++ = Red(c);
    }
    TDIBReader reader(strip, TPixelFormat::pf24bit);
    TColorQuantizer quantizer(colors, 8);
    quantizer.AddImage(reader);
    std::array<TRGBQuad, 256> table{};
    quantizer.ExportColors(table);
    for (int32_t i = 0; i < std::min(quantizer.LeafTotal(), colors); ++i)
        palette.push_back({table[size_t(i)].rgbRed, table[size_t(i)].rgbGreen, table[size_t(i)].rgbBlue, 0});
    return palette;
}

// The subsample gathered in cells of 4 x 4 x 4 colours: each cell's mean colour with the number
// of its pixels. The passes then visit far fewer colours; what they lose is how the colours of
// one cell would split between two entries less than 4 apart.
std::vector<TSample> Gather(const std::vector<uint32_t>& colours) {
    struct TCellSum {
        uint32_t Red = 0, Green = 0, Blue = 0, Count = 0;
    };
    std::vector<TCellSum> cells(size_t(1) << 18);
    for (uint32_t c : colours) {
        TCellSum& cell = cells[size_t(Red(c) >> 2) << 12 | size_t(Green(c) >> 2) << 6 | size_t(Blue(c) >> 2)];
        cell.Red += Red(c);
        cell.Green += Green(c);
        cell.Blue += Blue(c);
        ++cell.Count;
    }
    std::vector<TSample> samples;
    for (const TCellSum& cell : cells)
        if (cell.Count > 0) {
            const uint32_t half = cell.Count / 2;
            samples.push_back({(cell.Red + half) / cell.Count << 16 | (cell.Green + half) / cell.Count << 8 |
                                   (cell.Blue + half) / cell.Count,
                               cell.Count});
        }
    return samples;
}

// Adds entries while fewer than `colors`: each time the sample farthest from every entry
// (the first of equals), until every sample has an entry of its own colour.
void Grow(std::vector<TPaletteEntry>& palette, const std::vector<TSample>& samples, size_t colors) {
    if (palette.size() >= colors) return;
    std::vector<uint32_t> distance(samples.size(), UINT32_MAX);
    if (!palette.empty()) {
        TExactColorLookup lookup{std::span<const TPaletteEntry>(palette), kPassCellBits};
        for (size_t i = 0; i < samples.size(); ++i) {
            const uint32_t rgb = samples[i].Rgb;
            distance[i] = Distance(rgb, palette[lookup.Nearest(Red(rgb), Green(rgb), Blue(rgb))]);
        }
    }
    while (palette.size() < colors) {
        const auto farthest = std::max_element(distance.begin(), distance.end());
        if (farthest == distance.end() || *farthest == 0) return;
        const uint32_t rgb = samples[size_t(farthest - distance.begin())].Rgb;
        palette.push_back({Red(rgb), Green(rgb), Blue(rgb), 0});
        for (size_t i = 0; i < samples.size(); ++i)
            distance[i] = std::min(distance[i], Distance(samples[i].Rgb, palette.back()));
    }
}

// One k-means pass: every entry moves to the weighted mean (rounded) of the samples nearest to
// it; an entry that no sample chose takes the colour of the sample worst served. Returns
// whether any entry moved.
bool Refine(std::vector<TPaletteEntry>& palette, const std::vector<TSample>& samples) {
    struct TSum {
        uint64_t Red = 0, Green = 0, Blue = 0, Weight = 0;
    };
    std::vector<TSum> sums(palette.size());
    std::vector<uint32_t> error(samples.size());
    TExactColorLookup lookup{std::span<const TPaletteEntry>(palette), kPassCellBits};
    for (size_t i = 0; i < samples.size(); ++i) {
        const TSample& s = samples[i];
        const uint8_t index = lookup.Nearest(Red(s.Rgb), Green(s.Rgb), Blue(s.Rgb));
        TSum& sum = sums[index];
        sum.Red += uint64_t(Red(s.Rgb)) * s.Weight;
        sum.Green += uint64_t(Green(s.Rgb)) * s.Weight;
        sum.Blue += uint64_t(Blue(s.Rgb)) * s.Weight;
        sum.Weight += s.Weight;
        error[i] = Distance(s.Rgb, palette[index]);
    }
    bool moved = false;
    for (size_t k = 0; k < palette.size(); ++k) {
        TPaletteEntry next = palette[k];
        if (const TSum& sum = sums[k]; sum.Weight > 0) {
            const uint64_t half = sum.Weight / 2;
            next = {uint8_t((sum.Red + half) / sum.Weight), uint8_t((sum.Green + half) / sum.Weight),
                    uint8_t((sum.Blue + half) / sum.Weight), 0};
        } else {
            const auto worst = std::max_element(error.begin(), error.end());
            if (worst == error.end() || *worst == 0) continue;
            const uint32_t rgb = samples[size_t(worst - error.begin())].Rgb;
            *worst = 0;
            next = {Red(rgb), Green(rgb), Blue(rgb), 0};
        }
        moved = moved || !(next == palette[k]);
        palette[k] = next;
    }
    return moved;
}

} // namespace

HPALETTE BuildRefinedPalette(TDIBReader& reader, int32_t colors) {
    colors = std::clamp<int32_t>(colors, 1, int32_t(kMaxPaletteEntries));
    std::vector<uint32_t> colours = Subsample(reader);
    std::vector<TPaletteEntry> palette = OctreePalette(colours, colors);
    const std::vector<TSample> samples = Gather(colours);
    Grow(palette, samples, size_t(colors));
    for (int pass = 0; pass < Passes(colors) && !samples.empty() && Refine(palette, samples); ++pass) {
    }
    palette.resize(size_t(colors));   // black beyond the image's own colours
    return CheckGdiResult(CreatePalette(palette));
}

} // namespace vermaline
