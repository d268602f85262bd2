/*
 * Turns a frame's decoded one-byte pixel indices into a cached 8-bit bitmap, either copied row by
 * row under the frame's palette or dithered through a colour lookup. When a mask is pending, a
 * 1-bit transparency mask is built alongside. TGIFSubImage::GetBitmap picks the path from the
 * owner's dither setting and wraps it in progress reports; bitmap_, mask_, maskPending_ and
 * cachedPalette_ are the state these methods share, and FreeBitmap, FreeMask and SetPalette reset
 * it. A frame's palette comes from its rendering, then its cache, then its own table, then the
 * image. The image's bitmap is a copy of the first frame when that frame matches the screen size,
 * and otherwise is that frame drawn into a screen-sized bitmap.
 */
#include "gif/gif_render.h"

#include <cstring>

#include "platform/image/canvas.h"
#include "base/exceptions.h"
#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_messages.h"
#include "reduce/dib.h"
#include "reduce/floyd_steinberg_ditherer.h"
#include "reduce/netscape_color_lookup.h"
#include "reduce/palettes.h"

namespace vermaline {

std::array<TGIFColor, 256> IndexColors(const TGIFColorMap& table) {
    std::array<TGIFColor, 256> colors{};
    const int count = table.EntryCount();
    for (int i = 0; i < 256; ++i) {
        const uint8_t level = static_cast<uint8_t>(i);
        // With a 4-entry table, index 7 reads entry 0 and index 2 reads entry 2; with an empty
        // table, index 7 becomes {7, 7, 7}.
        colors[static_cast<size_t>(i)] = count == 0 ? TGIFColor{level, level, level} : table.Entry(i < count ? i : 0);
    }
    return colors;
}

namespace {

// The mask: pf1bit, index 1 (white) where the pixel is transparent, all clear to begin with.
std::unique_ptr<TBitmap> NewMask(int width, int height) {
    static constexpr TPaletteEntry blackWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    auto mask = std::make_unique<TBitmap>();
    mask->Reset(width, height, TPixelFormat::pf1bit, blackWhite);
    // The whole stride is cleared, so padding bytes past the last pixel start at zero as well.
    for (int y = 0; y < height; ++y) std::memset(mask->ScanLine(y), 0, mask->RowStride());
    return mask;
}

// Bits run from the most significant bit of each byte: x = 10 sets 0x20 in byte 1 of the row.
void SetMaskBit(TBitmap& mask, int x, int y) { mask.ScanLine(y)[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8)); }

bool AnyBitSet(const TBitmap& mask) {
    // Only the bytes that hold pixels are tested, so padding cannot count as a set bit: a width of
    // 10 tests 2 bytes per row.
    const size_t used = (static_cast<size_t>(mask.Width()) + 7) / 8;
    for (int y = 0; y < mask.Height(); ++y) {
        const uint8_t* row = mask.ScanLine(y);
        for (size_t i = 0; i < used; ++i)
            if (row[i] != 0) return true;
    }
    return false;
}

void ReportRow(TGIFImage& image, int y, int height) {
    // One report every 32 rows; row 64 of 200 reports MulDiv(64, 100, 200) = 32 percent.
    if (y % 32 == 0)
        image.Progress(TProgressStage::psRunning, static_cast<uint8_t>(MulDiv(y, 100, height)), false, TRect{},
                       sProgressRendering);
}

} // namespace

// ---- Frame rendering --------------------------------------------------------------------------

TBitmap* TGIFSubImage::GetBitmap() {
    // A cached rendering is returned without rendering again. An empty frame is not rendered and
    // returns whatever is cached, which may be null.
    if (bitmap_ || Empty()) return bitmap_.get();
    TGIFImage& image = OwnerImage();
    image.Progress(TProgressStage::psStarting, 0, false, TRect{}, sProgressRendering);
    uint8_t percent = 0;
    // If EAbort is raised, bitmap_ is not assigned and percent stays 0, so the ending report shows
    // 0 and the cached value (possibly null) is returned. Any other exception sends the ending
    // report and then propagates.
    try {
        bitmap_ = image.GetDoDither() ? DoGetDitherBitmap() : DoGetBitmap();
        percent = 100;
    } catch (const EAbort&) {
        // A progress handler stopped the rendering: there is nothing to draw.
    } catch (...) {
        image.Progress(TProgressStage::psEnding, 0, image.PaletteModified, TRect{}, sProgressRendering);
        throw;
    }
    image.Progress(TProgressStage::psEnding, percent, image.PaletteModified, TRect{}, sProgressRendering);
    // Observers are notified after rendering only when the image's PaletteModified flag is set.
    if (image.PaletteModified) image.Changed();
    return bitmap_.get();
}

