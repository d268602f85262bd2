#pragma once
// The LZW decoder of GIF image data: the minimum code size byte, then codes packed least
// significant bit first into data sub-blocks, then the zero-length terminator.
#include <cstdint>
#include <functional>

#include "platform/system/stream.h"
#include "codecs/lzw_bit_reader.h"

namespace vermaline {

class TGIFLZWDecoder {
public:
    // Reports a non-fatal problem of the data (a GIF message text).
    using TWarn = std::function<void(const char* message)>;

    TGIFLZWDecoder(TStream& stream, TWarn warn);
    TGIFLZWDecoder(const TGIFLZWDecoder&) = delete;
    TGIFLZWDecoder& operator=(const TGIFLZWDecoder&) = delete;

    // Decodes into width × height pixels (rows top to bottom), storing rows in interlace order
    // when interlaced. Pixels for which the data holds no value keep what they held. Decoding
    // ends at the End code, the terminator, the end of the stream or the last pixel; the rest of
    // the data sub-blocks is then skipped, so the stream stands after the terminator. A minimum
    // code size above 11 is refused with "Invalid GIF data", a string table whose prefixes loop
    // with "Circular decoder table entry".
    void Decode(uint8_t* pixels, int width, int height, bool interlaced);

private:
    static constexpr int kTableSize = 4096;
    static constexpr int kEnd = -2;

    void ResetTable();
    void LoadSubBlock();
    int ReadCode(int width);
    // Pushes the next string onto the stack; a negative value at the end of the data.
    int DecodeNext();
    // Delivers up to n values; fewer at the end of the data.
    uint64_t Fill(uint8_t* out, uint64_t n);

    TStream& stream_;
    TWarn warn_;

    int minCodeSize_ = 0;
    int clearCode_ = 0;
    int endCode_ = 0;
    int codeWidth_ = 0;
    int widthLimit_ = 0;
    int nextFree_ = 0;
    int firstValue_ = 0;
    int previousCode_ = 0;
    uint16_t prefix_[kTableSize];
    uint8_t suffix_[kTableSize];
    uint8_t stack_[2 * kTableSize];
    int stackTop_ = 0;

    // The codes, least significant bit first, over the sub-block last read.
    TLZWBitReader<TBitOrder::boLsbFirst> codes_;
    uint8_t block_[255];
    bool terminatorSeen_ = false;
    bool streamEnded_ = false;
    bool startPending_ = true;
    bool finished_ = false;
};

} // namespace vermaline
