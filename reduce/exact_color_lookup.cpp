/*
 * Prepares and fills TExactColorLookup. Palettes of 1 to 16 entries are packed into the two
 * whole-palette groups at construction. Other palettes get empty cell and region tables that fill
 * on demand. The first Find in a cell calls BuildCell, which asks RegionCandidates for the
 * enclosing region's list (built from the whole palette on first use). MakeList narrows that list
 * to the cell, and the result is packed into groups of eight appended to groups_.
 */
#include "reduce/exact_color_lookup.h"

#include <algorithm>
#include <cstdlib>

namespace vermaline {

namespace {

// Levels of wider regions above the cells, each made from the next wider one: one is the best
// for photos; more cost more to prepare than they save.
constexpr int kWiderLevels = 1;

// Squared distance from v to the nearest and to the farthest value of [low, low + side].
uint32_t NearSquare(int v, int low, int side) {
    // Example with low 32 and side 15: v 10 gives 22 squared, 484, and v 40 gives 0.
    const int d = v < low ? low - v : v > low + side ? v - low - side : 0;
    return uint32_t(d * d);
}
uint32_t FarSquare(int v, int low, int side) {
    // Example with low 32 and side 15: v 10 gives max(22, 37) squared, 1369.
    const int d = std::max(std::abs(v - low), std::abs(v - low - side));
    return uint32_t(d * d);
}

// The number of cells for a width of 2^bits: bits 4 gives 16 per side, 4096 cells; bits 8 gives 1.
size_t CubeSize(int bits) { return size_t(1) << (3 * (8 - bits)); }

std::vector<TPaletteEntry> EntriesOf(const HPALETTE& palette) {
    std::vector<TPaletteEntry> entries(kMaxPaletteEntries);
    // The list is cut to the count the palette actually returned.
    entries.resize(GetPaletteEntries(palette, 0, unsigned(kMaxPaletteEntries), entries.data()));
    return entries;
}

} // namespace

TExactColorLookup::TExactColorLookup(const HPALETTE& palette, int cellBits)
    : TExactColorLookup(EntriesOf(palette), cellBits) {}

TExactColorLookup::TExactColorLookup(std::span<const TPaletteEntry> entries, int cellBits)
    : cellBits_(std::clamp(cellBits, 1, 8)),
      entries_(entries.begin(), entries.begin() + std::ptrdiff_t(std::min(entries.size(), kMaxPaletteEntries))) {
    paletteSize_ = int32_t(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i)
        all_.push_back({0, entries_[i].peRed, entries_[i].peGreen, entries_[i].peBlue, uint8_t(i)});
    // An empty palette or one with more than 16 entries takes the cell path; MapColor answers an
    // empty palette without searching.
    if (!entries_.empty() && entries_.size() <= kWholeEntries) {
        searchWhole_ = true;   // no cells
        for (size_t i = 0; i < kWholeEntries; ++i) {
            // Lanes past the last entry repeat it: a repeated entry repeats its key, so the least
            // key is unchanged.
            const TCandidate& c = all_[std::min(i, all_.size() - 1)];
            TGroup& group = whole_[i / exact_lookup::kLanes];
            const size_t lane = i % exact_lookup::kLanes;
            group.RedGreen[2 * lane] = c.Red;
            group.RedGreen[2 * lane + 1] = c.Green;
            group.BlueIndex[2 * lane] = c.Blue;
            group.BlueIndex[2 * lane + 1] = c.Index;
        }
        return;
    }
    // With cellBits 4 this adds one level of 32-wide regions; with cellBits 8 there is none, and
    // cells draw straight from the whole palette.
    for (int bits = std::min(cellBits_ + kWiderLevels, 8); bits > cellBits_; --bits)
        wider_.push_back({bits, std::vector<TList>(CubeSize(bits)), {}});
    cells_.resize(CubeSize(cellBits_));
}

TExactColorLookup::TList TExactColorLookup::MakeList(std::span<const TCandidate> from, uint8_t red, uint8_t green,
                                                     uint8_t blue, int bits, std::vector<TCandidate>& to) {
    // Example with bits 4 and red 37: r0 = 32, so the region spans 32 to 47.
    const int mask = ~((1 << bits) - 1), side = (1 << bits) - 1;
    const int r0 = red & mask, g0 = green & mask, b0 = blue & mask;
    uint32_t bound = UINT32_MAX;
    // bound is the least farthest-point distance over the entries. Every colour of the region has
    // some entry at most this far away, so an entry whose nearest point lies farther can never
    // win.
    for (const TCandidate& e : from)
        bound = std::min(bound,
                         FarSquare(e.Red, r0, side) + FarSquare(e.Green, g0, side) + FarSquare(e.Blue, b0, side));
    TList list;
    list.First = uint32_t(to.size());
    for (const TCandidate& e : from) {
        const uint32_t near =
            NearSquare(e.Red, r0, side) + NearSquare(e.Green, g0, side) + NearSquare(e.Blue, b0, side);
        if (near <= bound) to.push_back({near, e.Red, e.Green, e.Blue, e.Index});
    }
    list.Count = uint16_t(to.size() - list.First);
    list.Built = true;
    // Sorting by bound lets Find stop at the first group whose bound exceeds the best distance so
    // far; ties go by index, so the lowest index comes first.
    std::sort(to.begin() + list.First, to.end(), [](const TCandidate& a, const TCandidate& b) {
        return a.Bound != b.Bound ? a.Bound < b.Bound : a.Index < b.Index;
    });
    return list;
}

std::span<const TExactColorLookup::TCandidate> TExactColorLookup::RegionCandidates(size_t level, uint8_t red,
                                                                                   uint8_t green, uint8_t blue) {
    // Levels count outward from the narrowest region. Each list is built once, from the next wider
    // level's list, and then kept.
    if (level == wider_.size()) return all_;   // above the widest level: the whole palette
    TLevel& region = wider_[wider_.size() - 1 - level];
    TList& list = region.Lists[exact_lookup::CubeIndex(red, green, blue, region.Bits)];
    if (!list.Built) list = MakeList(RegionCandidates(level + 1, red, green, blue), red, green, blue, region.Bits,
                                     region.Candidates);
    return std::span<const TCandidate>(region.Candidates).subspan(list.First, list.Count);
}

void TExactColorLookup::BuildCell(TList& cell, uint8_t red, uint8_t green, uint8_t blue) {
    scratch_.clear();
    const TList list = MakeList(RegionCandidates(0, red, green, blue), red, green, blue, cellBits_, scratch_);
    cell.First = uint32_t(groups_.size());
    // The group count is rounded up: 11 candidates give 2 groups, the second repeating candidate
    // 10 in its last five lanes.
    cell.Count = uint16_t((list.Count + exact_lookup::kLanes - 1) / exact_lookup::kLanes);
    cell.Built = true;
    for (size_t i = 0; i < list.Count; i += exact_lookup::kLanes) {
        // Candidates are sorted, so the first one's bound is the least of the group.
        TGroup group{{}, {}, scratch_[i].Bound};
        for (size_t lane = 0; lane < exact_lookup::kLanes; ++lane) {
            const TCandidate& c = scratch_[std::min<size_t>(i + lane, list.Count - 1)];
            group.RedGreen[2 * lane] = c.Red;
            group.RedGreen[2 * lane + 1] = c.Green;
            group.BlueIndex[2 * lane] = c.Blue;
            group.BlueIndex[2 * lane + 1] = c.Index;
        }
        groups_.push_back(group);
    }
}

// Runs the same search as MapColor but skips reading back the entry's colour.
uint8_t TExactColorLookup::Nearest(uint8_t red, uint8_t green, uint8_t blue) { return Find(red, green, blue); }

} // namespace vermaline
