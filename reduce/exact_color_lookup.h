#pragma once
// The palette entry nearest to a colour by squared distance in RGB, exactly, for every colour.
//
// The colour cube is split into cells (16 x 16 x 16 by default). The first colour that reaches a
// cell makes the cell's candidate list: the entries whose nearest point of the cell lies no
// farther than the farthest point of the cell lies from the best-placed entry. Any colour of the
// cell has its nearest entry among them, so a search of that list gives the exact answer at a
// fraction of a full search. Ties go to the lowest index; results do not depend on the order
// colours are mapped in.
//
// Preparing cells: a cell lies inside a region twice as wide, and the nearest entry of any colour
// of the cell is among the region's candidates, so a cell's list is made from the region's few
// candidates, and only the region's from the whole palette. Dithered pictures reach thousands of
// cells, and preparing each from the whole palette would cost more than the searches.
//
// Searching: a list is kept in groups of eight candidates, nearest first, each candidate's
// distance and index folded into one number (distance x 256 + index) whose minimum is the
// answer. A group is searched without a branch, and a search stops at the first group that
// cannot hold anything nearer: under error diffusion the length of a search is as good as
// random, and a mispredicted branch per candidate would cost more than the arithmetic.
//
// A palette of up to 16 entries is searched whole, two groups for every colour, without cells:
// that costs less than a cell's search, which waits on the cell and on where its list ends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/image/palette.h"
#include "reduce/color_lookup.h"

namespace vermaline {

class TExactColorLookup final : public TColorLookup {
public:
    // Copies up to 256 entries; a null or empty palette gives PaletteSize 0. Cells are 2^cellBits
    // values of each component wide (1 to 8): wider cells cost less to prepare and more to
    // search. Under error diffusion the default is the best: its cells fit the processor's
    // caches, and most lists fit one group.
    explicit TExactColorLookup(const HPALETTE& palette, int cellBits = 4);
    explicit TExactColorLookup(std::span<const TPaletteEntry> entries, int cellBits = 4);

    uint8_t MapColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                     uint8_t& outBlue) override;
    // The index alone.
    uint8_t Nearest(uint8_t red, uint8_t green, uint8_t blue);

private:
    // An entry that may be nearest to some colour of a region, with the squared distance from it
    // to the nearest point of the region.
    struct TCandidate {
        uint32_t Bound;
        uint8_t Red, Green, Blue, Index;
    };
    // Eight candidates of a cell's list, laid out for a search of the eight at once: red and
    // green of each in turn, then blue and index of each in turn. The last group of a list
    // repeats its last candidate.
    struct TGroup {
        uint8_t RedGreen[16];
        uint8_t BlueIndex[16];
        uint32_t Bound;   // the least of the eight
    };
    struct TList {
        uint32_t First = 0;   // candidate, or for a cell group, where the list begins
        uint16_t Count = 0;   // candidates, or for a cell groups
        bool Built = false;
    };
    // The lists of the regions of one width.
    struct TLevel {
        int Bits;
        std::vector<TList> Lists;
        std::vector<TCandidate> Candidates;
    };
    // Appends to `to` the candidates of the region of width 2^bits holding the colour, among
    // `from`, nearest first (then by index).
    static TList MakeList(std::span<const TCandidate> from, uint8_t red, uint8_t green, uint8_t blue, int bits,
                          std::vector<TCandidate>& to);
    std::span<const TCandidate> RegionCandidates(size_t level, uint8_t red, uint8_t green, uint8_t blue);
    void BuildCell(TList& cell, uint8_t red, uint8_t green, uint8_t blue);
    uint8_t Find(uint8_t red, uint8_t green, uint8_t blue);

    // Entries searched whole: two groups, the second (or both) repeating the last entry.
    static constexpr size_t kWholeEntries = 16;

    int cellBits_;
    bool searchWhole_ = false;
    TGroup whole_[2] = {};
    std::vector<TPaletteEntry> entries_;
    std::vector<TCandidate> all_;   // every entry, by index
    std::vector<TLevel> wider_;     // the regions around cells, widest first
    std::vector<TList> cells_;
    std::vector<TGroup> groups_;
    std::vector<TCandidate> scratch_;
};

// The search, here so that a ditherer's loop can inline it.
namespace exact_lookup {

// A distance and an index in one number: the least is the nearest entry, the lowest of equals.
constexpr uint32_t kNothingFound = 0xFFFFFF00u;
// Candidates searched at once.
constexpr size_t kLanes = 8;

inline size_t CubeIndex(uint8_t red, uint8_t green, uint8_t blue, int bits) {
    const int shift = 8 - bits;
    return (size_t(red >> bits) << (2 * shift)) | (size_t(green >> bits) << shift) | size_t(blue >> bits);
}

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

} // namespace exact_lookup

[[gnu::always_inline]] inline uint8_t TExactColorLookup::Find(uint8_t red, uint8_t green, uint8_t blue) {
#if defined(__SSE2__)
    const __m128i redGreen = _mm_set1_epi32(int(red) | int(green) << 16);
    const __m128i blueZero = _mm_set1_epi32(blue);
    if (searchWhole_)
        return uint8_t(std::min(exact_lookup::LeastKey(whole_[0].RedGreen, whole_[0].BlueIndex, redGreen, blueZero),
                                exact_lookup::LeastKey(whole_[1].RedGreen, whole_[1].BlueIndex, redGreen, blueZero)));
#else
    if (searchWhole_)
        return uint8_t(std::min(exact_lookup::LeastKey(whole_[0].RedGreen, whole_[0].BlueIndex, red, green, blue),
                                exact_lookup::LeastKey(whole_[1].RedGreen, whole_[1].BlueIndex, red, green, blue)));
#endif
    TList& cell = cells_[exact_lookup::CubeIndex(red, green, blue, cellBits_)];
    if (!cell.Built) BuildCell(cell, red, green, blue);
    uint32_t best = exact_lookup::kNothingFound;
    for (const TGroup *g = groups_.data() + cell.First, *end = g + cell.Count; g != end && g->Bound <= best >> 8; ++g) {
#if defined(__SSE2__)
        const uint32_t key = exact_lookup::LeastKey(g->RedGreen, g->BlueIndex, redGreen, blueZero);
#else
        const uint32_t key = exact_lookup::LeastKey(g->RedGreen, g->BlueIndex, red, green, blue);
#endif
        best = key < best ? key : best;
    }
    return uint8_t(best);
}

// Called through a TExactColorLookup (the class is final), MapColor is inlined into a ditherer's loop.
[[gnu::always_inline]] inline uint8_t TExactColorLookup::MapColor(uint8_t red, uint8_t green, uint8_t blue,
                                                                  uint8_t& outRed, uint8_t& outGreen,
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
