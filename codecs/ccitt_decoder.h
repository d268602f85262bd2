#pragma once
// The common part of the CCITT fax decoders (TIFF compressions 2, 3, 4 and 32771): decoding trees
// built from the T.4 code tables, the input read bit by bit (bytes stored least significant bit
// first are reversed first), one-dimensional rows of alternating white and black runs, the
// two-dimensional rows of T.4/T.6 coded against the row above, and rows painted 1 bit per pixel
// (white 0, black 1, most significant bit first) into rows of (width + 7) / 8 bytes. Nothing is
// written outside the destination or the row, whatever the data says.
#include <array>
#include <cstdint>
#include <vector>

#include "codecs/decoder.h"

namespace vermaline {

class TCCITTDecoder : public TDecoder {
public:
    // options: the T4Options (bit 0: two-dimensional rows) or T6Options word; reverseBits: the
    // input bytes are stored least significant bit first (FillOrder 2).
    TCCITTDecoder(uint32_t options, bool reverseBits, bool wordAlignedRows, uint32_t rowWidth);
    void Encode(std::span<const uint8_t>, std::span<uint8_t>, int64_t, int64_t& bytesStored) override { bytesStored = 0; }

    // Run values of the trees beside run lengths.
    static constexpr int32_t kEndOfLine = -1;
    static constexpr int32_t kInvalidCode = -2;
    static constexpr int32_t kEndOfInput = -3;

    struct TState {
        uint32_t NextIfZero = 0;
        uint32_t NextIfOne = 0;
        int32_t RunValue = kInvalidCode;
    };
    using TStateArray = std::vector<TState>;
    // Where the tree stands after the next 8 input bits from its root: the state reached and
    // the bits it took (fewer than 8 when a code ends first); Bits 0 when no code goes on that
    // way.
    struct TStep {
        uint32_t State = 0;
        uint8_t Bits = 0;
    };
    using TStepTable = std::array<TStep, 256>;

protected:
    // Builds WhiteTree and BlackTree from the code tables.
    void MakeStates();
    // The run of the next codes of the colour: make-up codes add up until a terminating code;
    // kEndOfLine, kInvalidCode or kEndOfInput instead of a run.
    int32_t FindWhiteCode() { return FindCode(WhiteTree, WhiteSteps); }
    int32_t FindBlackCode() { return FindCode(BlackTree, BlackSteps); }
    // The next input bit; 0 at the end of the input.
    uint32_t NextBit();
    // The next 8 input bits without reading them; false when the input holds fewer.
    bool PeekByte(uint32_t& value) const;
    // Reads n bits (at most 8) that PeekByte has shown.
    void SkipBits(unsigned n);
    bool InputDone() const { return InputLeft == 0 && BitsInByte == 0; }
    // Paints n pixels of the current colour (WhiteRun) at the row's current column, clipped to
    // the row; true when the row is complete.
    bool FillRun(uint32_t n);

    // Sets up the input (a copy, bit-reversed when asked) and clears the destination's rows.
    void BeginDecode(std::span<const uint8_t> source, std::span<uint8_t> destination, int64_t packedSize, int64_t unpackedSize);
    // The colour changes of one row into Changes: one-dimensional runs, or modes coded against
    // ReferenceChanges. False when the row ended early (end-of-line code, invalid code, end of
    // input); the changes found so far stand. LastCode tells which.
    bool DecodeRow1D();
    bool DecodeRow2D();
    // Paints Changes into the next destination row and makes them the reference; false when
    // the destination has no further row.
    bool EmitRow();
    // Reads up to and including the next end-of-line code (11 or more zeros and a 1); false at
    // the end of the input.
    bool FindEndOfLine();
    // Drops the unread bits of the current input byte.
    void AlignToByte() { BitsInByte = 0; }
    bool RowsLeft() const { return RowCount < RowTotal; }

    uint32_t OptionsWord;
    bool WhiteRun = true;
    bool ReverseBits;
    bool WordAlignedRows;
    TStateArray WhiteTree;
    TStateArray BlackTree;
    TStepTable WhiteSteps;
    TStepTable BlackSteps;
    uint32_t RowWidth;
    uint8_t BitsInByte = 0;
    uint8_t CurrentByte = 0;
    uint8_t BitMask = 0x80;
    uint64_t InputLeft = 0;
    uint32_t PixelsLeft = 0;
    int32_t LastCode = 0;

    std::vector<uint8_t> Input;
    uint64_t InputPosition = 0;
    std::vector<uint32_t> Changes;
    std::vector<uint32_t> ReferenceChanges;
    uint8_t* Output = nullptr;
    uint64_t RowBytes = 0;
    uint64_t RowCount = 0;
    uint64_t RowTotal = 0;
    uint32_t Column = 0;

private:
    int32_t FindCode(const TStateArray& tree, const TStepTable& steps);
    // The two-dimensional mode code: 0 pass, 1 horizontal, 2..8 vertical offsets -3..3, or a
    // negative value as FindCode gives.
    int32_t ReadMode();
};

} // namespace vermaline
