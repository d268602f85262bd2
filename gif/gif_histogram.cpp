/*
 * Counts how often each entry of a single colour table is used and later rewrites the counted
 * frames to the table's new indices. The constructor copies one usage entry per table index.
 * CountFrameUsage runs per frame, records the frame and fixes bad pixels. DropUnusedEntries sorts
 * entries by use and marks the unused ones dropped. Once the surviving entries have their NewIndex
 * set, RemapFrames rewrites every recorded frame through an old-to-new index map.
 */
#include "gif/gif_histogram.h"

#include <algorithm>
#include <array>
#include <limits>

#include "gif/gif_color_map.h"
#include "gif/gif_extensions.h"
#include "gif/gif_messages.h"
#include "gif/gif_sub_image.h"

namespace vermaline {

namespace {

// The frame's transparent index, or -1 when the frame is not transparent.
int TransparentIndex(const TGIFSubImage& frame) {
    // Transparency requires both the frame's flag and a control extension to read the index from.
    if (!frame.TransparentFlag() || !frame.ControlExtension()) return -1;
    return frame.ControlExtension()->GetTransparentColorIndex();
}

} // namespace

THistogram::THistogram(TGIFColorMap& table) : LiveCount(table.EntryCount()), CountedTable(table) {
    Entries.resize(static_cast<size_t>(LiveCount));
    for (int i = 0; i < LiveCount; ++i) {
        Entries[i].SourceIndex = i;
        Entries[i].Color = table.Entry(i);
    }
    // These pointers point into Entries, which must not be resized afterwards or they would
    // dangle.
    for (TUsageEntry& entry : Entries) EntryOrder.push_back(&entry);
}

bool THistogram::CountFrameUsage(TGIFSubImage& frame) {
    if (frame.Empty()) return false;
    CountedFrames.push_back(&frame);
    const int transparent = TransparentIndex(frame);
    bool hasTransparent = false;
    bool warned = false;
    uint8_t* pixels = frame.PixelData();
    for (uint64_t k = 0, n = frame.PixelDataSize(); k < n; ++k) {
        // For a frame that is not transparent, transparent is -1, which no byte equals, so every
        // pixel is counted.
        if (pixels[k] == transparent) {
            hasTransparent = true;
            continue;
        }
        // Out-of-range pixels are rewritten to 0 and counted as entry 0, with one warning per
        // frame.
        if (pixels[k] >= LiveCount) {
            pixels[k] = 0;
            if (!warned) frame.Warning(TGIFSeverity::gsWarning, sInvalidColor);
            warned = true;
            if (LiveCount == 0) continue;  // a frame without colours has nothing to count
        }
        int32_t& count = Entries[pixels[k]].Count;
        // When a count reaches the int32 maximum, the loop ends, leaving the rest of the frame's
        // pixels unvisited.
        if (count == std::numeric_limits<int32_t>::max()) break;
        ++count;
    }
    // A frame that claims transparency but has no transparent pixel loses it, and its index is
    // reset to 0.
    if (transparent >= 0 && !hasTransparent) {
        frame.ControlExtension()->SetTransparentColorIndex(0);
        frame.ControlExtension()->SetTransparent(false);
    }
    return hasTransparent;
}

void THistogram::DropUnusedEntries() {
    // A stable sort keeps table order among equal counts. For example, counts [5,0,5,2] order as
    // 0,2,3,1; entry 1 is then marked -1 and LiveCount becomes 3.
    std::stable_sort(EntryOrder.begin(), EntryOrder.end(),
                     [](const TUsageEntry* a, const TUsageEntry* b) { return a->Count > b->Count; });
    auto firstUnused = std::find_if(EntryOrder.begin(), EntryOrder.end(), [](const TUsageEntry* e) { return e->Count == 0; });
    for (auto it = firstUnused; it != EntryOrder.end(); ++it) (*it)->Count = -1;
    EntryOrder.erase(firstUnused, EntryOrder.end());
    LiveCount = static_cast<int>(EntryOrder.size());
}

void THistogram::RemapFrames(bool useTransparency, uint8_t newTransparentIndex) {
    std::array<uint8_t, 256> map{};
    // Dropped entries are absent from EntryOrder, so their slots keep the zero of the fresh array.
    for (const TUsageEntry* entry : EntryOrder) map[entry->SourceIndex] = static_cast<uint8_t>(entry->NewIndex);
    for (TGIFSubImage* frame : CountedFrames) {
        // Without useTransparency, transparent pixels are remapped like any other pixel and the
        // control extension is left untouched.
        const int transparent = useTransparency ? TransparentIndex(*frame) : -1;
        if (transparent >= 0) frame->ControlExtension()->Rec().TransparentColorIndex = newTransparentIndex;
        uint8_t* pixels = frame->PixelData();
        for (uint64_t k = 0, n = frame->PixelDataSize(); k < n; ++k)
            pixels[k] = pixels[k] == transparent ? newTransparentIndex : map[pixels[k]];
    }
}

} // namespace vermaline
