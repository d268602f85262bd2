/*
 * Adds error diffusion on top of the base nearest-colour mapping. Each pixel reads its accumulated
 * error from row 0 at cursor_ and maps the adjusted colour. It then hands each channel's remaining
 * error to the subclass's Spread. EndRow shifts the accumulator rows up by one and reverses the
 * direction of travel.
 */
#include "reduce/error_rows_ditherer.h"

#include <algorithm>

namespace vermaline {

// cursor_ starts at guard, the entry of image column 0. rows must not exceed kMaxRows, the size of
// a cursor array.
TErrorRowsDitherer::TErrorRowsDitherer(int32_t width, TColorLookup& lookup, int rows, int guard, int32_t divisor)
    : TDitherEngine(width, lookup), KernelDivisor(divisor), rowCount_(rows), guard_(guard), cursor_(guard) {
    for (auto& channel : rows_)
        channel.assign(static_cast<size_t>(rows), std::vector<int32_t>(static_cast<size_t>(width) + 2 * guard, 0));
}

uint8_t TErrorRowsDitherer::DitherPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed,
                                        uint8_t& outGreen, uint8_t& outBlue) {
    const int32_t rounding = KernelDivisor / 2;
    const std::array<uint8_t, 3> input = {red, green, blue};
    std::array<TCursors, 3> cursors{};
    std::array<uint8_t, 3> v{};
    for (int ch = 0; ch < 3; ++ch) {
        for (int k = 0; k < rowCount_; ++k) cursors[ch][k] = rows_[ch][k].data() + cursor_;
        // With divisor 16, a sum of 24 gives (24 + 8) / 16 = 2, and a sum of -24 gives (-24 + 8) /
        // 16 = -1, since integer division truncates toward zero.
        v[ch] = ClampComponent(input[ch] + (*cursors[ch][0] + rounding) / KernelDivisor);
    }
    const uint8_t index = TDitherEngine::DitherPixel(v[0], v[1], v[2], outRed, outGreen, outBlue);
    const std::array<uint8_t, 3> chosen = {outRed, outGreen, outBlue};
    for (int ch = 0; ch < 3; ++ch) {
        // The error is taken from the clamped value, so whatever clamping removed is not passed
        // on.
        const int32_t e = int32_t(v[ch]) - chosen[ch];
        if (e != 0) Spread(cursors[ch], e);
    }
    // The base DitherPixel already moved currentColumn_; moving cursor_ by the same step keeps it
    // at column + guard.
    cursor_ += step_;
    return index;
}

void TErrorRowsDitherer::EndRow() {
    for (auto& channel : rows_) {
        // The finished row 0 is zeroed and rotated to the end, where it becomes the farthest row
        // below; the old row 1 becomes current.
        std::fill(channel[0].begin(), channel[0].end(), 0);
        std::rotate(channel.begin(), channel.begin() + 1, channel.end());
    }
    TDitherEngine::EndRow();
    // DoubleStep is set after the turn, so it carries the new direction for the subclass's kernel.
    DoubleStep = 2 * step_;
    // This realigns the cursor with the column the new row starts at.
    cursor_ = currentColumn_ + guard_;
}

void TErrorRowsDitherer::DitherRow(const uint8_t* source, uint8_t* destination) {
    DitherRowWith(source, destination,
                  [this](uint8_t r, uint8_t g, uint8_t b, uint8_t& outR, uint8_t& outG, uint8_t& outB) {
                      return TErrorRowsDitherer::DitherPixel(r, g, b, outR, outG, outB);
                  });
}

} // namespace vermaline