std::unique_ptr<TBitmap> TGIFSubImage::NewEmptyRendering() {
    // A blank 8-bit bitmap of the frame's size under the frame's palette, used when the frame has
    // no pixels.
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(TPixelFormat::pf8bit);
    bitmap->SetPalette(CopyPalette(GetPalette()));
    bitmap->SetSize(Width(), Height());
    return bitmap;
}

std::unique_ptr<TBitmap> TGIFSubImage::NewPendingMask() {
    // The pending flag is cleared even when no mask is built. Only a transparent frame with a
    // control extension and no existing mask gets a new mask, and FreeMask makes it pending again.
    const bool buildMask = maskPending_ && transparentFlag_ && controlExtension_ && !mask_;
    maskPending_ = false;
    return buildMask ? NewMask(Width(), Height()) : nullptr;
}

std::unique_ptr<TBitmap> TGIFSubImage::DoGetBitmap() {
    if (Empty()) return NewEmptyRendering();
    auto bitmap = std::make_unique<TBitmap>();
    TGIFImage& image = OwnerImage();
    TDIBWriter writer(*bitmap, TPixelFormat::pf8bit, Width(), Height(), GetPalette());

    // Without a control extension no mask is built, so the 0 used in that case is never compared.
    const uint8_t t = controlExtension_ ? controlExtension_->GetTransparentColorIndex() : 0;
    std::unique_ptr<TBitmap> mask = NewPendingMask();

    const size_t width = static_cast<size_t>(Width());
    for (int y = 0; y < Height(); ++y) {
        ReportRow(image, y, Height());
        const uint8_t* row = pixels_.data() + static_cast<size_t>(y) * width;
        // Indices are copied unchanged, so they select entries of the palette given to the writer.
        std::memcpy(writer.RowAddress(y), row, width);
        if (mask)
            for (size_t x = 0; x < width; ++x)
                if (row[x] == t) SetMaskBit(*mask, static_cast<int>(x), y);
    }
    writer.Commit();
    // A mask with no bit set is dropped, so HasMask is false for frames whose transparent index
    // never occurs.
    if (mask && AnyBitSet(*mask)) mask_ = std::move(mask);
    return bitmap;
}

std::unique_ptr<TBitmap> TGIFSubImage::DoGetDitherBitmap() {
    if (Empty()) return NewEmptyRendering();
    auto bitmap = std::make_unique<TBitmap>();
    TGIFImage& image = OwnerImage();
    TNetscapeColorLookup lookup;
    TFloydSteinbergDitherer ditherer(Width(), lookup);
    TDIBWriter writer(*bitmap, TPixelFormat::pf8bit, Width(), Height(), GetPalette());
    // Each pixel's index is turned into RGB through IndexColors, so an index beyond the active
    // table dithers as entry 0.
    const std::array<TGIFColor, 256> colors = IndexColors(ActiveColorMap());

    const uint8_t t = controlExtension_ ? controlExtension_->GetTransparentColorIndex() : 0;
    std::unique_ptr<TBitmap> mask = NewPendingMask();
    uint8_t fill = 0;
    // Transparent pixels keep the lookup's index for the transparent colour, filled in before the
    // row is dithered.
    if (mask) {
        uint8_t r, g, b;
        const TGIFColor& c = colors[t];
        fill = lookup.MapColor(c.Red, c.Green, c.Blue, r, g, b);
    }

    const size_t width = static_cast<size_t>(Width());
    for (int y = 0; y < Height(); ++y) {
        ReportRow(image, y, Height());
        const uint8_t* row = pixels_.data() + static_cast<size_t>(y) * width;
        uint8_t* out = writer.RowAddress(y);
        if (mask) std::memset(out, fill, width);
        // The ditherer holds the column position. The loop asks it for each column and ends when
        // the column leaves 0..RowWidth−1, so it follows whatever order the ditherer walks.
        for (int c = ditherer.CurrentColumn(); c >= 0 && c < ditherer.RowWidth(); c = ditherer.CurrentColumn()) {
            const uint8_t p = row[c];
            // A transparent pixel is not passed to DitherPixel, so it keeps the fill value; the
            // column has to be advanced explicitly, or the loop would read the same column again.
            if (mask && p == t) {
                SetMaskBit(*mask, c, y);
                ditherer.AdvanceColumn();
                continue;
            }
            const TGIFColor& color = colors[p];
            uint8_t r, g, b;
            out[c] = ditherer.DitherPixel(color.Red, color.Green, color.Blue, r, g, b);
        }
        // The row is closed in the ditherer before the next row starts.
        ditherer.EndRow();
    }
    writer.Commit();
    if (mask && AnyBitSet(*mask)) mask_ = std::move(mask);
    return bitmap;
}

