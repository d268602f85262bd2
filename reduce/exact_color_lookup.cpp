#include "reduce/exact_color_lookup.h"

#include <algorithm>
#include <cstdlib>

namespace vermaline {

namespace {

constexpr int kRecentBits = 12;
constexpr uint32_t kNoColour = UINT32_MAX;

// Squared distance from v to the nearest and to the farthest value of [low, high].
uint32_t NearSquare(int v, int low, int high) {
    const int d = v < low ? low - v : v > high ? v - high : 0;
    return uint32_t(d * d);
}
uint32_t FarSquare(int v, int low, int high) {
    const int d = std::max(std::abs(v - low), std::abs(v - high));
    return uint32_t(d * d);
}

} // namespace

TExactColorLookup::TExactColorLookup(const HPALETTE& palette, int cellBits)
    : cellBits_(std::clamp(cellBits, 1, 8)), cellsPerAxis_(256 >> cellBits_) {
    entries_.resize(kMaxPaletteEntries);
    entries_.resize(GetPaletteEntries(palette, 0, unsigned(kMaxPaletteEntries), entries_.data()));
    paletteSize_ = int32_t(entries_.size());
    cells_.resize(size_t(cellsPerAxis_) * size_t(cellsPerAxis_) * size_t(cellsPerAxis_));
    recentKeys_.assign(size_t(1) << kRecentBits, kNoColour);
    recentIndices_.assign(size_t(1) << kRecentBits, 0);
}

TExactColorLookup::TExactColorLookup(std::span<const TPaletteEntry> entries, int cellBits)
    : cellBits_(std::clamp(cellBits, 1, 8)), cellsPerAxis_(256 >> cellBits_),
      entries_(entries.begin(), entries.begin() + std::ptrdiff_t(std::min(entries.size(), kMaxPaletteEntries))) {
    paletteSize_ = int32_t(entries_.size());
    cells_.resize(size_t(cellsPerAxis_) * size_t(cellsPerAxis_) * size_t(cellsPerAxis_));
    recentKeys_.assign(size_t(1) << kRecentBits, kNoColour);
    recentIndices_.assign(size_t(1) << kRecentBits, 0);
}

void TExactColorLookup::BuildCell(TCell& cell, int red, int green, int blue) {
    const int mask = ~((1 << cellBits_) - 1), side = (1 << cellBits_) - 1;
    const int r0 = red & mask, g0 = green & mask, b0 = blue & mask;
    const int r1 = r0 + side, g1 = g0 + side, b1 = b0 + side;
    uint32_t bound = UINT32_MAX;
    for (const TPaletteEntry& e : entries_)
        bound = std::min(bound, FarSquare(e.peRed, r0, r1) + FarSquare(e.peGreen, g0, g1) + FarSquare(e.peBlue, b0, b1));
    cell.First = uint32_t(candidates_.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
        const TPaletteEntry& e = entries_[i];
        const uint32_t near =
            NearSquare(e.peRed, r0, r1) + NearSquare(e.peGreen, g0, g1) + NearSquare(e.peBlue, b0, b1);
        if (near <= bound) candidates_.push_back({near, uint8_t(i)});
    }
    cell.Count = uint16_t(candidates_.size() - cell.First);
    // Nearest first (then by index), so that a search can stop at the first candidate that
    // cannot beat the best found.
    std::sort(candidates_.begin() + cell.First, candidates_.end(), [](const TCandidate& a, const TCandidate& b) {
        return a.Bound != b.Bound ? a.Bound < b.Bound : a.Index < b.Index;
    });
    cell.Built = true;
}

uint8_t TExactColorLookup::Nearest(uint8_t red, uint8_t green, uint8_t blue) {
    const int shift = cellBits_;
    TCell& cell = cells_[(size_t(red >> shift) * size_t(cellsPerAxis_) + size_t(green >> shift)) * size_t(cellsPerAxis_) +
                         size_t(blue >> shift)];
    if (!cell.Built) BuildCell(cell, red, green, blue);
    const TCandidate* c = candidates_.data() + cell.First;
    if (cell.Count == 1) return c->Index;
    const uint32_t key = uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
    const size_t slot = (key * 2654435761u) >> (32 - kRecentBits);
    if (recentKeys_[slot] == key) return recentIndices_[slot];
    uint32_t best = UINT32_MAX;
    int bestIndex = 0;
    for (const TCandidate* end = c + cell.Count; c != end && c->Bound <= best; ++c) {
        const TPaletteEntry& e = entries_[c->Index];
        const int dr = red - e.peRed, dg = green - e.peGreen, db = blue - e.peBlue;
        const uint32_t d = uint32_t(dr * dr + dg * dg + db * db);
        if (d < best || (d == best && c->Index < bestIndex)) {
            best = d;
            bestIndex = c->Index;
        }
    }
    recentKeys_[slot] = key;
    recentIndices_[slot] = uint8_t(bestIndex);
    return uint8_t(bestIndex);
}

uint8_t TExactColorLookup::MapColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                                    uint8_t& outBlue) {
    if (entries_.empty()) {
        outRed = outGreen = outBlue = 0;
        return 0;
    }
    const uint8_t index = Nearest(red, green, blue);
    const TPaletteEntry& e = entries_[index];
    outRed = e.peRed;
    outGreen = e.peGreen;
    outBlue = e.peBlue;
    return index;
}

} // namespace vermaline
