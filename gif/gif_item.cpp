/*
 * Carries out the work common to GIF items and to the list that owns them. Warnings from an item
 * or a list go to the owning image, tagged with their source. File loading and saving wrap a file
 * stream around the stream methods. The list holds items as unique_ptrs, so Remove gives ownership
 * back to the caller while Delete and Clear destroy the items.
 */
#include "gif/gif_item.h"

#include <algorithm>

#include "platform/system/stream.h"
#include "gif/gif_image.h"
#include "gif/gif_messages.h"
#include "gif/gif_stream_io.h"

namespace vermaline {

// The image receives this item as the warning's source.
void TGIFItem::Warning(TGIFSeverity severity, const std::string& message) const {
    owner_->Warning(*this, severity, message);
}

// The stream is flushed once every byte is written, before it is destroyed at the end of the
// scope.
void TGIFItem::SaveToFile(const std::string& fileName) {
    TFileStream stream(fileName, TFileMode::fmCreate);
    SaveToStream(stream);
    stream.Flush();
}

void TGIFItem::LoadFromFile(const std::string& fileName) {
    TFileStream stream(fileName, TFileMode::fmOpenRead);
    LoadFromStream(stream);
}

void TGIFList::Warning(TGIFSeverity severity, const std::string& message) const {
    owner_.Warning(*this, severity, message);
}

int TGIFList::Add(std::unique_ptr<TGIFItem> item) {
    items_.push_back(std::move(item));
    return Count() - 1;
}

void TGIFList::Insert(int index, std::unique_ptr<TGIFItem> item) {
    // The index is clamped to 0..Count, so an out-of-range index prepends or appends instead of
    // failing: Insert(10, x) on 3 items puts x at index 3.
    items_.insert(items_.begin() + std::clamp(index, 0, Count()), std::move(item));
}

// at() throws std::out_of_range for a bad index, and the old item is destroyed only once the new
// one is in place.
void TGIFList::SetItem(int index, std::unique_ptr<TGIFItem> item) { items_.at(static_cast<size_t>(index)) = std::move(item); }

int TGIFList::IndexOf(const TGIFItem* item) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item) return static_cast<int>(i);
    return -1;
}

void TGIFList::Exchange(int a, int b) { std::swap(items_.at(static_cast<size_t>(a)), items_.at(static_cast<size_t>(b))); }

// from is checked by at(), but to is clamped against the count after the erase: Move(0, 5) on 3
// items leaves the item at index 2.
void TGIFList::Move(int from, int to) {
    std::unique_ptr<TGIFItem> item = std::move(items_.at(static_cast<size_t>(from)));
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + std::clamp(to, 0, Count()), std::move(item));
}

// An item that is not in the list gives nullptr and leaves the list unchanged.
std::unique_ptr<TGIFItem> TGIFList::Remove(const TGIFItem* item) {
    const int index = IndexOf(item);
    if (index < 0) return nullptr;
    std::unique_ptr<TGIFItem> taken = std::move(items_[static_cast<size_t>(index)]);
    items_.erase(items_.begin() + index);
    return taken;
}

void TGIFList::Delete(int index) {
    // Unlink first: an item's destructor may look at the list it was in.
    std::unique_ptr<TGIFItem> item = std::move(items_.at(static_cast<size_t>(index)));
    items_.erase(items_.begin() + index);
}

void TGIFList::Clear() {
    // Unlinked all at once, then freed first to last: deleting from the front one by one moved
    // every later item each time, which made 65,535 frames take seconds to free.
    std::vector<std::unique_ptr<TGIFItem>> items;
    items.swap(items_);
    for (std::unique_ptr<TGIFItem>& item : items) item.reset();
}

void TGIFList::SaveToStream(TStream& stream) const {
    for (const auto& item : items_) item->SaveToStream(stream);
}

void TGIFTrailer::SaveToStream(TStream& stream) { WriteByteTo(stream, bsTrailer); }

// A missing byte at the end of the stream is accepted without a warning. Only a byte that is
// present but is not the trailer is reported.
void TGIFTrailer::LoadFromStream(TStream& stream) {
    const std::optional<uint8_t> b = ReadByteFrom(stream);
    if (b && *b != bsTrailer) Warning(TGIFSeverity::gsWarning, sBadTrailer);
}

void TGIFBlock::SaveToStream(TStream& stream) const {
    WriteByteTo(stream, Size());
    stream.WriteBuffer(data_.data(), Size());
}

// Reads exactly as many bytes as the block was sized with at construction.
void TGIFBlock::LoadFromStream(TStream& stream) { ReadExact(stream, data_.data(), data_.size()); }

} // namespace vermaline
