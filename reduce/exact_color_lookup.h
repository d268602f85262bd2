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
#include <cstdint>
#include <span>
#include <vector>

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

    int cellBits_;
    std::vector<TPaletteEntry> entries_;
    std::vector<TCandidate> all_;   // every entry, by index
    std::vector<TLevel> wider_;     // the regions around cells, widest first
    std::vector<TList> cells_;
    std::vector<TGroup> groups_;
    std::vector<TCandidate> scratch_;
};

} // namespace vermaline
