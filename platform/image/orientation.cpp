#include "platform/image/orientation.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/image/bitmap.h"
#include "platform/image/canvas.h"

namespace vermaline {

namespace {

// The graphic at its own size as a bitmap: a bitmap as it is (its pixel format, palette and
// alpha), any other graphic drawn at 24 bits.
std::unique_ptr<TBitmap> StoredBitmap(TGraphic& graphic) {
    if (auto* bitmap = dynamic_cast<TBitmap*>(&graphic)) {
        auto copy = std::make_unique<TBitmap>();
        copy->Assign(*bitmap);
        return copy;
    }
    auto stored = std::make_unique<TBitmap>(graphic.Width(), graphic.Height(), TPixelFormat::pf24bit);
    stored->Canvas().StretchDraw(Rect(0, 0, graphic.Width(), graphic.Height()), graphic);
    return stored;
}

// Mirrors and turns the bitmap in place, whatever its pixel format.
void TurnUpright(TBitmap& bitmap, int orientation) {
    const uint32_t w = static_cast<uint32_t>(bitmap.Width()), h = static_cast<uint32_t>(bitmap.Height());
    const unsigned bits = static_cast<unsigned>(bitmap.BitsPerPixel());
    const size_t stride = bitmap.RowStride();
    std::vector<uint8_t> stored(stride * h);
    for (uint32_t y = 0; y < h; ++y) std::memcpy(&stored[y * stride], bitmap.ScanLine(static_cast<int>(y)), stride);
    // 5 to 8: the stored rows are the picture's columns.
    const bool transposed = SwapsSides(orientation);
    if (transposed) bitmap.SetSize(static_cast<int>(h), static_cast<int>(w));
    const uint32_t targetWidth = transposed ? h : w, targetHeight = transposed ? w : h;
    // In blocks of 64 × 64 pixels, so that a turn reads the stored rows a few cache lines at a
    // time instead of one pixel from every row.
    constexpr uint32_t kBlock = 64;
    for (uint32_t blockY = 0; blockY < targetHeight; blockY += kBlock)
    for (uint32_t blockX = 0; blockX < targetWidth; blockX += kBlock)
    for (uint32_t ty = blockY; ty < std::min(targetHeight, blockY + kBlock); ++ty) {
        uint8_t* line = bitmap.ScanLine(static_cast<int>(ty));
        for (uint32_t tx = blockX; tx < std::min(targetWidth, blockX + kBlock); ++tx) {
            // The stored pixel shown at (tx, ty): 2 mirrors, 3 turns by half, 4 flips; 5 is the
            // transposition, 6 turns a quarter clockwise, 7 transposes across the other
            // diagonal, 8 turns a quarter counter-clockwise.
            uint32_t sx = tx, sy = ty;
            switch (orientation) {
            case 2: sx = w - 1 - tx; break;
            case 3: sx = w - 1 - tx; sy = h - 1 - ty; break;
            case 4: sy = h - 1 - ty; break;
            case 5: sx = ty; sy = tx; break;
            case 6: sx = ty; sy = h - 1 - tx; break;
            case 7: sx = w - 1 - ty; sy = h - 1 - tx; break;
            default: sx = w - 1 - ty; sy = tx; break;
            }
            const uint8_t* from = &stored[sy * stride];
            if (bits >= 8) {
                // Fixed-size copies for the common pixel sizes.
                uint8_t* to = line + size_t(tx) * (bits / 8);
                from += size_t(sx) * (bits / 8);
                switch (bits) {
                case 8: *to = *from; break;
                case 24: std::memcpy(to, from, 3); break;
                case 32: std::memcpy(to, from, 4); break;
                default: std::memcpy(to, from, bits / 8); break;
                }
            } else {
                const unsigned perByte = 8 / bits, mask = (1u << bits) - 1;
                const unsigned value = (from[sx / perByte] >> (8 - bits - (sx % perByte) * bits)) & mask;
                const unsigned shift = 8 - bits - (tx % perByte) * bits;
                uint8_t& target = line[tx / perByte];
                target = static_cast<uint8_t>((target & ~(mask << shift)) | (value << shift));
            }
        }
    }
}

} // namespace

std::unique_ptr<TBitmap> UprightBitmap(TGraphic& graphic, int orientation) {
    std::unique_ptr<TBitmap> bitmap = StoredBitmap(graphic);
    if (orientation >= 2 && orientation <= 8) TurnUpright(*bitmap, orientation);
    return bitmap;
}

std::vector<uint8_t> UprightExif(std::span<const uint8_t> exif) {
    if (exif.empty()) return {};
    ExifData* data = exif_data_new_from_data(exif.data(), static_cast<unsigned>(std::min<size_t>(exif.size(), 65533)));
    if (!data) return {};
    if (ExifEntry* entry = exif_data_get_entry(data, EXIF_TAG_ORIENTATION);
        entry && entry->format == EXIF_FORMAT_SHORT && entry->size >= 2)
        exif_set_short(entry->data, exif_data_get_byte_order(data), 1);
    unsigned char* saved = nullptr;
    unsigned length = 0;
    exif_data_save_data(data, &saved, &length);
    exif_data_unref(data);
    std::vector<uint8_t> result(saved, saved + (saved ? length : 0));
    std::free(saved);
    return result;
}

int ExifOrientation(std::span<const uint8_t> jpeg) {
    // libexif finds the APP1 segment itself when given the file from its start.
    ExifData* exif = exif_data_new_from_data(jpeg.data(), static_cast<unsigned>(std::min<size_t>(jpeg.size(), 1u << 30)));
    if (!exif) return 1;
    int orientation = 1;
    if (ExifEntry* entry = exif_data_get_entry(exif, EXIF_TAG_ORIENTATION);
        entry && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->size >= 2) {
        const int value = exif_get_short(entry->data, exif_data_get_byte_order(exif));
        if (value >= 1 && value <= 8) orientation = value;
    }
    exif_data_unref(exif);
    return orientation;
}

} // namespace vermaline
