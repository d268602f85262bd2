/*
 * EncodeImage sets up the code values and pixel walk, writes the minimum code size and hands over
 * to the subclass's EncodePixels, which emits codes through PutBits. It then writes the End code,
 * pads the last byte, flushes the sub-blocks and writes the zero terminator.
 */
#include "gif/gif_encoder.h"

namespace vermaline {

void TGIFEncoder::EncodeImage(TStream& stream, int bits, int width, int height, bool interlaced, const uint8_t* pixels,
                              int colorCount) {
    ColorCount = colorCount;
    // GIF needs a minimum code size of at least 2, even for two-colour images.
    MinCodeSize = bits < 2 ? 2 : bits;
    StartCodeBits = MinCodeSize + 1;
    stream.WriteByte(static_cast<uint8_t>(MinCodeSize));

    CodeBits = StartCodeBits;
    // With bits 4: Clear is 16, End is 17 and RunBase, the first free code, is 18.
    ClearCode = 1 << MinCodeSize;
    EndCode = ClearCode + 1;
    RunBase = ClearCode + 2;
    accumulator_ = 0;
    accumulatedBits_ = 0;
    pixels_ = cursor_ = pixels;
    width_ = width;
    interlaced_ = interlaced;
    rows_ = TGIFInterlace(height);
    // Without interlacing the whole image counts as one run.
    remainingInRow_ = interlaced ? static_cast<uint64_t>(width) : static_cast<uint64_t>(width) * static_cast<uint64_t>(height);

    subBlocks_ = std::make_unique<TGIFWriter>(stream);
    try {
        if (pixels && width > 0 && height > 0) EncodePixels();
        PutBits(EndCode);
        if (accumulatedBits_ > 0) subBlocks_->PutByte(static_cast<uint8_t>(accumulator_));  // zero-padded
    } catch (...) {
        // The sub-blocks written so far are flushed before the error propagates, but no terminator
        // follows.
        subBlocks_->Flush();
        throw;
    }
    subBlocks_->Flush();
    stream.WriteByte(0);
}

void TGIFEncoder::EmitClear() {
    JustCleared = true;
    PutBits(ClearCode);
}

} // namespace vermaline
