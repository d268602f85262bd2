#include "reduce/floyd_steinberg_ditherer.h"

#include "reduce/exact_color_lookup.h"

namespace vermaline {

TFloydSteinbergDitherer::TFloydSteinbergDitherer(int32_t width, TColorLookup& lookup) : TDitherEngine(width, lookup) {
    for (Channel& c : channels_) c.ErrorRow.assign(static_cast<size_t>(width) + 2, 0);
}

// A pixel its entry matches exactly (e = 0) passes on nothing and leaves the sums as they are.
// Chosen by conditional moves, not a branch: whether an entry matches is as good as random.
inline void TFloydSteinbergDitherer::PassOn(int32_t& slot, Sums& s, int32_t e) {
    const bool missed = e != 0;
    const int32_t sum = s.PendingSum, one = s.PendingOne;
    slot = missed ? sum + 3 * e : slot;
    s.PendingSum = missed ? one + 5 * e : sum;
    s.PendingOne = missed ? e : one;
    s.Carry = 7 * e;
}

uint8_t TFloydSteinbergDitherer::DitherPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed,
                                             uint8_t& outGreen, uint8_t& outBlue) {
    const size_t p = static_cast<size_t>(cursor_);
    Channel &r = channels_[0], &g = channels_[1], &b = channels_[2];
    const uint8_t vr = Diffused(r.ErrorRow[p], r.Running, red), vg = Diffused(g.ErrorRow[p], g.Running, green),
                  vb = Diffused(b.ErrorRow[p], b.Running, blue);
    const uint8_t index = TDitherEngine::DitherPixel(vr, vg, vb, outRed, outGreen, outBlue);
    PassOn(r.ErrorRow[p], r.Running, int32_t(vr) - outRed);
    PassOn(g.ErrorRow[p], g.Running, int32_t(vg) - outGreen);
    PassOn(b.ErrorRow[p], b.Running, int32_t(vb) - outBlue);
    cursor_ += step_;
    return index;
}

void TFloydSteinbergDitherer::EndRow() {
    for (Channel& c : channels_) {
        c.ErrorRow[static_cast<size_t>(cursor_)] = c.Running.PendingSum;
        c.Running = {};
    }
    TDitherEngine::EndRow();
    cursor_ = step_ > 0 ? 0 : rowWidth_ + 1;
}

// DitherPixel over the row, with the running sums in locals: the next pixel's value waits on
// this pixel's error, and sums kept in the object would add a store and a load to every step.
// `lookup` is the mapper under its own type: an exact lookup's search is then inlined.
template <class TLookup>
void TFloydSteinbergDitherer::DitherRowWithLookup(TLookup& lookup, const uint8_t* source, uint8_t* destination) {
    int32_t *const red = channels_[0].ErrorRow.data(), *const green = channels_[1].ErrorRow.data(),
                   *const blue = channels_[2].ErrorRow.data();
    Sums r = channels_[0].Running, g = channels_[1].Running, b = channels_[2].Running;
    const int32_t step = step_;
    int32_t x = currentColumn_, p = cursor_;
    for (; x >= 0 && x < rowWidth_; x += step, p += step) {
        const uint8_t* from = source + 3 * static_cast<size_t>(x);
        const uint8_t vr = Diffused(red[p], r, from[2]), vg = Diffused(green[p], g, from[1]),
                      vb = Diffused(blue[p], b, from[0]);
        uint8_t outRed, outGreen, outBlue;
        destination[x] = lookup.MapColor(vr, vg, vb, outRed, outGreen, outBlue);
        PassOn(red[p], r, int32_t(vr) - outRed);
        PassOn(green[p], g, int32_t(vg) - outGreen);
        PassOn(blue[p], b, int32_t(vb) - outBlue);
    }
    channels_[0].Running = r;
    channels_[1].Running = g;
    channels_[2].Running = b;
    currentColumn_ = x;
    cursor_ = p;
    EndRow();
}

void TFloydSteinbergDitherer::DitherRow(const uint8_t* source, uint8_t* destination) {
    if (auto* exact = dynamic_cast<TExactColorLookup*>(&mapper_))
        DitherRowWithLookup(*exact, source, destination);
    else
        DitherRowWithLookup(mapper_, source, destination);
}

} // namespace vermaline
