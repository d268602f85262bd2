#pragma once
// Turns a 24-bit image into palette indices one pixel at a time, in serpentine order: even rows
// left to right, odd rows right to left. The base class maps each pixel to its nearest palette
// colour; the error-diffusion ditherers derive from it.
//
// Calling protocol, for each row from the top: while 0 <= CurrentColumn() < RowWidth(), pass
// the source pixel at CurrentColumn() to DitherPixel (or skip it with AdvanceColumn) and store
// the returned index at that column; then EndRow.
#include <cstddef>
#include <cstdint>

#include "reduce/color_lookup.h"

namespace vermaline {

class TDitherEngine {
public:
    // The lookup is not owned and must outlive the ditherer.
    TDitherEngine(int32_t width, TColorLookup& lookup) : mapper_(lookup), rowWidth_(width) {}
    TDitherEngine(const TDitherEngine&) = delete;
    TDitherEngine& operator=(const TDitherEngine&) = delete;
    virtual ~TDitherEngine() = default;

    // The index for the pixel at CurrentColumn() of the given colour; reports the palette
    // colour chosen and moves to the next column.
    virtual uint8_t DitherPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                                uint8_t& outBlue) {
        const uint8_t index = mapper_.MapColor(red, green, blue, outRed, outGreen, outBlue);
        AdvanceColumn();
        return index;
    }
    // Finishes the row; the next one runs the other way.
    virtual void EndRow();
    // The calling protocol over one whole row: every pixel of `source` (RowWidth() pixels of
    // blue, green, red) through DitherPixel in the direction of travel, its index stored at its
    // column of `destination`, then EndRow. A subclass that overrides DitherPixel overrides
    // this too (DitherRowWith runs the protocol with the subclass's own DitherPixel).
    virtual void DitherRow(const uint8_t* source, uint8_t* destination);
    // Skips the pixel at CurrentColumn(); the diffused error does not move.
    void AdvanceColumn() { currentColumn_ += step_; }

    int32_t Step() const { return step_; }
    int32_t CurrentColumn() const { return currentColumn_; }
    int32_t RowWidth() const { return rowWidth_; }
    TColorLookup& Mapper() const { return mapper_; }

protected:
    // DitherRow with `pixel` doing the work of DitherPixel: called directly, not through the
    // table of virtual operations, it costs nothing per pixel beyond its own work.
    template <class TPixel>
    void DitherRowWith(const uint8_t* source, uint8_t* destination, TPixel&& pixel) {
        uint8_t red, green, blue;
        for (int32_t x = currentColumn_; x >= 0 && x < rowWidth_; x = currentColumn_) {
            const uint8_t* from = source + 3 * static_cast<size_t>(x);
            destination[x] = pixel(from[2], from[1], from[0], red, green, blue);
        }
        EndRow();
    }

    int32_t step_ = 1;
    int32_t currentColumn_ = 0;
    TColorLookup& mapper_;
    int32_t rowWidth_;
};

// Clamps a diffused component to a byte.
inline uint8_t ClampComponent(int32_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

} // namespace vermaline
