#pragma once
// Colour tables: the global one of the logical screen and the local one of a frame.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/image/palette.h"
#include "gif/gif_types.h"

namespace vermaline {

class TGIFHeader;
class TGIFImage;
class TGIFSubImage;
class TStream;

// How often a colour-table entry is used, for reordering a table by usage.
struct TUsageCount {
    int64_t Count = 0;
    int Index = 0;
};
using THistogram256 = std::array<TUsageCount, 256>;

class TGIFColorMap : public TGIFPersistent {
public:
    TGIFColorMap() = default;
    TGIFColorMap(const TGIFColorMap&) = delete;
    TGIFColorMap& operator=(const TGIFColorMap&) = delete;

    static TGIFColor Color2RGB(TColor color) { return {GetRValue(color), GetGValue(color), GetBValue(color)}; }
    static TColor RGB2Color(const TGIFColor& c) { return RGB(c.Red, c.Green, c.Blue); }

    int EntryCount() const { return count_; }
    int Capacity() const { return static_cast<int>(entries_.size()); }
    bool UsageSorted() const { return sorted_; }
    void SetUsageSorted(bool value) { sorted_ = value; }
    const TGIFColor* Data() const { return entries_.data(); }
    const TGIFColor& Entry(int index) const { return entries_[static_cast<size_t>(index)]; }

    void Clear();
    void SetCapacity(int n);
    int Add(TColor color);
    int AddUnique(TColor color);
    int IndexOf(TColor color) const;
    void Delete(int index);
    TColor GetColor(int index) const;
    void SetColor(int index, TColor color);
    void ImportPalette(const HPALETTE& palette);
    void ImportColorMap(const TGIFColor* entries, int count);
    // Four-byte quads blue, green, red, reserved.
    void ImportColorTable(const uint8_t* quads, int count);
    HPALETTE ExportPalette() const;
    int GetBitsPerPixel() const;
    void Assign(const TGIFColorMap& source);

    // Reorders by usage (most used first), dropping unused colours from the end.
    virtual bool Optimize() = 0;
    bool DoOptimize();

    virtual void Warning(TGIFSeverity severity, const std::string& message) const = 0;
    virtual void BuildHistogram(THistogram256& histogram) const = 0;
    virtual void MapImages(const std::array<uint8_t, 256>& map) = 0;
    virtual void Changed() = 0;

    void SaveToStream(TStream& stream) const;
    void LoadFromStream(TStream& stream, int count);

protected:
    // Every frame whose pixels index this table.
    virtual std::vector<TGIFSubImage*> UsingFrames() const = 0;
    // Indices kept beside the pixels (transparent and text colours; the global table adds the
    // background colour).
    virtual std::vector<int> ReferencedIndices() const;
    void DoBuildHistogram(THistogram256& histogram) const;
    void DoMapImages(const std::array<uint8_t, 256>& map);
    void CheckIndex(int index) const;

private:
    std::vector<TGIFColor> entries_;  // Capacity entries
    int count_ = 0;
    bool sorted_ = false;
};

class TGIFGlobalColorMap : public TGIFColorMap {
public:
    explicit TGIFGlobalColorMap(TGIFHeader& header) : header_(header) {}
    TGIFHeader& Header() const { return header_; }

    bool Optimize() override;
    void Warning(TGIFSeverity severity, const std::string& message) const override;
    void BuildHistogram(THistogram256& histogram) const override { DoBuildHistogram(histogram); }
    // Also moves the background colour index with its colour.
    void MapImages(const std::array<uint8_t, 256>& map) override;
    void Changed() override;

protected:
    std::vector<TGIFSubImage*> UsingFrames() const override;
    std::vector<int> ReferencedIndices() const override;

private:
    TGIFHeader& header_;
};

class TGIFLocalColorMap : public TGIFColorMap {
public:
    explicit TGIFLocalColorMap(TGIFSubImage& frame) : frame_(frame) {}
    TGIFSubImage& OwnerFrame() const { return frame_; }

    bool Optimize() override { return DoOptimize(); }
    void Warning(TGIFSeverity severity, const std::string& message) const override;
    void BuildHistogram(THistogram256& histogram) const override { DoBuildHistogram(histogram); }
    void MapImages(const std::array<uint8_t, 256>& map) override { DoMapImages(map); }
    void Changed() override;

protected:
    std::vector<TGIFSubImage*> UsingFrames() const override { return {&frame_}; }

private:
    TGIFSubImage& frame_;
};

} // namespace vermaline
