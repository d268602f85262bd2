/*
 * Gives the base ditherer its whole-row loop and its change of direction at the end of each row.
 */
#include "reduce/dither_engine.h"

namespace vermaline {

void TDitherEngine::DitherRow(const uint8_t* source, uint8_t* destination) {
    DitherRowWith(source, destination,
                  [this](uint8_t r, uint8_t g, uint8_t b, uint8_t& outR, uint8_t& outG, uint8_t& outB) {
                      // The qualified call skips virtual dispatch, so this loop always uses the
                      // base mapping.
                      return TDitherEngine::DitherPixel(r, g, b, outR, outG, outB);
                  });
}

void TDitherEngine::EndRow() {
    step_ = -step_;
    // A row of width 5 run left to right ends here with step -1 and column 4.
    currentColumn_ = step_ > 0 ? 0 : rowWidth_ - 1;
}

} // namespace vermaline
