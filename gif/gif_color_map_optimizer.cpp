/*
 * RunOptimizer runs its steps in a fixed order, each using fields the one before filled in. It
 * first builds one histogram per table in use, counting the global table only over frames without
 * a local table. The histograms are then pooled and equal colours folded into one survivor. Next
 * it keeps the most used colours and installs them as the single global table. Finally it remaps
 * the frames and drops their cached bitmaps and palettes. Each pooled entry carries Count,
 * Survivor and NewIndex, which link the folding, choosing and remapping steps.
 */
#include "gif/gif_color_map_optimizer.h"

#include <algorithm>
#include <cstdlib>

#include "gif/gif_image.h"

namespace vermaline {

void TColorMapOptimizer::RunOptimizer() {
    CollectHistograms();
    // Unused entries are dropped before pooling, so only each histogram's EntryOrder joins
    // CombinedEntries.
    for (auto& histogram : HistogramList) histogram->DropUnusedEntries();
    for (auto& histogram : HistogramList)
        CombinedEntries.insert(CombinedEntries.end(), histogram->EntryOrder.begin(), histogram->EntryOrder.end());
    FoldEqualColors();
    ChooseFinalColors();
    InstallGlobalTable();
    for (auto& histogram : HistogramList) histogram->RemapFrames(UseTransparency, NewTransparentIndex);
    for (TGIFSubImage* frame : image_.Images().Frames()) {
        // Pixel values have changed, so cached bitmaps and palettes are released.
        frame->FreeBitmap();
        frame->SetPalette(nullptr);
    }
}

void TColorMapOptimizer::CollectHistograms() {
    UseTransparency = false;
    const std::vector<TGIFSubImage*> frames = image_.Images().Frames();
    TGIFColorMap& global = image_.GlobalColorMap();
    if (global.EntryCount() > 0) {
        auto histogram = std::make_unique<THistogram>(global);
        for (TGIFSubImage* frame : frames)
            if (!frame->Empty() && frame->ColorMap().EntryCount() == 0)
                UseTransparency |= histogram->CountFrameUsage(*frame);
        // The global histogram is kept only if some frame was counted against it.
        if (!histogram->CountedFrames.empty()) HistogramList.push_back(std::move(histogram));
    }
    for (TGIFSubImage* frame : frames) {
        if (frame->Empty() || frame->ColorMap().EntryCount() == 0) continue;
        HistogramList.push_back(std::make_unique<THistogram>(frame->ColorMap()));
        UseTransparency |= HistogramList.back()->CountFrameUsage(*frame);
    }
}

void TColorMapOptimizer::FoldEqualColors() {
    // Sorting by colour value puts equal colours next to each other; the stable sort keeps their
    // pool order.
    std::stable_sort(CombinedEntries.begin(), CombinedEntries.end(),
                     [](const TUsageEntry* a, const TUsageEntry* b) { return a->ColorValue() > b->ColorValue(); });
    TUsageEntry* survivor = nullptr;
    for (TUsageEntry* entry : CombinedEntries) {
        // The first entry of each run of equal colours collects the run's counts; the others drop
        // to zero and point at it.
        if (survivor && entry->ColorValue() == survivor->ColorValue()) {
            survivor->Count += entry->Count;
            entry->Count = 0;
            entry->Survivor = survivor;
        } else {
            survivor = entry;
        }
    }
}

void TColorMapOptimizer::ChooseFinalColors() {
    // After this sort every entry with a nonzero count precedes every zero one, so survivors get
    // NewIndex before the entries folded into them.
    std::stable_sort(CombinedEntries.begin(), CombinedEntries.end(),
                     [](const TUsageEntry* a, const TUsageEntry* b) { return a->Count > b->Count; });
    // One slot is held back for the transparent colour when any frame uses transparency.
    const int limit = UseTransparency ? 255 : 256;
    const int count = static_cast<int>(CombinedEntries.size());
    FinalCount = 0;
    while (FinalCount < count && FinalCount < limit && CombinedEntries[FinalCount]->Count != 0) ++FinalCount;
    for (int k = 0; k < FinalCount; ++k) {
        CombinedEntries[k]->NewIndex = k;
        NewTable[k] = CombinedEntries[k]->Color;
    }
    for (int k = FinalCount; k < count; ++k) {
        TUsageEntry* entry = CombinedEntries[k];
        if (entry->Count == 0) {
            // A folded entry shares its survivor's index; an entry never used has no survivor and
            // takes 0.
            entry->NewIndex = entry->Survivor ? entry->Survivor->NewIndex : 0;
            continue;
        }
        // A colour that did not fit: the first kept colour with the closest colour sum.
        int best = 0;
        // 765 is 3 × 255, above any possible sum difference; strict less-than keeps the first
        // match, so sums 290 and 310 both 10 from 300 give the first.
        int bestDistance = 765;
        for (int j = 0; j < FinalCount; ++j) {
            const int distance = std::abs(CombinedEntries[j]->ColorSum() - entry->ColorSum());
            if (distance < bestDistance) {
                best = j;
                bestDistance = distance;
            }
        }
        entry->NewIndex = best;
    }
    if (UseTransparency) {
        // The transparent colour takes the slot after the kept colours, filled with black.
        NewTransparentIndex = static_cast<uint8_t>(FinalCount);
        NewTable[FinalCount] = TGIFColor{0, 0, 0};
        ++FinalCount;
    }
}

void TColorMapOptimizer::InstallGlobalTable() {
    // Clearing every local table makes each frame use the new global table.
    for (TGIFSubImage* frame : image_.Images().Frames()) frame->ColorMap().Clear();
    image_.GlobalColorMap().ImportColorMap(NewTable.data(), FinalCount);
    // NewTable is in descending count order, so IndexOf may search it from the front.
    image_.GlobalColorMap().SetUsageSorted(true);
}

} // namespace vermaline
