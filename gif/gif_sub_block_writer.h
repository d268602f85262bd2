#pragma once
// Collects bytes into data sub-blocks of at most 255 bytes, each preceded by its length.
#include <cstdint>

#include "platform/system/stream.h"

namespace vermaline {

class TGIFWriter {
public:
    explicit TGIFWriter(TStream& target) : target_(target) {}
    TGIFWriter(const TGIFWriter&) = delete;
    TGIFWriter& operator=(const TGIFWriter&) = delete;

    void PutByte(uint8_t value) {
        block_[fill_++] = value;
        if (fill_ == 256) EmitSubBlock();
    }
    // Writes the bytes collected so far as one sub-block; nothing when there are none, so data
    // ending on a sub-block boundary gets no empty sub-block before the terminator.
    void Flush() {
        if (fill_ > 1) EmitSubBlock();
    }

private:
    void EmitSubBlock() {
        block_[0] = static_cast<uint8_t>(fill_ - 1);
        target_.WriteBuffer(block_, fill_);
        fill_ = 1;
    }

    TStream& target_;
    uint8_t block_[256];
    int fill_ = 1;  // the length byte and the bytes collected
};

} // namespace vermaline
