#pragma once
// TPPMGraphic: the portable bitmap, greymap and pixmap formats, text (P1, P2, P3) and binary
// (P4, P5, P6). The header is parsed with a small buffered character reader of the class's own;
// pixels go straight into the bitmap's scan lines.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "readers/vantor_graphic.h"

namespace vermaline {

class TPPMGraphic : public TVantorGraphic {
public:
    const char* ClassName() const override { return "TPPMGraphic"; }
    std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TPPMGraphic>(); }

    // More than 10 bytes remain, the first is "P" and the second a digit from 1 to 6.
    static bool CanLoad(TStream& stream);
    bool ReadImageProperties(TStream& stream, uint32_t imageIndex) override;
    void LoadFromStream(TStream& stream) override;

private:
    static constexpr size_t kBufferSize = 4096;

    // Header: the magic's digit, then width, height and, except for bitmaps, the maximum value.
    struct THeader {
        char Digit = 0;
        uint32_t Width = 0;
        uint32_t Height = 0;
        uint32_t MaxValue = 1;
    };
    // Reads the magic and the numbers from the start of SourceStream; false when the first
    // character is not "P".
    bool ReadHeader(THeader& header);

    // The character reader over SourceStream.
    void EmptyBuffer();
    // The next character; past the end of the stream raises vsStreamReadError.
    uint8_t GetChar();
    // True when neither the buffer nor the stream holds another character.
    bool AtEnd();
    // Skips to the next decimal number (a "#" starts a comment running to the end of its line),
    // reads it and consumes the character after it.
    uint32_t GetNumber();
    // The next "0" or "1" of a plain bitmap, where one digit is one pixel with or without
    // separators.
    uint8_t GetBit();
    // Copies count bytes of binary data, the buffered ones first.
    void ReadData(uint8_t* target, size_t count);
    bool Refill();

    void LoadPlainBitmap(const THeader& header, TProgressPhase& phase);
    void LoadRawBitmap(const THeader& header, TProgressPhase& phase);
    void LoadGrey(const THeader& header, bool binary, TProgressPhase& phase);
    void LoadColor(const THeader& header, bool binary, TProgressPhase& phase);

    std::array<uint8_t, kBufferSize> CharBuffer{};
    size_t CharIndex = kBufferSize;   // next position in CharBuffer
    size_t CharCount = 0;             // bytes the last fill put in CharBuffer
};

} // namespace vermaline
