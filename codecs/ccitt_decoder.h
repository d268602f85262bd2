#pragma once
// The common part of the CCITT fax decoders (TIFF compressions 2, 3, 4 and 32771): decoding trees
// built from the T.4 code tables (and tables of whole codes by their first 12 bits built from the
// trees), the input read from a bit position, through a 64-bit window within a row (bytes
// stored least significant bit first are reversed first), one-dimensional rows of alternating white and black runs, the
// two-dimensional rows of T.4/T.6 coded against the row above, and rows painted 1 bit per pixel
// (white 0, black 1, most significant bit first) into rows of (width + 7) / 8 bytes. Nothing is
// written outside the destination or the row, whatever the data says.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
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
    // The code that the next kStepBits input bits begin, read from the root as the bit-by-bit
    // walk reads it: a whole code (kLeaf: its run value and length), bits that lead to no code
    // (kNoCode: their length up to and including the bit that fails), or a longer code's state
    // after kStepBits bits (kInside). The trees hold a few hundred states, so 16 bits hold
    // every value.
    static constexpr unsigned kStepBits = 12;
    enum class TStepKind : uint8_t { kLeaf, kNoCode, kInside };
    struct TStep {
        int16_t Value = 0;
        uint8_t Bits = 0;
        TStepKind Kind = TStepKind::kNoCode;
    };
    using TStepTable = std::vector<TStep>;

protected:
    // A 64-bit window of the input (next bits at the top) kept in registers while a row is read:
    // finding a code then waits only on its table entry, not on loading the input at the
    // position the previous code gave. BitPosition is brought up to date from it before anything
    // else reads bits, and the window moved after.
    class TBitWindow {
    public:
        TBitWindow(const std::vector<uint8_t>& input, uint64_t endBit)
            : Input(input.data()), End(input.data() + endBit / 8) {}
        void MoveTo(uint64_t position) {
            Next = Input + position / 8;
            Window = 0;
            Held = 0;
            Fill();
            Window <<= position % 8;
            Held -= static_cast<unsigned>(position % 8);
        }
        uint64_t Position() const { return uint64_t(Next - Input) * 8 - Held; }
        // Whether the input holds n more bits (n at most 57).
        bool Holds(unsigned n) {
            if (Held < n) Fill();
            return Held >= n;
        }
        uint32_t Peek(unsigned n) const { return static_cast<uint32_t>(Window >> (64 - n)); }
        void Skip(unsigned n) {
            Window <<= n;
            Held -= n;
        }

    private:
        void Fill() {
            for (; Held <= 56 && Next < End; Held += 8) Window |= uint64_t(*Next++) << (56 - Held);
        }
        const uint8_t* Input;
        const uint8_t* End;
        const uint8_t* Next = nullptr;
        uint64_t Window = 0;
        unsigned Held = 0;
    };

    // Builds WhiteTree and BlackTree from the code tables.
    void MakeStates();
    // The run of the next codes of the colour: make-up codes add up until a terminating code;
    // kEndOfLine, kInvalidCode or kEndOfInput instead of a run.
    int32_t FindWhiteCode(TBitWindow& bits) { return FindCode(bits, WhiteTree, WhiteSteps); }
    int32_t FindBlackCode(TBitWindow& bits) { return FindCode(bits, BlackTree, BlackSteps); }
    // The next input bit; 0 at the end of the input.
    uint32_t NextBit();
    bool InputDone() const { return BitPosition >= BitEnd; }
    // Paints the black pixels from column from up to (not including) column to of a row.
    static void FillRun(uint8_t* row, uint32_t from, uint32_t to);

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
    void AlignToByte() { BitPosition = (BitPosition + 7) & ~uint64_t(7); }
    bool RowsLeft() const { return RowCount < RowTotal; }

    uint32_t OptionsWord;
    bool ReverseBits;
    bool WordAlignedRows;
    TStateArray WhiteTree;
    TStateArray BlackTree;
    TStepTable WhiteSteps;
    TStepTable BlackSteps;
    uint32_t RowWidth;
    int32_t LastCode = 0;

    std::vector<uint8_t> Input;
    // The input is read through one bit position (most significant bit of each byte first)
    // rather than a byte, a bit mask and a count: one number to keep per code read.
    uint64_t BitPosition = 0;
    uint64_t BitEnd = 0;
    std::vector<uint32_t> Changes;
    std::vector<uint32_t> ReferenceChanges;
    uint8_t* Output = nullptr;
    uint64_t RowBytes = 0;
    uint64_t RowCount = 0;
    uint64_t RowTotal = 0;

private:
    int32_t FindCode(TBitWindow& bits, const TStateArray& tree, const TStepTable& steps);
    // The bit-by-bit walk from a state of the tree, with the make-up runs already read: near the
    // end of the input and for codes longer than the table.
    int32_t WalkCode(TBitWindow& bits, const TStateArray& tree, uint32_t state, int32_t total);
    int32_t WalkCodeBitByBit(const TStateArray& tree, uint32_t state, int32_t total);
    // The two-dimensional mode code: 0 pass, 1 horizontal, 2..8 vertical offsets -3..3, or a
    // negative value as FindCode gives.
    int32_t ReadMode(TBitWindow& bits);
    // The mode codes that the 8-bit table leaves: extensions, end of line, the end of the input.
    int32_t ReadModeBitByBit();
};

// Inline: they run once or more per code (and the window stays in registers only while its
// address goes nowhere).
inline int32_t TCCITTDecoder::WalkCode(TBitWindow& bits, const TStateArray& tree, uint32_t state, int32_t total) {
    BitPosition = bits.Position();
    const int32_t result = WalkCodeBitByBit(tree, state, total);
    bits.MoveTo(BitPosition);
    return result;
}

inline int32_t TCCITTDecoder::FindCode(TBitWindow& bits, const TStateArray& tree, const TStepTable& steps) {
    // Whole codes by table while the input holds kStepBits bits; the walk does the rest.
    int32_t total = 0;
    while (bits.Holds(kStepBits)) {
        const TStep step = steps[bits.Peek(kStepBits)];
        bits.Skip(step.Bits);
        if (step.Kind == TStepKind::kNoCode) return kInvalidCode;
        if (step.Kind == TStepKind::kInside) return WalkCode(bits, tree, static_cast<uint32_t>(step.Value), total);
        if (step.Value < 0) return step.Value;
        total += step.Value;
        if (step.Value < 64) return total;  // else a make-up code: its terminating code follows
    }
    return WalkCode(bits, tree, 0, total);
}

inline void TCCITTDecoder::FillRun(uint8_t* row, uint32_t from, uint32_t to) {
    if (to <= from) return;
    // Whole bytes at once, the partial bytes at either end through masks.
    const uint32_t first = from / 8, last = (to - 1) / 8;
    const auto head = static_cast<uint8_t>(0xFF >> (from % 8));
    const auto tail = static_cast<uint8_t>(0xFF << (7 - (to - 1) % 8));
    if (first == last) {
        row[first] = static_cast<uint8_t>(row[first] | (head & tail));
        return;
    }
    row[first] = static_cast<uint8_t>(row[first] | head);
    std::memset(row + first + 1, 0xFF, last - first - 1);
    row[last] = static_cast<uint8_t>(row[last] | tail);
}

} // namespace vermaline
