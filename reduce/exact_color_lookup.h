#pragma once
// The palette entry nearest to a colour by squared distance in RGB, exactly, for every colour.
//
// The colour cube is split into cells (32 x 32 x 32 by default). The first colour that reaches a cell makes
// the cell's candidate list: the entries whose nearest point of the cell lies no farther than
// the farthest point of the cell lies from the best-placed entry. Any colour of the cell has
// its nearest entry among them, so a search of that list, nearest candidates first, gives the
// exact answer at a fraction of a full search. Ties go to the lowest index; results do not
// depend on the order colours are mapped in.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/image/palette.h"
#include "reduce/color_lookup.h"

namespace vermaline {

class TExactColorLookup : public TColorLookup {
public:
    // Copies up to 256 entries; a null or empty palette gives PaletteSize 0. Cells are 2^cellBits
    // values of each component wide (1 to 8): wider cells cost less to prepare and more to
    // search, which pays when few colours are mapped per cell.
    explicit TExactColorLookup(const HPALETTE& palette, int cellBits = 3);
    explicit TExactColorLookup(std::span<const TPaletteEntry> entries, int cellBits = 3);

    uint8_t MapColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                     uint8_t& outBlue) override;
    // The index alone.
    uint8_t Nearest(uint8_t red, uint8_t green, uint8_t blue);

private:
    struct TCell {
        uint32_t First = 0;
        uint16_t Count = 0;
        bool Built = false;
    };
    struct TCandidate {
        uint32_t Bound;   // squared distance from the entry to the nearest point of the cell
        uint8_t Index;
    };
    void BuildCell(TCell& cell, int red, int green, int blue);

    int cellBits_;
    int cellsPerAxis_;
    std::vector<TPaletteEntry> entries_;
    // The last answers, by colour: neighbouring pixels often repeat one.
    std::vector<uint32_t> recentKeys_;
    std::vector<uint8_t> recentIndices_;
    std::vector<TCell> cells_;
    std::vector<TCandidate> candidates_;
};

} // namespace vermaline
