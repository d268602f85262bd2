#include <cmath>

#include "color/color_manager.h"

namespace vermaline {

namespace {

// Rounds to nearest, ties to even, into a range the row converters can add to a sample
// without overflow; factors from a file's weights may be infinite or not numbers.
int32_t RoundChroma(long double value) {
    constexpr long double kLimit = 1 << 20;
    if (std::isnan(value)) return 0;
    if (value > kLimit) return int32_t(kLimit);
    if (value < -kLimit) return -int32_t(kLimit);
    return int32_t(std::nearbyint(value));
}

} // namespace

void TColorManager::SetYCbCrParameters(std::span<const float> weights, uint8_t horizontal, uint8_t vertical) {
    for (size_t k = 0; k < weights.size() && k < lumaWeights_.size(); ++k) lumaWeights_[k] = weights[k];
    const auto valid = [](uint8_t factor) { return factor == 1 || factor == 2 || factor == 4; };
    if (!valid(horizontal) || !valid(vertical)) Error(color_messages::kInvalidSubsampling);
    if (horizontal < vertical) Error(color_messages::kVerticalSubsampling);
    subsamplingH_ = horizontal;
    subsamplingV_ = vertical;
}

void TColorManager::CreateYCbCrLookup() {
    const bool ycbcr = sourceColorScheme_ == TColorScheme::csYCbCr;
    if (ycbcr) {
        const long double kr = lumaWeights_[0];
        const long double kg = lumaWeights_[1];
        const long double kb = lumaWeights_[2];
        const float f1 = float(2 - 2 * kr);
        const float f3 = float(2 - 2 * kb);
        chromaFactors_ = {f1, float(kr * f1 / kg), f3, float(kb * f3 / kg)};
    } else {
        // PhotoYCC has factors of its own: Photo-CD converts with luma 1.3584 Y and chroma
        // 1.8215 (C2 - 137) for red, -0.9271435 (C2 - 137) - 0.4302726 (C1 - 156) for green and
        // 2.2179 (C1 - 156) for blue, which leaves headroom above white; shown on a display that
        // range is brought back to 0..255, so relative to the stored luma each factor is divided
        // by the luma gain. The weights of SetYCbCrParameters do not apply.
        constexpr long double kLumaGain = 1.3584L;
        chromaFactors_ = {float(1.8215L / kLumaGain), float(0.9271435L / kLumaGain), float(2.2179L / kLumaGain),
                          float(0.4302726L / kLumaGain)};
    }
    const float f1 = chromaFactors_[0], f2 = chromaFactors_[1], f3 = chromaFactors_[2], f4 = chromaFactors_[3];
    // YCbCr centres both chroma samples on 128; PhotoYCC stores C1 (blue) around 156 and C2
    // (red) around 137.
    crOffset_ = ycbcr ? 128 : 137;
    cbOffset_ = ycbcr ? 128 : 156;
    for (int i = 0; i < 256; ++i) {
        const long double cr = i - crOffset_;
        const long double cb = i - cbOffset_;
        crToRed_[i] = RoundChroma(cr * f1);
        cbToBlue_[i] = RoundChroma(cb * f3);
        crToGreen_[i] = -RoundChroma(cr * f2);
        cbToGreen_[i] = -RoundChroma(cb * f4);
    }
}

} // namespace vermaline
