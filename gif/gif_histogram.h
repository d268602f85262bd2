#pragma once
// How often each entry of one colour table is used by the frames that index it, for merging all
// tables of an image into one global table.
#include <cstdint>
#include <vector>

#include "gif/gif_types.h"

namespace vermaline {

class TGIFColorMap;
class TGIFSubImage;

struct TUsageEntry {
    int32_t Count = 0;  // -1: dropped
    int SourceIndex = 0;
    int NewIndex = 256;  // 256: not assigned yet
    TGIFColor Color;
    TUsageEntry* Survivor = nullptr;  // the entry of the same colour this one was folded into

    // The colour as one number (red in the low byte), the order colours are compared in.
    uint32_t ColorValue() const { return Color.Red | (Color.Green << 8) | (uint32_t(Color.Blue) << 16); }
    int ColorSum() const { return Color.Red + Color.Green + Color.Blue; }
};

class THistogram {
public:
    explicit THistogram(TGIFColorMap& table);
    THistogram(const THistogram&) = delete;
    THistogram& operator=(const THistogram&) = delete;

    // Counts the frame's pixels against the table; returns whether the frame has transparent
    // pixels. Pixels beyond the table become 0 (with the warning "Color not in color table"); a
    // transparent frame without any transparent pixel loses its transparency.
    bool CountFrameUsage(TGIFSubImage& frame);
    // Orders the entries by count, most used first, and drops the unused ones.
    void DropUnusedEntries();
    // Rewrites the counted frames' pixels with the entries' new indices.
    void RemapFrames(bool useTransparency, uint8_t newTransparentIndex);

    int LiveCount;
    TGIFColorMap& CountedTable;
    std::vector<TGIFSubImage*> CountedFrames;
    std::vector<TUsageEntry> Entries;
    std::vector<TUsageEntry*> EntryOrder;
};

} // namespace vermaline
