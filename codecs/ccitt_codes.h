#pragma once
// The modified Huffman code tables of ITU-T T.4: terminating codes (runs 0 to 63) and make-up
// codes (64 to 1728) of each colour, the extended make-up codes (1792 to 2560) both colours
// share, as (code value, bit length) pairs, most significant bit first.
#include <array>
#include <cstdint>

namespace vermaline {

struct TFaxCode {
    uint16_t Value;
    uint8_t Length;
};

// Entry i is the code of a run of i pixels.
extern const std::array<TFaxCode, 64> kWhiteTerminatingCodes;
extern const std::array<TFaxCode, 64> kBlackTerminatingCodes;
// Entry i is the code of a run of (i + 1) × 64 pixels.
extern const std::array<TFaxCode, 27> kWhiteMakeUpCodes;
extern const std::array<TFaxCode, 27> kBlackMakeUpCodes;
// Entry i is the code of a run of 1792 + i × 64 pixels.
extern const std::array<TFaxCode, 13> kExtendedMakeUpCodes;

} // namespace vermaline
