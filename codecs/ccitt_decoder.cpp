#include "codecs/ccitt_decoder.h"

#include <algorithm>
#include <cstring>

#include "codecs/ccitt_codes.h"

namespace vermaline {
namespace {

void AddCode(TCCITTDecoder::TStateArray& tree, uint32_t value, unsigned length, int32_t run) {
    uint32_t state = 0;
    for (unsigned i = length; i-- > 0;) {
        const bool one = ((value >> i) & 1) != 0;
        uint32_t next = one ? tree[state].NextIfOne : tree[state].NextIfZero;
        if (next == 0) {
            next = static_cast<uint32_t>(tree.size());
            tree.emplace_back();
            (one ? tree[state].NextIfOne : tree[state].NextIfZero) = next;
        }
        state = next;
    }
    tree[state].RunValue = run;
}

void BuildTree(TCCITTDecoder::TStateArray& tree, const std::array<TFaxCode, 64>& terminating,
               const std::array<TFaxCode, 27>& makeUp) {
    tree.assign(1, {});
    for (size_t i = 0; i < terminating.size(); ++i) AddCode(tree, terminating[i].Value, terminating[i].Length, int32_t(i));
    for (size_t i = 0; i < makeUp.size(); ++i) AddCode(tree, makeUp[i].Value, makeUp[i].Length, int32_t(i + 1) * 64);
    for (size_t i = 0; i < kExtendedMakeUpCodes.size(); ++i)
        AddCode(tree, kExtendedMakeUpCodes[i].Value, kExtendedMakeUpCodes[i].Length, 1792 + int32_t(i) * 64);
    AddCode(tree, 1, 12, TCCITTDecoder::kEndOfLine);
}

bool IsLeaf(const TCCITTDecoder::TState& s) { return s.NextIfZero == 0 && s.NextIfOne == 0; }

// The tree walked over every kStepBits-bit value, stopping at a whole code or at the bit that
// leads nowhere, as the bit-by-bit walk does.
void BuildSteps(const TCCITTDecoder::TStateArray& tree, TCCITTDecoder::TStepTable& steps) {
    using Kind = TCCITTDecoder::TStepKind;
    constexpr unsigned kBits = TCCITTDecoder::kStepBits;
    steps.assign(size_t(1) << kBits, {});
    for (uint32_t value = 0; value < steps.size(); ++value) {
        uint32_t state = 0;
        uint8_t bits = 0;
        for (;;) {
            if (state != 0 && IsLeaf(tree[state])) {
                steps[value] = {static_cast<int16_t>(tree[state].RunValue), bits, Kind::kLeaf};
                break;
            }
            if (bits == kBits) {
                steps[value] = {static_cast<int16_t>(state), bits, Kind::kInside};
                break;
            }
            const bool one = ((value >> (kBits - 1 - bits)) & 1) != 0;
            state = one ? tree[state].NextIfOne : tree[state].NextIfZero;
            ++bits;
            if (state == 0) {
                steps[value] = {0, bits, Kind::kNoCode};
                break;
            }
        }
    }
}

uint8_t ReverseByte(uint8_t b) {
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// 1 V0, 011 VR1, 010 VL1, 001 horizontal, 0001 pass, 000011 VR2, 000010 VL2, 0000011 VR3,
// 0000010 VL3, 0000001xxx extensions, 000000000001 end of line.
constexpr int32_t kVertical0 = 5;
// The mode codes by the next 8 bits: the mode and its length; length 0 for the extensions
// and end of line, which ReadModeBitByBit reads.
struct TModeStep {
    int8_t Mode = 0;
    uint8_t Bits = 0;
};
constexpr std::array<TModeStep, 256> kModeSteps = [] {
    std::array<TModeStep, 256> steps{};
    for (unsigned v = 0; v < 256; ++v) {
        const auto bit = [v](unsigned i) { return (v >> (7 - i)) & 1; };
        unsigned zeros = 0;
        while (zeros < 8 && bit(zeros) == 0) ++zeros;
        switch (zeros) {
        case 0: steps[v] = {kVertical0, 1}; break;
        case 1: steps[v] = {int8_t(bit(2) ? kVertical0 + 1 : kVertical0 - 1), 3}; break;
        case 2: steps[v] = {1, 3}; break;
        case 3: steps[v] = {0, 4}; break;
        case 4: steps[v] = {int8_t(bit(5) ? kVertical0 + 2 : kVertical0 - 2), 6}; break;
        case 5: steps[v] = {int8_t(bit(6) ? kVertical0 + 3 : kVertical0 - 3), 7}; break;
        default: break;
        }
    }
    return steps;
}();

} // namespace

TCCITTDecoder::TCCITTDecoder(uint32_t options, bool reverseBits, bool wordAlignedRows, uint32_t rowWidth)
    : OptionsWord(options), ReverseBits(reverseBits), WordAlignedRows(wordAlignedRows), RowWidth(rowWidth) {
    MakeStates();
}

void TCCITTDecoder::MakeStates() {
    BuildTree(WhiteTree, kWhiteTerminatingCodes, kWhiteMakeUpCodes);
    BuildTree(BlackTree, kBlackTerminatingCodes, kBlackMakeUpCodes);
    // The tables are the same for every decoder (the trees are built the same way each time):
    // walked once per process, copied after.
    static const std::array<TStepTable, 2> kSteps = [](const TStateArray& white, const TStateArray& black) {
        std::array<TStepTable, 2> steps;
        BuildSteps(white, steps[0]);
        BuildSteps(black, steps[1]);
        return steps;
    }(WhiteTree, BlackTree);
    WhiteSteps = kSteps[0];
    BlackSteps = kSteps[1];
}

uint32_t TCCITTDecoder::NextBit() {
    if (BitPosition >= BitEnd) return 0;
    const uint32_t bit = (Input[BitPosition / 8] >> (7 - BitPosition % 8)) & 1;
    ++BitPosition;
    return bit;
}

int32_t TCCITTDecoder::WalkCodeBitByBit(const TStateArray& tree, uint32_t state, int32_t total) {
    for (;;) {
        const TState& s = tree[state];
        if (state != 0 && s.NextIfZero == 0 && s.NextIfOne == 0) {
            // A whole code, known without looking at the bit after it (which may belong to the
            // next row): a run, or a marker.
            if (s.RunValue < 0) return s.RunValue;
            total += s.RunValue;
            if (s.RunValue < 64) return total;
            state = 0;  // a make-up code: its terminating code follows
            continue;
        }
        if (InputDone()) return kEndOfInput;
        const uint32_t next = NextBit() != 0 ? s.NextIfOne : s.NextIfZero;
        if (next == 0) return kInvalidCode;  // no code goes on with this bit
        state = next;
    }
}

// Inline: it runs once or more per change of a two-dimensional row (used in this file only).
inline int32_t TCCITTDecoder::ReadMode(TBitWindow& bits) {
    if (bits.Holds(8)) {
        const TModeStep step = kModeSteps[bits.Peek(8)];
        if (step.Bits != 0) {
            bits.Skip(step.Bits);
            return step.Mode;
        }
    }
    BitPosition = bits.Position();
    const int32_t mode = ReadModeBitByBit();
    bits.MoveTo(BitPosition);
    return mode;
}

int32_t TCCITTDecoder::ReadModeBitByBit() {
    for (unsigned zeros = 0; zeros < 7; ++zeros) {
        if (InputDone()) return kEndOfInput;
        if (NextBit() == 0) continue;
        switch (zeros) {
        case 0: return kVertical0;
        case 1: return NextBit() != 0 ? kVertical0 + 1 : kVertical0 - 1;
        case 2: return 1;
        case 3: return 0;
        case 4: return NextBit() != 0 ? kVertical0 + 2 : kVertical0 - 2;
        case 5: return NextBit() != 0 ? kVertical0 + 3 : kVertical0 - 3;
        default: return kInvalidCode;  // uncompressed-mode extension
        }
    }
    // Seven zeros: the end-of-line code needs four more zeros and a one.
    for (unsigned i = 0; i < 4; ++i)
        if (NextBit() != 0) return kInvalidCode;
    if (InputDone()) return kEndOfInput;
    return NextBit() != 0 ? kEndOfLine : kInvalidCode;
}

void TCCITTDecoder::BeginDecode(std::span<const uint8_t> source, std::span<uint8_t> destination, int64_t packedSize,
                                int64_t unpackedSize) {
    const size_t packed = static_cast<size_t>(std::clamp<int64_t>(packedSize, 0, int64_t(source.size())));
    Input.assign(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(packed));
    if (ReverseBits)
        for (uint8_t& b : Input) b = ReverseByte(b);
    BitPosition = 0;
    BitEnd = 8 * uint64_t(packed);
    Output = destination.data();
    RowBytes = (uint64_t(RowWidth) + 7) / 8;
    const uint64_t room = static_cast<uint64_t>(std::clamp<int64_t>(unpackedSize, 0, int64_t(destination.size())));
    RowTotal = RowBytes == 0 ? 0 : room / RowBytes;
    std::memset(Output, 0, static_cast<size_t>(room));
    RowCount = 0;
    ReferenceChanges.clear();
    Changes.clear();
}

bool TCCITTDecoder::DecodeRow1D() {
    Changes.clear();
    TBitWindow bits(Input, BitEnd);
    bits.MoveTo(BitPosition);
    uint32_t position = 0;
    bool white = true;
    bool complete = true;
    while (position < RowWidth) {
        const int32_t run = white ? FindWhiteCode(bits) : FindBlackCode(bits);
        LastCode = run;
        if (run < 0) {
            complete = false;
            break;
        }
        position = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(position) + uint32_t(run), RowWidth));
        Changes.push_back(position);
        white = !white;
    }
    BitPosition = bits.Position();
    return complete;
}

