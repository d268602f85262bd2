#include "reduce/exact_color_lookup.h"

#include <algorithm>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vermaline {

namespace {

// Levels of wider regions above the cells, each made from the next wider one: one is the best
// for photos; more cost more to prepare than they save.
constexpr int kWiderLevels = 1;
// A distance and an index in one number: the least is the nearest entry, the lowest of equals.
constexpr uint32_t kNothingFound = 0xFFFFFF00u;
// Candidates searched at once.
constexpr size_t kLanes = 8;

// Squared distance from v to the nearest and to the farthest value of [low, low + side].
uint32_t NearSquare(int v, int low, int side) {
    const int d = v < low ? low - v : v > low + side ? v - low - side : 0;
    return uint32_t(d * d);
}
uint32_t FarSquare(int v, int low, int side) {
    const int d = std::max(std::abs(v - low), std::abs(v - low - side));
    return uint32_t(d * d);
}

size_t CubeIndex(uint8_t red, uint8_t green, uint8_t blue, int bits) {
    const int shift = 8 - bits;
    return (size_t(red >> bits) << (2 * shift)) | (size_t(green >> bits) << shift) | size_t(blue >> bits);
}

size_t CubeSize(int bits) { return size_t(1) << (3 * (8 - bits)); }

std::vector<TPaletteEntry> EntriesOf(const HPALETTE& palette) {
    std::vector<TPaletteEntry> entries(kMaxPaletteEntries);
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
    for (int bits = std::min(cellBits_ + kWiderLevels, 8); bits > cellBits_; --bits)
        wider_.push_back({bits, std::vector<TList>(CubeSize(bits)), {}});
    cells_.resize(CubeSize(cellBits_));
}

TExactColorLookup::TList TExactColorLookup::MakeList(std::span<const TCandidate> from, uint8_t red, uint8_t green,
                                                     uint8_t blue, int bits, std::vector<TCandidate>& to) {
    const int mask = ~((1 << bits) - 1), side = (1 << bits) - 1;
    const int r0 = red & mask, g0 = green & mask, b0 = blue & mask;
    uint32_t bound = UINT32_MAX;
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
    std::sort(to.begin() + list.First, to.end(), [](const TCandidate& a, const TCandidate& b) {
        return a.Bound != b.Bound ? a.Bound < b.Bound : a.Index < b.Index;
    });
    return list;
}

std::span<const TExactColorLookup::TCandidate> TExactColorLookup::RegionCandidates(size_t level, uint8_t red,
                                                                                   uint8_t green, uint8_t blue) {
    if (level == wider_.size()) return all_;   // above the widest level: the whole palette
    TLevel& region = wider_[wider_.size() - 1 - level];
    TList& list = region.Lists[CubeIndex(red, green, blue, region.Bits)];
    if (!list.Built) list = MakeList(RegionCandidates(level + 1, red, green, blue), red, green, blue, region.Bits,
                                     region.Candidates);
    return std::span<const TCandidate>(region.Candidates).subspan(list.First, list.Count);
}

void TExactColorLookup::BuildCell(TList& cell, uint8_t red, uint8_t green, uint8_t blue) {
    scratch_.clear();
    const TList list = MakeList(RegionCandidates(0, red, green, blue), red, green, blue, cellBits_, scratch_);
    cell.First = uint32_t(groups_.size());
    cell.Count = uint16_t((list.Count + kLanes - 1) / kLanes);
    cell.Built = true;
    for (size_t i = 0; i < list.Count; i += kLanes) {
        TGroup group{{}, {}, scratch_[i].Bound};
        for (size_t lane = 0; lane < kLanes; ++lane) {
            const TCandidate& c = scratch_[std::min<size_t>(i + lane, list.Count - 1)];
            group.RedGreen[2 * lane] = c.Red;
            group.RedGreen[2 * lane + 1] = c.Green;
            group.BlueIndex[2 * lane] = c.Blue;
            group.BlueIndex[2 * lane + 1] = c.Index;
        }
        groups_.push_back(group);
    }
}

namespace {

#if defined(__SSE2__)
// The keys of four candidates: for each, the squared distance from the colour times 256 plus its
// index. `redGreenLanes` holds red, green of each candidate, `blueIndexLanes` blue, index of
// each; `redGreen` holds the colour's red, green, red, green ... as 16-bit lanes, `blueZero` its
// blue, 0, blue, 0 ...
inline __m128i Keys(const uint8_t* redGreenLanes, const uint8_t* blueIndexLanes, __m128i redGreen, __m128i blueZero) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i rg = _mm_sub_epi16(
        redGreen, _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(redGreenLanes)), zero));
    // 32-bit lanes: blue | index << 16
    const __m128i blueIndex =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(blueIndexLanes)), zero);
    const __m128i b = _mm_sub_epi16(blueZero, _mm_and_si128(blueIndex, _mm_set1_epi32(0xFFFF)));
    const __m128i distance = _mm_add_epi32(_mm_madd_epi16(rg, rg), _mm_madd_epi16(b, b));
    return _mm_or_si128(_mm_slli_epi32(distance, 8), _mm_srli_epi32(blueIndex, 16));
}

