/*
 * Keeps a colour table as a vector whose size is the capacity, with count_ marking how many
 * entries are in use; every edit calls Changed, which clears the owning image's or frame's
 * palette. The global table serves each frame whose active map it is, and a local table serves
 * only its own frame. DoOptimize counts pixel usage over those frames, then sorts the table by
 * usage. It remaps pixels and stored indices through MapImages, then permutes the entries and cuts
 * the table at the first unused one. SaveToStream pads the table with black triples;
 * LoadFromStream reads packed triples straight into the entries.
 */
#include "gif/gif_color_map.h"

#include <algorithm>

#include "gif/gif_extensions.h"
#include "gif/gif_header.h"
#include "gif/gif_image.h"
#include "gif/gif_messages.h"
#include "gif/gif_stream_io.h"
#include "gif/gif_sub_image.h"
#include "reduce/dib_helpers.h"

namespace vermaline {

void TGIFColorMap::Clear() {
    entries_.clear();
    count_ = 0;
    sorted_ = false;
}

void TGIFColorMap::SetCapacity(int n) {
    // Capacity never shrinks here, so a smaller request keeps the current vector.
    if (n < Capacity()) return;
    // Rounds up to 16, or else to a multiple of 32 capped at 256: n = 5 gives 16, n = 17 gives 32,
    // n = 40 gives 64, n = 250 gives 256.
    const int capacity = n <= 16 ? 16 : std::min(256, (n + 31) / 32 * 32);
    entries_.resize(static_cast<size_t>(capacity));
}

int TGIFColorMap::Add(TColor color) {
    // GIF tables hold at most 256 colours, so a 257th raises instead of growing the table.
    if (count_ >= 256) RaiseGifError(sTooManyColors);
    if (count_ >= Capacity()) SetCapacity(count_ + 1);
    entries_[static_cast<size_t>(count_)] = Color2RGB(color);
    sorted_ = false;
    Changed();
    // Returns the slot just filled, then counts it.
    return count_++;
}

int TGIFColorMap::AddUnique(TColor color) {
    const int index = IndexOf(color);
    return index >= 0 ? index : Add(color);
}

int TGIFColorMap::IndexOf(TColor color) const {
    const TGIFColor wanted = Color2RGB(color);
    // A usage-sorted table is searched from the front, where the most used colours sit, so an
    // equal colour yields its lowest index; otherwise the search runs from the back, so the latest
    // duplicate wins.
    if (sorted_) {
        for (int i = 0; i < count_; ++i)
            if (entries_[static_cast<size_t>(i)] == wanted) return i;
    } else {
        for (int i = count_ - 1; i >= 0; --i)
            if (entries_[static_cast<size_t>(i)] == wanted) return i;
    }
    return -1;
}

void TGIFColorMap::CheckIndex(int index) const {
    if (index < 0 || index >= count_) RaiseGifError(sBadColorIndex);
}

void TGIFColorMap::Delete(int index) {
    CheckIndex(index);
    // Later entries move down one index; the appended default entry keeps the vector at its
    // capacity size.
    entries_.erase(entries_.begin() + index);
    entries_.emplace_back();
    --count_;
    sorted_ = false;
    Changed();
}

TColor TGIFColorMap::GetColor(int index) const {
    // An index out of range only warns and falls back to entry 0; it raises only when there is no
    // entry to fall back on.
    if (index < 0 || index >= count_) {
        Warning(TGIFSeverity::gsWarning, sBadColorIndex);
        if (count_ == 0) RaiseGifError(sEmptyColorMap);
        index = 0;
    }
    return RGB2Color(entries_[static_cast<size_t>(index)]);
}

void TGIFColorMap::SetColor(int index, TColor color) {
    CheckIndex(index);
    entries_[static_cast<size_t>(index)] = Color2RGB(color);
    Changed();
}

void TGIFColorMap::ImportPalette(const HPALETTE& palette) {
    Clear();
    // The palette may hold more than a GIF table can, so only its first 256 entries are taken.
    const unsigned n = std::min<unsigned>(GetPaletteEntryCount(palette), 256);
    if (n == 0) return;
    std::vector<TPaletteEntry> pal(n);
    GetPaletteEntries(palette, 0, n, pal.data());
    SetCapacity(static_cast<int>(n));
    for (unsigned i = 0; i < n; ++i) entries_[i] = {pal[i].peRed, pal[i].peGreen, pal[i].peBlue};
    count_ = static_cast<int>(n);
    Changed();
}

void TGIFColorMap::ImportColorMap(const TGIFColor* entries, int count) {
    Clear();
    count = std::clamp(count, 0, 256);
    if (count == 0) return;
    SetCapacity(count);
    std::copy(entries, entries + count, entries_.begin());
    count_ = count;
    Changed();
}

void TGIFColorMap::ImportColorTable(const uint8_t* quads, int count) {
    Clear();
    count = std::clamp(count, 0, 256);
    if (count == 0) return;
    SetCapacity(count);
    // Each quad is blue, green, red, reserved, so quad {10, 20, 30, 0} becomes red 30, green 20,
    // blue 10.
    for (int i = 0; i < count; ++i)
        entries_[static_cast<size_t>(i)] = {quads[4 * i + 2], quads[4 * i + 1], quads[4 * i]};
    count_ = count;
    Changed();
}

HPALETTE TGIFColorMap::ExportPalette() const {
    if (count_ == 0) return nullptr;
    std::vector<TPaletteEntry> pal(static_cast<size_t>(count_));
    for (int i = 0; i < count_; ++i) {
        const TGIFColor& c = entries_[static_cast<size_t>(i)];
        pal[static_cast<size_t>(i)] = {c.Red, c.Green, c.Blue, PC_NOCOLLAPSE};
    }
    return CreatePalette(pal);
}

int TGIFColorMap::GetBitsPerPixel() const { return BitsForColorCount(count_); }

void TGIFColorMap::Assign(const TGIFColorMap& source) {
    // Self-assignment is skipped so that Changed does not fire for nothing.
    if (&source == this) return;
    entries_ = source.entries_;
    count_ = source.count_;
    sorted_ = source.sorted_;
    Changed();
}

namespace {

// Quicksort on count, descending; equal counts end up wherever the partitioning leaves them.
void SortUsageDescending(THistogram256& h, int lo, int hi) {
    while (true) {
        int i = lo, j = hi;
        // Partitions around the middle element's count, larger counts moving left.
        const int64_t pivot = h[static_cast<size_t>((lo + hi) / 2)].Count;
        do {
            while (h[static_cast<size_t>(i)].Count > pivot) ++i;
            while (h[static_cast<size_t>(j)].Count < pivot) --j;
            if (i <= j) {
                std::swap(h[static_cast<size_t>(i)], h[static_cast<size_t>(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        // Recurses into the left part and loops on the right part, so only one side adds stack
        // depth.
        if (lo < j) SortUsageDescending(h, lo, j);
        lo = i;
        if (i >= hi) break;
    }
}

} // namespace

bool TGIFColorMap::DoOptimize() {
    // With zero or one entry there is no order to change; false reports that nothing was done.
    if (count_ <= 1) return false;
    sorted_ = true;
    THistogram256 histogram;
    BuildHistogram(histogram);
    // An entry that no pixel uses but an index refers to (a transparent colour, the background
    // colour) stays in the table: decoders look it up, and dropping it would leave the index
    // pointing past the table's end.
    for (int index : ReferencedIndices())
        if (index < count_ && histogram[static_cast<size_t>(index)].Count == 0) histogram[static_cast<size_t>(index)].Count = 1;
    // Only the first count_ slots are sorted; slots beyond the table keep Index equal to their
    // position.
    SortUsageDescending(histogram, 0, count_ - 1);
    bool identity = true;
    for (int k = 0; k < count_; ++k) identity = identity && histogram[static_cast<size_t>(k)].Index == k;
    // An order that is already by usage returns here, so in that case no pixel is touched and
    // trailing unused entries stay in the table.
    if (identity) return true;

    // Indices of pixels beyond the table keep their value.
    std::array<uint8_t, 256> map;
    for (int i = 0; i < 256; ++i) map[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    // Maps each old index to its new position: counts {idx0: 5, idx1: 9, idx2: 0} sort to [1, 0,
    // 2], giving map[1] = 0, map[0] = 1, map[2] = 2.
    for (int k = 0; k < count_; ++k) map[static_cast<size_t>(histogram[static_cast<size_t>(k)].Index)] = static_cast<uint8_t>(k);
    MapImages(map);

    std::vector<TGIFColor> old = entries_;
    // Colours move by the same map as the pixels, so every pixel keeps its colour.
    for (int i = 0; i < count_; ++i) entries_[map[static_cast<size_t>(i)]] = old[static_cast<size_t>(i)];
    // Counts are descending, so the first zero count ends the used part; in the example above
    // count_ becomes 2.
    for (int k = 0; k < count_; ++k)
        if (histogram[static_cast<size_t>(k)].Count == 0) {
            count_ = k;
            break;
        }
    Changed();
    return true;
}

void TGIFColorMap::DoBuildHistogram(THistogram256& histogram) const {
    // Each slot starts empty and remembers its own index, which survives the sort.
    for (int i = 0; i < 256; ++i) histogram[static_cast<size_t>(i)] = {0, i};
    for (TGIFSubImage* frame : UsingFrames()) {
        const uint8_t* p = frame->PixelData();
        // Every pixel byte is counted, including values beyond count_, which all 256 slots can
        // hold.
        for (uint64_t k = 0, n = frame->PixelDataSize(); k < n; ++k) histogram[p[k]].Count += 1;
    }
}

std::vector<int> TGIFColorMap::ReferencedIndices() const {
    std::vector<int> indices;
    for (TGIFSubImage* frame : UsingFrames())
        for (TGIFExtension* extension : frame->Extensions().Extensions()) {
            if (auto* gce = dynamic_cast<TGIFGraphicControlExtension*>(extension)) {
                // A transparent index counts only while the transparent flag is set, matching what
                // DoMapImages remaps.
                if (gce->GetTransparent()) indices.push_back(gce->Rec().TransparentColorIndex);
            } else if (auto* text = dynamic_cast<TGIFTextExtension*>(extension)) {
                indices.push_back(text->Rec().TextFGColorIndex);
                indices.push_back(text->Rec().TextBGColorIndex);
            }
        }
    return indices;
}

std::vector<int> TGIFGlobalColorMap::ReferencedIndices() const {
    std::vector<int> indices = TGIFColorMap::ReferencedIndices();
    // The background colour lives in the header and indexes only the global table.
    indices.push_back(header_.BackgroundColorIndex());
    return indices;
}

void TGIFColorMap::DoMapImages(const std::array<uint8_t, 256>& map) {
    for (TGIFSubImage* frame : UsingFrames()) {
        uint8_t* p = frame->PixelData();
        for (uint64_t k = 0, n = frame->PixelDataSize(); k < n; ++k) p[k] = map[p[k]];
        // Indices stored beside the pixels follow their colours.
        for (TGIFExtension* extension : frame->Extensions().Extensions()) {
            if (auto* gce = dynamic_cast<TGIFGraphicControlExtension*>(extension)) {
                // Only a set transparent index is remapped; a cleared one keeps its value.
                if (gce->GetTransparent()) gce->Rec().TransparentColorIndex = map[gce->Rec().TransparentColorIndex];
            } else if (auto* text = dynamic_cast<TGIFTextExtension*>(extension)) {
                text->Rec().TextFGColorIndex = map[text->Rec().TextFGColorIndex];
                text->Rec().TextBGColorIndex = map[text->Rec().TextBGColorIndex];
            }
        }
    }
}

void TGIFColorMap::SaveToStream(TStream& stream) const {
    if (count_ == 0) return;
    stream.WriteBuffer(entries_.data(), int64_t(count_) * 3);
    // The written table is padded to 1 << GetBitsPerPixel() entries; if that gives 3 bits for 5
    // colours, three black triples follow.
    const int padding = (1 << GetBitsPerPixel()) - count_;
    // A zero buffer of 256 triples covers any padding length.
    static const uint8_t black[3 * 256] = {};
    stream.WriteBuffer(black, int64_t(padding) * 3);
}

void TGIFColorMap::LoadFromStream(TStream& stream, int count) {
    Clear();
    SetCapacity(count);
    // Reads count triples straight into the entries, the same packed layout SaveToStream writes.
    ReadExact(stream, entries_.data(), uint64_t(count) * 3);
    count_ = count;
}

// ---- Global table ----------------------------------------------------------------------------

bool TGIFGlobalColorMap::Optimize() {
    // With no frames there are no pixels to count, so the table is left alone.
    if (header_.OwnerImage().Images().Count() == 0) return false;
    return DoOptimize();
}

void TGIFGlobalColorMap::Warning(TGIFSeverity severity, const std::string& message) const {
    header_.OwnerImage().Warning(*this, severity, message);
}

void TGIFGlobalColorMap::MapImages(const std::array<uint8_t, 256>& map) {
    DoMapImages(map);
    // The background index follows its colour through the same map as the pixels.
    header_.SetBackgroundColorIndexRaw(map[header_.BackgroundColorIndex()]);
}

void TGIFGlobalColorMap::Changed() { header_.OwnerImage().SetPalette(nullptr); }

std::vector<TGIFSubImage*> TGIFGlobalColorMap::UsingFrames() const {
    std::vector<TGIFSubImage*> frames;
    for (TGIFSubImage* frame : header_.OwnerImage().Images().Frames())
        if (&frame->ActiveColorMap() == this) frames.push_back(frame);
    return frames;
}

// ---- Local table -----------------------------------------------------------------------------

void TGIFLocalColorMap::Warning(TGIFSeverity severity, const std::string& message) const {
    frame_.OwnerImage().Warning(*this, severity, message);
}

void TGIFLocalColorMap::Changed() { frame_.SetPalette(nullptr); }

} // namespace vermaline
