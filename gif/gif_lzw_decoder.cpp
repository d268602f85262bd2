#include "gif/gif_lzw_decoder.h"

#include <algorithm>
#include <cstring>

#include "gif/gif_messages.h"
#include "gif/gif_stream_io.h"
#include "gif/gif_interlace.h"

namespace vermaline {

TGIFLZWDecoder::TGIFLZWDecoder(TStream& stream, TWarn warn) : stream_(stream), warn_(std::move(warn)) {}

void TGIFLZWDecoder::ResetTable() {
    std::memset(prefix_, 0, sizeof prefix_);
    std::memset(suffix_, 0, sizeof suffix_);
    for (int i = 0; i < clearCode_; ++i) suffix_[i] = static_cast<uint8_t>(i);
    codeWidth_ = minCodeSize_ + 1;
    widthLimit_ = 2 * clearCode_;
    nextFree_ = clearCode_ + 2;
    stackTop_ = 0;
}

// Reads the next sub-block for the codes. At the terminator or the end of the stream nothing
// is added and no further sub-block is read.
void TGIFLZWDecoder::LoadSubBlock() {
    const std::optional<uint8_t> length = ReadByteFrom(stream_);
    if (!length) {
        streamEnded_ = true;
        return;
    }
    if (*length == 0) {
        terminatorSeen_ = true;
        return;
    }
    const int64_t got = stream_.Read(block_, *length);
    if (got < *length) {
        warn_(sOutOfData);
        streamEnded_ = true;
    }
    codes_.Append({block_, static_cast<size_t>(std::max<int64_t>(got, 0))});
}

int TGIFLZWDecoder::ReadCode(int width) {
    if (startPending_) {
        startPending_ = false;
        return clearCode_;
    }
    // A code may span several short sub-blocks.
    for (;;) {
        const int code = codes_.Next(static_cast<unsigned>(width));
        if (code >= 0) return code;
        if (terminatorSeen_ || streamEnded_) {
            if (terminatorSeen_ && codes_.BitsLeft() == 0) warn_(sDecodeTooFewBits);
            return -1;
        }
        LoadSubBlock();
    }
}

int TGIFLZWDecoder::DecodeNext() {
    int code = ReadCode(codeWidth_);
    if (code < 0) return code;
    if (code == clearCode_) {
        ResetTable();
        do {
            code = ReadCode(codeWidth_);
        } while (code == clearCode_);
        if (code < 0) return code;
        if (code == endCode_) return kEnd;
        // The first code after a clear is taken as it stands, not looked up.
        firstValue_ = previousCode_ = code;
        stack_[stackTop_++] = static_cast<uint8_t>(code);
        return 0;
    }
    if (code == endCode_) return kEnd;

    const int incoming = code;
    if (code >= nextFree_) {
        // The string being defined right now: the previous string and its own first value.
        stack_[stackTop_++] = static_cast<uint8_t>(firstValue_);
        code = previousCode_;
    }
    // Every entry's string is shorter than the table; a longer chain is a loop of prefixes.
    int chain = 0;
    while (code >= clearCode_) {
        if (++chain >= kTableSize) RaiseGifError(sDecodeCircular);
        stack_[stackTop_++] = suffix_[code];
        code = prefix_[code];
    }
    firstValue_ = suffix_[code];
    stack_[stackTop_++] = static_cast<uint8_t>(firstValue_);

    if (nextFree_ < kTableSize) {
        prefix_[nextFree_] = static_cast<uint16_t>(previousCode_);
        suffix_[nextFree_] = static_cast<uint8_t>(firstValue_);
        ++nextFree_;
        if (nextFree_ >= widthLimit_ && widthLimit_ < kTableSize) {
            widthLimit_ *= 2;
            ++codeWidth_;
        }
    }
    previousCode_ = incoming;
    return 0;
}

uint64_t TGIFLZWDecoder::Fill(uint8_t* out, uint64_t n) {
    uint64_t k = 0;
    while (k < n) {
        if (stackTop_ == 0) {
            if (finished_ || DecodeNext() < 0) {
                finished_ = true;
                break;
            }
        }
        // The stack holds the string last value first.
        const uint64_t take = std::min<uint64_t>(static_cast<uint64_t>(stackTop_), n - k);
        for (uint64_t i = 0; i < take; ++i) out[k++] = stack_[--stackTop_];
    }
    return k;
}

void TGIFLZWDecoder::Decode(uint8_t* pixels, int width, int height, bool interlaced) {
    const std::optional<uint8_t> minCodeSize = ReadByteFrom(stream_);
    if (!minCodeSize) return;
    // Above 11 the clear code would lie beyond the 4096-entry table.
    if (*minCodeSize > 11) RaiseGifError(sInvalidData);
    minCodeSize_ = *minCodeSize;
    clearCode_ = 1 << minCodeSize_;
    endCode_ = clearCode_ + 1;
    ResetTable();

    if (width > 0 && height > 0) {
        const uint64_t w = static_cast<uint64_t>(width);
        if (!interlaced) {
            Fill(pixels, w * static_cast<uint64_t>(height));
        } else {
            for (TGIFInterlace rows(height); !rows.Done(); rows.Next())
                if (Fill(pixels + static_cast<uint64_t>(rows.Row()) * w, w) < w) break;
        }
    }
    // Whatever follows the pixels (normally just the End code) up to the terminator.
    if (!terminatorSeen_ && !streamEnded_) SkipSubBlocks(stream_);
}

} // namespace vermaline