bool TCCITTDecoder::DecodeRow2D() {
    Changes.clear();
    const std::vector<uint32_t>& reference = ReferenceChanges;
    int64_t a0 = -1;
    bool white = true;
    size_t b = 0;  // search start in the reference changes
    const auto referenceAt = [&](size_t i) { return i < reference.size() ? reference[i] : RowWidth; };
    TBitWindow bits(Input, BitEnd);
    bits.MoveTo(BitPosition);
    bool complete = true;
    while (a0 < int64_t(RowWidth)) {
        const int32_t mode = ReadMode(bits);
        LastCode = mode;
        if (mode < 0) {
            complete = false;
            break;
        }
        // b1: the first change of the reference row right of a0 to the colour opposite a0's
        // (even entries turn black, odd ones white); b2 the change after it.
        // The changes only grow along a row, so from the first one right of a0 with the wanted
        // parity the search steps two at a time.
        while (b > 0 && int64_t(referenceAt(b - 1)) > a0) --b;
        if ((b % 2 == 0) != white) ++b;
        while (b < reference.size() && int64_t(reference[b]) <= a0) b += 2;
        const int64_t b1 = referenceAt(b), b2 = referenceAt(b + 1);
        const int64_t start = std::max<int64_t>(a0, 0);
        if (mode == 0) {  // pass
            a0 = b2;
        } else if (mode == 1) {  // horizontal: two runs, this colour then the other
            const int32_t first = white ? FindWhiteCode(bits) : FindBlackCode(bits);
            const int32_t second = first < 0 ? first : white ? FindBlackCode(bits) : FindWhiteCode(bits);
            LastCode = second;
            if (first < 0 || second < 0) {
                complete = false;
                break;
            }
            const int64_t a1 = std::min<int64_t>(start + first, RowWidth);
            const int64_t a2 = std::min<int64_t>(a1 + second, RowWidth);
            Changes.push_back(uint32_t(a1));
            Changes.push_back(uint32_t(a2));
            a0 = a2;
        } else {  // vertical: a1 within three pixels of b1
            const int64_t a1 = std::clamp<int64_t>(b1 + (mode - 5), start, RowWidth);
            Changes.push_back(uint32_t(a1));
            a0 = a1;
            white = !white;
        }
    }
    BitPosition = bits.Position();
    return complete;
}

bool TCCITTDecoder::EmitRow() {
    if (RowCount >= RowTotal) return false;
    // Changes alternate white to black and black to white from a white start; each black run
    // is painted, clipped to the row.
    uint8_t* row = Output + RowCount * RowBytes;
    uint32_t column = 0;
    bool black = false;
    for (const uint32_t change : Changes) {
        const uint32_t end = std::clamp(change, column, RowWidth);
        if (black) FillRun(row, column, end);
        column = end;
        black = !black;
    }
    ReferenceChanges.swap(Changes);
    // A change at the row end closes the row; further ones mean nothing.
    while (!ReferenceChanges.empty() && ReferenceChanges.size() > 1 && ReferenceChanges.back() >= RowWidth &&
           ReferenceChanges[ReferenceChanges.size() - 2] >= RowWidth)
        ReferenceChanges.pop_back();
    ++RowCount;
    return true;
}

bool TCCITTDecoder::FindEndOfLine() {
    unsigned zeros = 0;
    while (!InputDone()) {
        if (NextBit() == 0) {
            ++zeros;
        } else if (zeros >= 11) {
            return true;
        } else {
            zeros = 0;
        }
    }
    return false;
}

} // namespace vermaline
