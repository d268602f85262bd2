/*
 * Holds the logical screen's width, height, flags byte, background index and aspect ratio,
 * together with the global colour table that it owns. Most setters store values directly; only the
 * background index is checked against the table.
 */
#pragma once
// The header: logical screen descriptor and global colour table.
#include <cstdint>

#include "gif/gif_color_map.h"
#include "gif/gif_item.h"

namespace vermaline {

class TGIFHeader : public TGIFItem {
public:
    // The table is handed this header as its owner. It is declared last, so it is also constructed
    // after the plain fields.
    explicit TGIFHeader(TGIFImage& owner) : TGIFItem(owner), colorMap_(*this) {}

    void Clear();
    void Assign(const TGIFHeader& source);
    void Assign(const TGIFColorMap& source);
    TGIFVersion GetVersion() const override;
    // Recomputes the flags byte from the global table and the image.
    void Prepare();
    void SaveToStream(TStream& stream) override;
    void LoadFromStream(TStream& stream) override;

    TGIFGlobalColorMap& ColorMap() { return colorMap_; }
    const TGIFGlobalColorMap& ColorMap() const { return colorMap_; }
    uint16_t Width() const { return width_; }
    uint16_t Height() const { return height_; }
    void SetWidth(uint16_t value) { width_ = value; }
    void SetHeight(uint16_t value) { height_ = value; }
    uint8_t PackedFields() const { return packed_; }
    uint8_t BackgroundColorIndex() const { return background_; }
    void SetBackgroundColorIndex(uint8_t index);
    // Stores the index without checking it against the table.
    void SetBackgroundColorIndexRaw(uint8_t index) { background_ = index; }
    TColor GetBackgroundColor() const { return colorMap_.GetColor(background_); }
    // The colour goes through AddUnique, and the resulting index then passes the same range check
    // as SetBackgroundColorIndex.
    void SetBackgroundColor(TColor color) { SetBackgroundColorIndex(static_cast<uint8_t>(colorMap_.AddUnique(color))); }
    uint8_t AspectRatio() const { return aspect_; }
    void SetAspectRatio(uint8_t value) { aspect_ = value; }
    int GetBitsPerPixel() const { return colorMap_.GetBitsPerPixel(); }
    // One less than the table's bits per pixel. For example, an 8-bit table gives 7.
    int GetColorResolution() const { return colorMap_.GetBitsPerPixel() - 1; }

private:
    uint16_t width_ = 0;
    uint16_t height_ = 0;
    // Only Clear, Assign and Prepare write this byte. No public setter touches it.
    uint8_t packed_ = 0;
    uint8_t background_ = 0;
    uint8_t aspect_ = 0;
    TGIFGlobalColorMap colorMap_;
};

} // namespace vermaline
