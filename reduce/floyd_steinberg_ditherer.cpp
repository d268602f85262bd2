#include "reduce/floyd_steinberg_ditherer.h"

namespace vermaline {

TFloydSteinbergDitherer::TFloydSteinbergDitherer(int32_t width, TColorLookup& lookup) : TDitherEngine(width, lookup) {
    for (Channel& c : channels_) c.ErrorRow.assign(static_cast<size_t>(width) + 2, 0);
}

// A pixel its entry matches exactly (e = 0) passes on nothing and leaves the sums as they are.
// Chosen by a mask, not a branch: whether an entry matches is as good as random.
inline void TFloydSteinbergDitherer::PassOn(Channel& c, size_t p, int32_t e) {
    const int32_t missed = -int32_t(e != 0);
    int32_t& slot = c.ErrorRow[p];
    slot ^= (slot ^ (c.PendingSum + 3 * e)) & missed;
    c.PendingSum ^= (c.PendingSum ^ (c.PendingOne + 5 * e)) & missed;
    c.PendingOne ^= (c.PendingOne ^ e) & missed;
    c.Carry = 7 * e;
}

[[gnu::always_inline]] inline uint8_t TFloydSteinbergDitherer::Diffuse(uint8_t red, uint8_t green, uint8_t blue,
                                                                       uint8_t& outRed, uint8_t& outGreen,
                                                                       uint8_t& outBlue) {
    const size_t p = static_cast<size_t>(cursor_);
    Channel &r = channels_[0], &g = channels_[1], &b = channels_[2];
    const uint8_t vr = Diffused(r, p, red), vg = Diffused(g, p, green), vb = Diffused(b, p, blue);
    const uint8_t index = TDitherEngine::DitherPixel(vr, vg, vb, outRed, outGreen, outBlue);
    PassOn(r, p, int32_t(vr) - outRed);
    PassOn(g, p, int32_t(vg) - outGreen);
    PassOn(b, p, int32_t(vb) - outBlue);
    cursor_ += step_;
    return index;
}

uint8_t TFloydSteinbergDitherer::DitherPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed,
                                             uint8_t& outGreen, uint8_t& outBlue) {
    return Diffuse(red, green, blue, outRed, outGreen, outBlue);
}

void TFloydSteinbergDitherer::EndRow() {
    for (Channel& c : channels_) {
        c.ErrorRow[static_cast<size_t>(cursor_)] = c.PendingSum;
        c.Carry = c.PendingOne = c.PendingSum = 0;
    }
    TDitherEngine::EndRow();
    cursor_ = step_ > 0 ? 0 : rowWidth_ + 1;
}

void TFloydSteinbergDitherer::DitherRow(const uint8_t* source, uint8_t* destination) {
    DitherRowWith(source, destination, [this](uint8_t r, uint8_t g, uint8_t b, uint8_t& outR, uint8_t& outG, uint8_t& outB) {
        return Diffuse(r, g, b, outR, outG, outB);
    });
}

} // namespace vermaline
