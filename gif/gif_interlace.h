#pragma once
// The rows of an interlaced image in the order they are stored: every 8th row from 0, every 8th
// from 4, every 4th from 2, every 2nd from 1. Works for every height, also below 8.

namespace vermaline {

class TGIFInterlace {
public:
    explicit TGIFInterlace(int height) : height_(height) {}
    int Row() const { return row_; }
    bool Done() const { return row_ >= height_; }
    void Next() {
        static constexpr int kStep[4] = {8, 8, 4, 2};
        static constexpr int kStart[4] = {0, 4, 2, 1};
        row_ += kStep[pass_];
        while (row_ >= height_ && pass_ < 3) row_ = kStart[++pass_];
    }

private:
    int height_;
    int row_ = 0;
    int pass_ = 0;
};

} // namespace vermaline
