#pragma once
// What the GIF encoders share: writing the minimum code size, packing codes least significant
// bit first into sub-blocks, walking the pixels (in interlace order when asked), the End code and
// the terminator.
#include <cstdint>
#include <memory>
#include <span>

#include "platform/system/stream.h"
#include "gif/gif_interlace.h"
#include "gif/gif_messages.h"
#include "gif/gif_sub_block_writer.h"

namespace vermaline {

class TGIFEncoder {
public:
    virtual ~TGIFEncoder() = default;

    // Writes the image data of width × height pixels (rows top to bottom) with codes of bits
    // bits (at least 2). A pixel not below colorCount raises "Color not in color table"; the
    // sub-blocks written so far then stay in the stream, without a terminator.
    void EncodeImage(TStream& stream, int bits, int width, int height, bool interlaced, const uint8_t* pixels,
                     int colorCount);

protected:
    virtual void EmitClear();
    virtual void EncodePixels() = 0;

    // Appends code at the current width.
    void PutBits(int code) {
        accumulator_ |= uint64_t(unsigned(code)) << accumulatedBits_;
        accumulatedBits_ += CodeBits;
        while (accumulatedBits_ >= 8) {
            subBlocks_->PutByte(static_cast<uint8_t>(accumulator_));
            accumulator_ >>= 8;
            accumulatedBits_ -= 8;
        }
    }
    // The pixel at the cursor, checked against the colour count; moves the cursor on.
    int TakePixel() { return CheckedPixel(*cursor_++); }
    // A pixel taken, checked against the colour count.
    int CheckedPixel(int c) const {
        if (c >= ColorCount) RaiseGifError(sInvalidColor);
        return c;
    }
    // The pixels from the cursor to the end of its run (every pixel, or its row when
    // interlaced), unchecked, for an encoder that walks them itself; moves the cursor past them.
    // Empty once every pixel has been taken.
    std::span<const uint8_t> TakeRun() {
        if (remainingInRow_ == 0) {
            if (!interlaced_) return {};
            rows_.Next();
            if (rows_.Done()) return {};
            cursor_ = pixels_ + static_cast<uint64_t>(rows_.Row()) * static_cast<uint64_t>(width_);
            remainingInRow_ = static_cast<uint64_t>(width_);
        }
        const std::span<const uint8_t> run(cursor_, static_cast<size_t>(remainingInRow_));
        cursor_ += remainingInRow_;
        remainingInRow_ = 0;
        return run;
    }
    // Called after each pixel taken: false when every pixel has been taken.
    bool AdvancePixel() {
        if (--remainingInRow_ > 0) return true;
        if (!interlaced_) return false;
        remainingInRow_ = static_cast<uint64_t>(width_);
        rows_.Next();
        if (rows_.Done()) return false;
        cursor_ = pixels_ + static_cast<uint64_t>(rows_.Row()) * static_cast<uint64_t>(width_);
        return true;
    }

    int ColorCount = 0;
    int MinCodeSize = 0;
    int StartCodeBits = 0;
    int CodeBits = 0;
    int ClearCode = 0;
    int EndCode = 0;
    int RunBase = 0;
    bool JustCleared = false;

private:
    std::unique_ptr<TGIFWriter> subBlocks_;
    uint64_t accumulator_ = 0;
    int accumulatedBits_ = 0;
    const uint8_t* pixels_ = nullptr;
    const uint8_t* cursor_ = nullptr;
    int width_ = 0;
    bool interlaced_ = false;
    uint64_t remainingInRow_ = 0;
    TGIFInterlace rows_{0};
};

} // namespace vermaline