// Keys stay below 2^26: a signed comparison orders them.
inline __m128i Least(__m128i a, __m128i b) {
    const __m128i aGreater = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(aGreater, b), _mm_andnot_si128(aGreater, a));
}

// The least key of a group of eight.
inline uint32_t LeastKey(const uint8_t* redGreenLanes, const uint8_t* blueIndexLanes, __m128i redGreen,
                         __m128i blueZero) {
    __m128i key = Least(Keys(redGreenLanes, blueIndexLanes, redGreen, blueZero),
                        Keys(redGreenLanes + 8, blueIndexLanes + 8, redGreen, blueZero));
    key = Least(key, _mm_shuffle_epi32(key, _MM_SHUFFLE(2, 3, 0, 1)));
    key = Least(key, _mm_shuffle_epi32(key, _MM_SHUFFLE(1, 0, 3, 2)));
    return uint32_t(_mm_cvtsi128_si32(key));
}
#else
inline uint32_t LeastKey(const uint8_t* redGreen, const uint8_t* blueIndex, int red, int green, int blue) {
    uint32_t least = UINT32_MAX;
    for (size_t lane = 0; lane < kLanes; ++lane) {
        const int dr = red - redGreen[2 * lane], dg = green - redGreen[2 * lane + 1], db = blue - blueIndex[2 * lane];
        least = std::min(least, uint32_t(dr * dr + dg * dg + db * db) << 8 | blueIndex[2 * lane + 1]);
    }
    return least;
}
#endif

} // namespace

// Nearest's work, written into MapColor as well: the ditherers call it once a pixel.
[[gnu::always_inline]] inline uint8_t TExactColorLookup::Find(uint8_t red, uint8_t green, uint8_t blue) {
    TList& cell = cells_[CubeIndex(red, green, blue, cellBits_)];
    if (!cell.Built) BuildCell(cell, red, green, blue);
#if defined(__SSE2__)
    const __m128i redGreen = _mm_set1_epi32(int(red) | int(green) << 16);
    const __m128i blueZero = _mm_set1_epi32(blue);
#endif
    uint32_t best = kNothingFound;
    for (const TGroup *g = groups_.data() + cell.First, *end = g + cell.Count; g != end && g->Bound <= best >> 8; ++g) {
#if defined(__SSE2__)
        const uint32_t key = LeastKey(g->RedGreen, g->BlueIndex, redGreen, blueZero);
#else
        const uint32_t key = LeastKey(g->RedGreen, g->BlueIndex, red, green, blue);
#endif
        best = key < best ? key : best;
    }
    return uint8_t(best);
}

uint8_t TExactColorLookup::Nearest(uint8_t red, uint8_t green, uint8_t blue) { return Find(red, green, blue); }

uint8_t TExactColorLookup::MapColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                                    uint8_t& outBlue) {
    if (entries_.empty()) {
        outRed = outGreen = outBlue = 0;
        return 0;
    }
    const uint8_t index = Find(red, green, blue);
    const TPaletteEntry& e = entries_[index];
    outRed = e.peRed;
    outGreen = e.peGreen;
    outBlue = e.peBlue;
    return index;
}

} // namespace vermaline
