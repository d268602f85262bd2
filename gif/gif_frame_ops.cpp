/*
 * Implements TGIFSubImage::Crop and Merge, which rewrite a frame's pixels to make the image
 * smaller, together with the colour-table helpers that Merge needs. Crop trims a transparent frame
 * to the bounding box of its non-transparent pixels, or clears the frame when there are none.
 * Merge turns into transparency every overlapping pixel that shows the same colour as the previous
 * frame, which must still be on screen, adding a transparent colour and a graphic control
 * extension when the frame lacks them. Both discard the frame's cached bitmap and mask once the
 * pixels change.
 */
#include "gif/gif_frame_ops.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_render.h"

namespace vermaline {

namespace {

// A linear scan of all pixels. True if any pixel uses the index.
bool UsesIndex(const TGIFSubImage& frame, uint8_t index) {
    const uint8_t* pixels = frame.PixelData();
    return std::find(pixels, pixels + frame.PixelDataSize(), index) != pixels + frame.PixelDataSize();
}

// A frame without a graphic control extension counts as staying on screen.
bool DisposesAway(const TGIFSubImage& frame) {
    const TGIFGraphicControlExtension* gce = frame.ControlExtension();
    if (!gce) return false;
    const TDisposalMethod disposal = gce->GetDisposal();
    return disposal == TDisposalMethod::dmBackground || disposal == TDisposalMethod::dmPrevious;
}

} // namespace

bool CanAddTransparentColor(const TGIFSubImage& frame) {
    const int local = frame.ColorMap().EntryCount();
    // A local table decides on its own. For example, 255 entries still has room and 256 does not.
    // Without one, the global table must be non-empty and below 256.
    if (local > 0) return local < 256;
    const int global = frame.OwnerImage().Header().ColorMap().EntryCount();
    return global > 0 && global < 256;
}

uint8_t PickTransparentIndex(TGIFSubImage& frame) {
    // Always adds a new entry without checking the size. Merge calls this only after
    // CanAddTransparentColor or a transparent frame has made room certain.
    if (frame.ColorMap().EntryCount() > 0) return static_cast<uint8_t>(frame.ColorMap().Add(clBlack));
    // Reusing another frame's transparent index saves a table entry, but only when no opaque
    // pixel of this frame has that index: it would turn transparent too.
    for (const TGIFSubImage* other : frame.OwnerImage().Images().Frames()) {
        // Only transparent frames that have a control extension and no local table qualify, so
        // their index refers to the global table this frame also reads.
        if (other == &frame || !other->TransparentFlag() || !other->ControlExtension() ||
            other->ColorMap().EntryCount() > 0)
            continue;
        const uint8_t index = other->ControlExtension()->GetTransparentColorIndex();
        if (!UsesIndex(frame, index)) return index;
    }
    return static_cast<uint8_t>(frame.OwnerImage().GlobalColorMap().Add(clBlack));
}

void TGIFSubImage::Crop() {
    // Only transparent frames can be cropped, since the transparent index is what marks the pixels
    // to trim.
    if (Empty() || !transparentFlag_ || !controlExtension_) return;
    const uint8_t t = controlExtension_->GetTransparentColorIndex();
    const int width = Width(), height = Height();
    const auto pixel = [&](int x, int y) { return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; };
    int first = -1, last = -1;
    // Scans columns from the left, top to bottom. The outer condition stops at the first column
    // holding any non-transparent pixel.
    for (int x = 0; x < width && first < 0; ++x)
        for (int y = 0; y < height; ++y)
            if (pixel(x, y) != t) {
                first = x;
                break;
            }
    if (first < 0) {
        // Every pixel is transparent, so the frame has no visible content and is emptied.
        Clear();
        return;
    }
    // Scanning from the right stops at first at the latest, because that column is known to hold a
    // non-transparent pixel.
    for (int x = width - 1; x >= first && last < 0; --x)
        for (int y = 0; y < height; ++y)
            if (pixel(x, y) != t) {
                last = x;
                break;
            }
    int top = -1, bottom = -1;
    // Rows are checked only within the column range already found. That cannot miss a pixel,
    // because every non-transparent pixel lies in those columns.
    for (int y = 0; y < height && top < 0; ++y)
        for (int x = first; x <= last; ++x)
            if (pixel(x, y) != t) {
                top = y;
                break;
            }
    for (int y = height - 1; y >= top && bottom < 0; --y)
        for (int x = first; x <= last; ++x)
            if (pixel(x, y) != t) {
                bottom = y;
                break;
            }
    // Example: a 10x8 frame whose opaque pixels occupy columns 3 to 5 and rows 2 to 4 becomes 3x3,
    // moved to Left+3 and Top+2.
    const int newWidth = last - first + 1, newHeight = bottom - top + 1;
    // Each kept row is copied as one contiguous run starting at column first of the old row.
    std::vector<uint8_t> box(static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight));
    for (int y = 0; y < newHeight; ++y)
        std::memcpy(box.data() + static_cast<size_t>(y) * static_cast<size_t>(newWidth),
                    pixels_.data() + static_cast<size_t>(top + y) * static_cast<size_t>(width) + static_cast<size_t>(first),
                    static_cast<size_t>(newWidth));
    // The box lies inside the old frame, so the logical screen already covers it.
    descriptor_.Left = static_cast<uint16_t>(Left() + first);
    descriptor_.Top = static_cast<uint16_t>(Top() + top);
    descriptor_.Width = static_cast<uint16_t>(newWidth);
    descriptor_.Height = static_cast<uint16_t>(newHeight);
    pixels_ = std::move(box);
    // The cached images were built from the old pixels and size.
    FreeBitmap();
    FreeMask();
}