bool TGIFSubImage::HasMask() {
    // Masks are only made during rendering, so a pending mask on a transparent frame forces the
    // cached rendering to be dropped and rebuilt.
    if (maskPending_ && transparentFlag_) {
        FreeBitmap();
        GetBitmap();
    }
    return mask_ != nullptr;
}

void TGIFSubImage::FreeBitmap() { bitmap_.reset(); }

void TGIFSubImage::FreeMask() {
    // Dropping the mask marks it pending, so the next rendering or HasMask builds it again.
    mask_.reset();
    maskPending_ = true;
}

HPALETTE TGIFSubImage::GetPalette() {
    // A rendering's palette takes precedence over the cache, since the pixels were written against
    // it.
    if (bitmap_)
        if (HPALETTE palette = bitmap_->Palette()) return palette;
    if (cachedPalette_) return cachedPalette_;
    if (OwnerImage().GetDoDither())
        cachedPalette_ = WebPalette();
    else if (colorMap_.EntryCount() > 0)
        cachedPalette_ = colorMap_.ExportPalette();
    else if (OwnerImage().Header().ColorMap().EntryCount() == 0)
        // No table at all: each index is the grey of its own level, as Pillow draws such files
        // (not kept: a global table added later takes over).
        return GrayRampPalette();
    else
        return OwnerImage().GetPalette();
    return cachedPalette_;
}

void TGIFSubImage::SetPalette(const HPALETTE& palette) {
    // Assigning the current handle again does nothing, so the rendering survives.
    if (palette == cachedPalette_) return;
    cachedPalette_ = palette;
    // A cached rendering carries the palette it was made with.
    if (bitmap_) {
        FreeBitmap();
        TGIFImage& image = OwnerImage();
        image.PaletteModified = true;
        image.Changed();
    }
}

// ---- Image rendering --------------------------------------------------------------------------

HPALETTE TGIFImage::GetPalette() {
    // A second call while a lookup is still running fails with the no-colour-table error instead
    // of recursing. Release clears the flag on every return and on exceptions.
    if (paletteLookupBusy_) RaiseGifError(sNoColorTable);
    paletteLookupBusy_ = true;
    struct Release {
        bool& busy;
        ~Release() { busy = false; }
    } release{paletteLookupBusy_};
    if (bitmap_)
        if (HPALETTE palette = bitmap_->Palette()) return palette;
    if (cachedPalette_) return cachedPalette_;
    if (GetDoDither()) {
        cachedPalette_ = WebPalette();
        return cachedPalette_;
    }
    if (header_.ColorMap().EntryCount() > 0) {
        cachedPalette_ = header_.ColorMap().ExportPalette();
        return cachedPalette_;
    }
    // Without a global table, the first frame's palette is used and is not cached here.
    if (frames_.Count() > 0) return frames_.Image(0)->GetPalette();
    // No global table and no frames: there is no palette.
    return nullptr;
}

void TGIFImage::SetPalette(HPALETTE palette) {
    if (palette == cachedPalette_) return;
    cachedPalette_ = std::move(palette);
    // A cached image bitmap was built with the old palette, so it is dropped and observers are
    // told.
    if (bitmap_) {
        FreeBitmap();
        PaletteModified = true;
        Changed();
    }
}

TBitmap* TGIFImage::NewBitmap() {
    // An existing bitmap is reused. A new one takes the screen size and the image palette and
    // passes its changes on to the image.
    if (bitmap_) return bitmap_.get();
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPalette(CopyPalette(GetPalette()));
    bitmap->SetSize(Width(), Height());
    bitmap->OnChange = [this](TGraphic&) { Changed(); };
    bitmap_ = std::move(bitmap);
    return bitmap_.get();
}

TBitmap* TGIFImage::GetBitmap() {
    // An image without frames has nothing to draw.
    if (frames_.Count() == 0) return nullptr;
    if (bitmap_) return bitmap_.get();
    TGIFSubImage& first = *frames_.Image(0);
    // A first frame exactly the size of the screen is copied from its own rendering; any other
    // first frame is drawn into a screen-sized bitmap.
    if (first.Width() == Width() && first.Height() == Height()) {
        TBitmap* rendering = first.GetBitmap();
        // With an aborted or empty rendering no bitmap is kept, so a later call tries again.
        if (!rendering) return nullptr;
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->Assign(*rendering);
        bitmap->OnChange = [this](TGraphic&) { Changed(); };
        bitmap_ = std::move(bitmap);
        return bitmap_.get();
    }
    TBitmap* bitmap = NewBitmap();
    first.Draw(bitmap->Canvas(), Rect(0, 0, bitmap->Width(), bitmap->Height()), false, false);
    return bitmap;
}

void TGIFImage::FreeBitmap() {
    // A painter painting into the bitmap stops before the bitmap goes.
    if (bitmap_) StopPaintersOn(bitmap_.get());
    bitmap_.reset();
}

} // namespace vermaline
