#pragma once
// The items of a GIF file (header, frames, extensions, trailer), the lists that own them, and
// one data sub-block.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gif/gif_types.h"

namespace vermaline {

class TGIFImage;
class TStream;

class TGIFItem : public TGIFPersistent {
public:
    explicit TGIFItem(TGIFImage& owner) : owner_(&owner) {}
    TGIFItem(const TGIFItem&) = delete;
    TGIFItem& operator=(const TGIFItem&) = delete;

    TGIFImage& OwnerImage() const { return *owner_; }
    virtual TGIFVersion GetVersion() const { return TGIFVersion::gv87a; }
    virtual void Warning(TGIFSeverity severity, const std::string& message) const;
    virtual void SaveToStream(TStream& stream) = 0;
    virtual void LoadFromStream(TStream& stream) = 0;
    void SaveToFile(const std::string& fileName);
    void LoadFromFile(const std::string& fileName);

private:
    TGIFImage* owner_;
};

// A list that owns its items.
class TGIFList : public TGIFPersistent {
public:
    explicit TGIFList(TGIFImage& owner) : owner_(owner) {}
    TGIFList(const TGIFList&) = delete;
    TGIFList& operator=(const TGIFList&) = delete;
    ~TGIFList() override { Clear(); }

    TGIFImage& OwnerImage() const { return owner_; }
    void Warning(TGIFSeverity severity, const std::string& message) const;

    int Count() const { return static_cast<int>(items_.size()); }
    TGIFItem* Item(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
    int Add(std::unique_ptr<TGIFItem> item);
    void Insert(int index, std::unique_ptr<TGIFItem> item);
    // Replaces the item at index, destroying the old one.
    void SetItem(int index, std::unique_ptr<TGIFItem> item);
    int IndexOf(const TGIFItem* item) const;
    TGIFItem* First() const { return items_.empty() ? nullptr : items_.front().get(); }
    TGIFItem* Last() const { return items_.empty() ? nullptr : items_.back().get(); }
    void Exchange(int a, int b);
    void Move(int from, int to);
    // Unlinks the item without destroying it; the caller takes it.
    std::unique_ptr<TGIFItem> Remove(const TGIFItem* item);
    void Delete(int index);
    void Clear();

    virtual void SaveToStream(TStream& stream) const;
    virtual void LoadFromStream(TStream& stream) = 0;

private:
    TGIFImage& owner_;
    std::vector<std::unique_ptr<TGIFItem>> items_;
};

// The ";" that ends a file.
class TGIFTrailer : public TGIFItem {
public:
    using TGIFItem::TGIFItem;
    void SaveToStream(TStream& stream) override;
    void LoadFromStream(TStream& stream) override;
};

// One data sub-block: a size of 1 to 255 and that many bytes.
class TGIFBlock {
public:
    explicit TGIFBlock(uint8_t size) : data_(size) {}
    uint8_t Size() const { return static_cast<uint8_t>(data_.size()); }
    std::vector<uint8_t>& Data() { return data_; }
    const std::vector<uint8_t>& Data() const { return data_; }
    void SaveToStream(TStream& stream) const;
    void LoadFromStream(TStream& stream);

private:
    std::vector<uint8_t> data_;
};

} // namespace vermaline