void TGIFSubImage::Merge(TGIFSubImage* previous) {
    // The previous frame must remain visible under this one. If it is disposed to the background
    // or the previous state, its pixels cannot stand in for this frame's.
    if (Empty() || !previous || previous->Empty() || DisposesAway(*previous)) return;
    // Bounds are in screen coordinates, so only the shared rectangle can hold matching pixels.
    const TRect overlap = IntersectRect(GetBoundsRect(), previous->GetBoundsRect());
    if (overlap.IsEmpty()) return;
    const bool wasTransparent = transparentFlag_ && controlExtension_;
    // d is the transparent index to write, or -1 while none has been chosen yet.
    int d = -1;
    if (wasTransparent)
        d = controlExtension_->GetTransparentColorIndex();
    else if (!CanAddTransparentColor(*this))
        return;
    const bool previousTransparent = previous->transparentFlag_ && previous->controlExtension_;
    // If the previous frame is not transparent, s is unused because previousTransparent guards
    // every comparison with it.
    const uint8_t s = previousTransparent ? previous->controlExtension_->GetTransparentColorIndex() : 0;

    const TGIFColorMap& ownTable = ActiveColorMap();
    const TGIFColorMap& previousTable = previous->ActiveColorMap();
    // When both frames read the same table, equal indices mean equal colours without looking at
    // the table.
    const bool sameTable = &ownTable == &previousTable;
    // Colours of both tables by index; an index beyond a table reads as its entry 0.
    std::array<TGIFColor, 256> ownColors = IndexColors(ownTable);
    const std::array<TGIFColor, 256> previousColors = IndexColors(previousTable);

    for (int y = overlap.Top; y < overlap.Bottom; ++y) {
        // Screen rows are turned into each frame's own rows by subtracting that frame's Top, and
        // columns likewise by subtracting Left.
        uint8_t* row = GetScanline(y - Top());
        const uint8_t* previousRow = previous->GetScanline(y - previous->Top());
        for (int x = overlap.Left; x < overlap.Right; ++x) {
            uint8_t& p = row[x - Left()];
            const uint8_t q = previousRow[x - previous->Left()];
            // Pixels already transparent stay as they are. A pixel over a transparent previous
            // pixel must stay opaque, because nothing from the previous frame shows there.
            if ((d >= 0 && p == d) || (previousTransparent && q == s)) continue;
            if ((sameTable && p == q) || ownColors[p] == previousColors[q]) {
                // The transparent index is chosen only on the first match, so a frame with no
                // matching pixels gains no new table entry.
                if (d < 0) {
                    d = PickTransparentIndex(*this);
                    // The new entry may have changed the table this frame reads.
                    ownColors = IndexColors(ActiveColorMap());
                }
                p = static_cast<uint8_t>(d);
            }
        }
    }
    // Only transparency this call introduced needs recording; an already transparent frame keeps
    // its existing index.
    if (!wasTransparent && d >= 0) {
        if (!controlExtension_) {
            // The constructor links itself as the frame's control extension when none exists. The
            // assignment below sets the same pointer, and extensions_ takes ownership.
            auto control = std::make_unique<TGIFGraphicControlExtension>(*this);
            controlExtension_ = control.get();
            extensions_.Add(std::move(control));
        }
        // SetTransparent also sets the frame's transparent flag. SetTransparentColorIndex then
        // checks d against the active table.
        controlExtension_->SetTransparent(true);
        controlExtension_->SetTransparentColorIndex(static_cast<uint8_t>(d));
    }
    FreeBitmap();
    FreeMask();
}

} // namespace vermaline
