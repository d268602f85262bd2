/*
 * MaskedStretchBlt copies the source into a 32-bit bitmap with alpha, zeroing alpha where the
 * 1-bit mask is set, and lets the canvas composite it. A frame's Draw either scales its rectangle
 * from screen to target or, when tiling, passes the target unchanged. StretchDraw picks a masked
 * or a plain drawer and runs it once or for each tile. TGIFImage::Draw guards against re-entry and
 * sends multi-frame animated images to DrawAnimated and everything else to the first frame.
 */
#include "gif/gif_draw.h"

#include <functional>

#include "gif/gif_image.h"

namespace vermaline {

void MaskedStretchBlt(TCanvas& destination, const TRect& rect, const TBitmap& source, const TBitmap& mask) {
    if (source.Empty() || rect.IsEmpty()) return;
    // The canvas composites bitmaps that carry alpha: the source becomes opaque where the mask
    // is clear and fully transparent where it is set, which keeps the destination there at any
    // scale (exactly at 1:1, with smooth edges when stretched).
    const int width = source.Width(), height = source.Height();
    TBitmap work(width, height, TPixelFormat::pf32bit);
    work.SetAlphaChannel(true);
    // Only a 1-bit mask is applied; any other mask format draws the source opaque.
    const bool masked = mask.PixelFormat() == TPixelFormat::pf1bit;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = work.ScanLine(y);
        source.ReadRowBGRA(y, row);
        // Rows below the mask's height keep the alpha read from the source.
        if (!masked || y >= mask.Height()) continue;
        const uint8_t* bits = mask.ScanLine(y);
        for (int x = 0; x < width && x < mask.Width(); ++x)
            if ((bits[x / 8] >> (7 - x % 8)) & 1) row[static_cast<size_t>(x) * 4 + 3] = 0;
    }
    destination.DrawBitmap(rect, work);
}

namespace {

// Calls draw for the frame's rectangle in every tile of the logical screen that starts within
// rect.
void ForEachTile(const TGIFSubImage& frame, const TRect& rect, const std::function<void(const TRect&)>& draw) {
    const TGIFImage& image = frame.OwnerImage();
    const int64_t stepX = image.Width(), stepY = image.Height();
    if (stepX <= 0 || stepY <= 0) return;
    // Tiles step by the logical screen size from the rect's origin plus the frame offset: rect 0
    // to 100, screen width 40, frame left 5 give lefts 5, 45 and 85; 64-bit sums keep the steps
    // from overflowing.
    for (int64_t left = int64_t(rect.Left) + frame.Left(); left < rect.Right; left += stepX)
        for (int64_t top = int64_t(rect.Top) + frame.Top(); top < rect.Bottom; top += stepY)
            draw(Bounds(static_cast<int32_t>(left), static_cast<int32_t>(top), frame.Width(), frame.Height()));
}

} // namespace

TRect TGIFSubImage::ScaleRect(const TRect& rect) const {
    const TGIFImage& image = OwnerImage();
    const int32_t w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
    const int32_t sw = image.Width(), sh = image.Height();
    // Maps the frame's screen position into rect: a frame at left 10 on a 100-wide screen drawn
    // into a 200-wide rect starts at 20.
    return {rect.Left + MulDiv(Left(), w, sw), rect.Top + MulDiv(Top(), h, sh),
            rect.Left + MulDiv(Left() + Width(), w, sw), rect.Top + MulDiv(Top() + Height(), h, sh)};
}

void TGIFSubImage::Draw(TCanvas& canvas, const TRect& rect, bool doTransparent, bool doTile) {
    // Tiles are laid out at screen size, so a tiled draw keeps rect unscaled.
    StretchDraw(canvas, doTile ? rect : ScaleRect(rect), doTransparent, doTile);
}

void TGIFSubImage::StretchDraw(TCanvas& canvas, const TRect& rect, bool doTransparent, bool doTile) {
    std::function<void(const TRect&)> draw;
    // Masking applies only when asked for, when the frame is transparent and when a mask exists.
    if (doTransparent && transparentFlag_ && HasMask()) {
        draw = [&](const TRect& r) {
            if (TBitmap* bitmap = GetBitmap(); bitmap && mask_) MaskedStretchBlt(canvas, r, *bitmap, *mask_);
        };
    } else {
        draw = [&](const TRect& r) {
            if (TBitmap* bitmap = GetBitmap()) canvas.StretchDraw(r, *bitmap);
        };
    }
    if (doTile)
        ForEachTile(*this, rect, draw);
    else
        draw(rect);
}

} // namespace vermaline

namespace vermaline {

void TGIFImage::Draw(TCanvas& canvas, const TRect& rect) {
    // drawBusy_ stops a draw from re-entering itself; the Release guard clears it on every exit,
    // including the animated return and exceptions.
    if (drawBusy_ || frames_.Count() == 0) return;
    drawBusy_ = true;
    struct Release {
        bool& busy;
        ~Release() { busy = false; }
    } release{drawBusy_};
    if (frames_.Count() > 1 && DrawOptions.Contains(TGIFDrawOption::goAnimate)) {
        DrawAnimated(canvas, rect);
        return;
    }
    frames_.Image(0)->Draw(canvas, rect, DrawOptions.Contains(TGIFDrawOption::goTransparent),
                           DrawOptions.Contains(TGIFDrawOption::goTile));
}

} // namespace vermaline
