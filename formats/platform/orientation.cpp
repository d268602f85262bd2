#include "formats/platform/orientation.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "formats/platform/bitmap.h"
#include "formats/platform/canvas.h"

namespace vermaline {

namespace {

// The stored pixel that lands at (x, y) of the upright picture, for a stored picture of
// width w and height h.
struct TSourcePixel {
    int X, Y;
};

TSourcePixel StoredPixel(int orientation, int x, int y, int w, int h) {
    switch (orientation) {
    case 2: return {w - 1 - x, y};                 // mirrored left to right
    case 3: return {w - 1 - x, h - 1 - y};         // turned half a turn
    case 4: return {x, h - 1 - y};                 // mirrored top to bottom
    case 5: return {y, x};                         // transposed
    case 6: return {y, h - 1 - x};                 // to be turned a quarter clockwise
    case 7: return {w - 1 - y, h - 1 - x};         // transversed
    case 8: return {w - 1 - y, x};                 // to be turned a quarter anticlockwise
    default: return {x, y};
    }
}

// The graphic at its own size as a bitmap of 3 or 4 bytes a pixel.
std::unique_ptr<TBitmap> StoredBitmap(TGraphic& graphic) {
    if (auto* bitmap = dynamic_cast<TBitmap*>(&graphic); bitmap && bitmap->AlphaChannel()) {
        auto copy = std::make_unique<TBitmap>();
        copy->Assign(*bitmap);
        return copy;
    }
    auto stored = std::make_unique<TBitmap>(graphic.Width(), graphic.Height(), TPixelFormat::pf24bit);
    stored->Canvas().StretchDraw(Rect(0, 0, graphic.Width(), graphic.Height()), graphic);
    return stored;
}

} // namespace

std::unique_ptr<TBitmap> UprightBitmap(TGraphic& graphic, int orientation) {
    std::unique_ptr<TBitmap> stored = StoredBitmap(graphic);
    if (orientation < 2 || orientation > 8) return stored;
    const int w = stored->Width(), h = stored->Height();
    const bool alpha = stored->AlphaChannel();
    const int bytes = alpha ? 4 : 3;
    const bool swap = SwapsSides(orientation);
    auto upright = std::make_unique<TBitmap>(swap ? h : w, swap ? w : h, alpha ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
    upright->SetAlphaChannel(alpha);
    for (int y = 0; y < upright->Height(); ++y) {
        uint8_t* row = upright->ScanLine(y);
        for (int x = 0; x < upright->Width(); ++x) {
            const TSourcePixel s = StoredPixel(orientation, x, y, w, h);
            std::memcpy(row + x * bytes, stored->ScanLine(s.Y) + s.X * bytes, bytes);
        }
    }
    return upright;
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
