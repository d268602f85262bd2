#pragma once
// Merges every colour table an image uses into one global table of at most 256 colours: the
// most used colours are kept, equal colours of different tables become one, and each colour that
// does not fit is mapped to the kept colour with the closest red + green + blue sum.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "gif/gif_histogram.h"

namespace vermaline {

class TGIFImage;

class TColorMapOptimizer {
public:
    explicit TColorMapOptimizer(TGIFImage& image) : image_(image) {}
    void RunOptimizer();

    std::vector<std::unique_ptr<THistogram>> HistogramList;
    std::vector<TUsageEntry*> CombinedEntries;
    std::array<TGIFColor, 256> NewTable{};
    int FinalCount = 0;
    bool UseTransparency = false;
    uint8_t NewTransparentIndex = 0;

private:
    void CollectHistograms();
    void FoldEqualColors();
    void ChooseFinalColors();
    void InstallGlobalTable();
    TGIFImage& image_;
};

} // namespace vermaline
