/*
 * Turns graphics into GIF frames and copies frames and whole images. TGIFImage::Assign sends
 * another GIF image to AssignImage, which copies it frame by frame, and any other graphic to
 * AssignSingleFrame, which builds one new frame. TGIFSubImage::Assign sends bitmaps to
 * AssignBitmap and other graphics to AssignGraphic, which first renders them into a bitmap.
 * AssignBitmap keeps 1-, 4- and 8-bit bitmaps as they are and reduces every other format to a
 * palette, then a row importer copies the pixel indices into the frame and fills its local table.
 * A transparency mask then claims one extra table entry and adds a graphic control extension
 * naming it.
 */
#include "gif/gif_import.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/image/canvas.h"
#include "base/exceptions.h"
#include "readers/icon.h"
#include "readers/metafile/metafile.h"
#include "platform/image/picture.h"
#include "platform/system/stream.h"
#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_messages.h"

namespace vermaline {

namespace {

void ReportRow(TGIFSubImage& frame, int y) {
    // Progress goes out every 32 rows as a percentage of the frame's height: row 64 of 200 gives
    // MulDiv(64, 100, 200) = 32.
    if (y % 32 == 0)
        frame.OwnerImage().Progress(TProgressStage::psRunning, static_cast<uint8_t>(MulDiv(y, 100, frame.Height())),
                                    false, TRect{}, sProgressConverting);
}

// The indexed imports take the bitmap's palette as the local table. A palette shorter than the
// indices the rows use is padded with black, so that every pixel names an entry.
void ImportIndexedPalette(TGIFSubImage& frame, const TBitmap& bitmap) {
    frame.ColorMap().ImportPalette(bitmap.Palette());
    // Example: a 4-bit bitmap with a 10-entry palette whose rows use index 12 gets three black
    // entries, 10 to 12.
    int highest = 0;
    const uint8_t* pixels = frame.PixelData();
    // Every stored pixel is scanned for the highest index; an empty frame leaves highest at 0, so
    // the table ends with at least one entry.
    for (uint64_t i = 0; i < frame.PixelDataSize(); ++i) highest = std::max<int>(highest, pixels[i]);
    while (frame.ColorMap().EntryCount() <= highest) frame.ColorMap().Add(clBlack);
}

// The value of each pixel of a mask row: the index for indexed masks, otherwise 1 for any
// colour other than black.
void ReadMaskRow(const TBitmap& mask, int y, std::vector<uint8_t>& values, std::vector<uint8_t>& scratch) {
    const int width = mask.Width();
    const int bits = mask.BitsPerPixel();
    // Indexed rows pack pixels from the most significant bit: with 4 bits, x = 3 starts at bit 12,
    // in byte 1, with shift 8 - 4 - 4 = 0, so it is the low nibble.
    if (bits == 1 || bits == 4 || bits == 8) {
        const uint8_t* row = mask.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const size_t bit = static_cast<size_t>(x) * static_cast<size_t>(bits);
            const int shift = 8 - bits - static_cast<int>(bit % 8);
            values[static_cast<size_t>(x)] = static_cast<uint8_t>((row[bit / 8] >> shift) & ((1 << bits) - 1));
        }
        return;
    }
    // Other formats are read as 4 bytes per pixel; alpha is ignored and any non-zero colour
    // channel counts.
    mask.ReadRowBGRA(y, scratch.data());
    for (int x = 0; x < width; ++x) {
        const uint8_t* p = &scratch[static_cast<size_t>(x) * 4];
        values[static_cast<size_t>(x)] = (p[0] | p[1] | p[2]) != 0 ? 1 : 0;
    }
}

} // namespace

// ---- Rows -----------------------------------------------------------------------------------

void ImportRows8(TGIFSubImage& frame, const TBitmap& bitmap, TDIB& rows) {
    // An 8-bit row is copied as it is: each byte already is the palette index.
    const size_t width = static_cast<size_t>(frame.Width());
    for (int y = 0; y < frame.Height(); ++y) {
        ReportRow(frame, y);
        std::memcpy(frame.GetScanline(y), rows.RowAddress(y), width);
    }
    ImportIndexedPalette(frame, bitmap);
}

void ImportRows4(TGIFSubImage& frame, const TBitmap& bitmap, TDIB& rows) {
    const int width = frame.Width();
    for (int y = 0; y < frame.Height(); ++y) {
        ReportRow(frame, y);
        const uint8_t* source = rows.RowAddress(y);
        uint8_t* target = frame.GetScanline(y);
        for (int x = 0; x < width; ++x) {
            // Two pixels per byte, high nibble first: x = 5 reads the low nibble of byte 2.
            const uint8_t b = source[x / 2];
            target[x] = (x % 2 == 0) ? b >> 4 : b & 0x0F;
        }
    }
    ImportIndexedPalette(frame, bitmap);
}

void ImportRows1(TGIFSubImage& frame, const TBitmap& bitmap, TDIB& rows) {
    const int width = frame.Width();
    for (int y = 0; y < frame.Height(); ++y) {
        ReportRow(frame, y);
        const uint8_t* source = rows.RowAddress(y);
        uint8_t* target = frame.GetScanline(y);
        // Eight pixels per byte, most significant bit first: x = 10 reads bit 5 of byte 1.
        for (int x = 0; x < width; ++x) target[x] = (source[x / 8] >> (7 - x % 8)) & 1;
    }
    ImportIndexedPalette(frame, bitmap);
}

void ImportRows24(TGIFSubImage& frame, TDIB& rows) {
    // Neighbouring pixels mostly repeat a handful of colours: a ring of the last eight colours
    // seen spares most searches of the table.
    struct Recent {
        uint32_t Value = 0;
        int Index = -1;
    };
    std::array<Recent, 8> ring{};
    int last = 0;
    TGIFColorMap& table = frame.ColorMap();
    const int width = frame.Width();
    for (int y = 0; y < frame.Height(); ++y) {
        ReportRow(frame, y);
        const uint8_t* p = rows.RowAddress(y);
        uint8_t* target = frame.GetScanline(y);
        for (int x = 0; x < width; ++x, p += 3) {
            // The source bytes run blue, green, red, so they are swapped into RGB's red, green,
            // blue order.
            const uint32_t value = RGB(p[2], p[1], p[0]);
            int found = -1;
            // The search walks back from the most recently used slot and stops at a slot never
            // filled; a miss falls back to the table's AddUnique.
            int i = last;
            do {
                if (ring[static_cast<size_t>(i)].Index < 0) break;
                if (ring[static_cast<size_t>(i)].Value == value) {
                    found = ring[static_cast<size_t>(i)].Index;
                    last = i;
                    break;
                }
                // (i + 7) % 8 steps one slot back around the ring: from 0 it goes to 7.
                i = (i + 7) % 8;
            } while (i != last);
            if (found < 0) {
                found = table.AddUnique(value);
                // A new colour goes into the slot after the current one, overwriting whatever was
                // there, and becomes the most recent.
                last = (last + 1) % 8;
                ring[static_cast<size_t>(last)] = {value, found};
            }
            target[x] = static_cast<uint8_t>(found);
        }
    }
}

// ---- Transparency -----------------------------------------------------------------------------

void ImportMaskBitmap(TGIFSubImage& frame, const TBitmap& mask) {
    TGIFColorMap& table = frame.ColorMap();
    // The table is optimised before the transparent entry is added, so that entry comes after the
    // colours that remain.
    table.Optimize();
    // Reordering the table renumbered the pixels: a rendering made before no longer matches.
    frame.FreeBitmap();
    // An empty table has no pixels to mask, and a full table of 256 has no index left for
    // transparency, so in both cases the frame stays opaque.
    if (table.EntryCount() == 0 || table.EntryCount() == 256) return;
    // Black only fills the entry; the pixels given this index are the ones made transparent below.
    const int t = table.Add(clBlack);
    // Only the overlap of frame and mask is touched: a mask smaller than the frame leaves the rest
    // opaque.
    const int width = std::min(frame.Width(), mask.Width());
    const int height = std::min(frame.Height(), mask.Height());
    // values holds one row's mask values; scratch holds one row of 4-byte pixels for masks that
    // are not indexed.
    std::vector<uint8_t> values(static_cast<size_t>(std::max(mask.Width(), 0)));
    std::vector<uint8_t> scratch(static_cast<size_t>(std::max(mask.Width(), 0)) * 4);
    bool changed = false;
    for (int y = 0; y < height; ++y) {
        ReadMaskRow(mask, y, values, scratch);
        uint8_t* row = frame.GetScanline(y);
        for (int x = 0; x < width; ++x)
            if (values[static_cast<size_t>(x)] != 0) {
                row[x] = static_cast<uint8_t>(t);
                changed = true;
            }
    }
    // With no pixel masked, the added entry is removed again and the table is left as Optimize
    // made it.
    if (!changed) {
        table.Delete(t);
        return;
    }
    // The frame's extension list owns the new extension; the reference taken before the move lets
    // the frame point at it as its control extension.
    auto control = std::make_unique<TGIFGraphicControlExtension>(frame);
    TGIFGraphicControlExtension& gce = *control;
    frame.Extensions().Add(std::move(control));
    frame.SetControlExtension(&gce);
    gce.SetTransparent(true);
    gce.SetTransparentColorIndex(static_cast<uint8_t>(t));
}

void ImportMaskHandle(TGIFSubImage& frame, const TBitmap* mask) {
    if (mask) ImportMaskBitmap(frame, *mask);
}

void ImportIconMask(TGIFSubImage& frame, const TIcon& icon) {
    if (!icon.Mask().Empty()) ImportMaskHandle(frame, &icon.Mask());
}

void ImportMetafileMask(TGIFSubImage& frame, TGraphic& metafile) {
    TBitmap onWhite, onBlack;
    // Drawn pixels match on both backgrounds and XOR to black, while uncovered ones give white XOR
    // black, which is white; ImportMaskBitmap then makes the non-black pixels transparent.
    RenderOnBackground(onWhite, metafile, clWhite);
    RenderOnBackground(onBlack, metafile, clBlack);
    TCanvas& canvas = onWhite.Canvas();
    canvas.CopyMode = TCopyMode::cmSrcInvert;
    const TRect all = Rect(0, 0, onBlack.Width(), onBlack.Height());
    canvas.CopyRect(all, onBlack, all);
    canvas.CopyMode = TCopyMode::cmSrcCopy;
    ImportMaskBitmap(frame, onWhite);
}

void RenderGraphic(TBitmap& bitmap, TGraphic& graphic) {
    // A 24-bit rendering is always reduced to a palette in AssignBitmap.
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetSize(graphic.Width(), graphic.Height());
    bitmap.Canvas().Draw(0, 0, graphic);
}

void RenderOnBackground(TBitmap& bitmap, TGraphic& graphic, TColor color) {
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetSize(graphic.Width(), graphic.Height());
    TCanvas& canvas = bitmap.Canvas();
    canvas.Brush.Color = color;
    canvas.Brush.Style = TBrushStyle::bsSolid;
    // The fill sets every pixel to the background colour first, so areas the graphic does not draw
    // keep it.
    canvas.FillRect(Rect(0, 0, bitmap.Width(), bitmap.Height()));
    canvas.Draw(0, 0, graphic);
}

// ---- Frame assignment -------------------------------------------------------------------------

void TGIFSubImage::Assign(const TGIFSubImage* source) {
    // Assigning a frame to itself would clear it before copying, so it returns early.
    if (source == this) return;
    if (!source) {
        Clear();
        return;
    }
    AssignFrame(*source);
}

void TGIFSubImage::Assign(const TGraphic* source) {
    if (!source) {
        Clear();
        return;
    }
    // Bitmaps go straight to AssignBitmap; icons, metafiles and other graphics become a bitmap in
    // AssignGraphic first.
    if (const auto* bitmap = dynamic_cast<const TBitmap*>(source)) {
        AssignBitmap(*bitmap);
        return;
    }
    AssignGraphic(*source);
}

void TGIFSubImage::Assign(const TPicture* source) {
    // A null picture, or one holding no graphic, clears the frame.
    Assign(source ? source->Graphic() : static_cast<const TGraphic*>(nullptr));
}

void TGIFSubImage::SetBitmap(TBitmap* bitmap) {
    // The cached rendering goes first; a null bitmap does only that.
    FreeBitmap();
    if (bitmap) Assign(static_cast<const TGraphic*>(bitmap));
}

void TGIFSubImage::AssignFrame(const TGIFSubImage& source) {
    Clear();
    if (source.Empty()) return;
    // NewImage sets up the frame's pixel storage for these bounds before the source's pixels
    // replace it.
    DoSetBounds(source.Left(), source.Top(), source.Width(), source.Height());
    descriptor_.PackedFields = source.descriptor_.PackedFields;
    transparentFlag_ = source.transparentFlag_;
    NewImage();
    if (!source.pixels_.empty()) pixels_ = source.pixels_;
    colorMap_.Assign(source.colorMap_);
    if (source.extensions_.Count() > 0) {
        // A round trip through the file form makes the copies new objects of the right classes.
        TMemoryStream stream;
        source.extensions_.SaveToStream(stream);
        stream.SetPosition(0);
        extensions_.LoadFromStream(stream);
        controlExtension_ = nullptr;
        for (TGIFExtension* extension : extensions_.Extensions())
            if (auto* gce = dynamic_cast<TGIFGraphicControlExtension*>(extension)) {
                controlExtension_ = gce;
                break;
            }
        // Transparency follows the copied control extension, overriding the flag copied from the
        // source above.
        transparentFlag_ = controlExtension_ && controlExtension_->GetTransparent();
    }
    // A cached rendering is copied too, so the new frame can be drawn without rendering it again.
    if (source.bitmap_) {
        bitmap_ = std::make_unique<TBitmap>();
        bitmap_->Assign(*source.bitmap_);
    }
}

void TGIFSubImage::AssignBitmap(const TBitmap& source) {
    Clear();
    if (source.Empty()) return;
    // A frame descriptor holds 16-bit sizes: a larger bitmap cannot become one frame, and
    // cutting its size down would describe other pixels than the ones stored.
    if (source.Width() > 0xFFFF || source.Height() > 0xFFFF) RaiseGifError(sBadDimension);
    SetBounds(3, source.Width());
    SetBounds(4, source.Height());

    TGIFImage& image = OwnerImage();
    // 1-, 4- and 8-bit bitmaps keep their pixels and palette; every other format is reduced to a
    // palette with the image's reduction settings.
    switch (source.PixelFormat()) {
    case TPixelFormat::pf1bit:
    case TPixelFormat::pf4bit:
    case TPixelFormat::pf8bit:
        bitmap_ = std::make_unique<TBitmap>();
        bitmap_->Assign(source);
        break;
    default:
        if (source.PixelFormat() == TPixelFormat::pf24bit) {
            // Reduction reads a 24-bit source as it is and leaves it unchanged.
            bitmap_ = ReduceColors(const_cast<TBitmap&>(source), image.ColorReduction, image.DitherMode,
                                   image.ReductionBits(), nullptr);
        } else {
            // The caller's bitmap keeps its format: reduction works on a 24-bit copy.
            TBitmap copy;
            copy.Assign(source);
            bitmap_ = ReduceColors(copy, image.ColorReduction, image.DitherMode, image.ReductionBits(), nullptr);
        }
        // A reduction that yields nothing raises an error instead of leaving an empty frame.
        if (!bitmap_ || bitmap_->Empty()) RaiseGifError(sInvalidReduction);
        break;
    }
    TPixelFormat working = bitmap_->PixelFormat();

    NewImage();
    image.Progress(TProgressStage::psStarting, 0, false, TRect{}, sProgressConverting);
    try {
        // A reduced bitmap in any other format is read as 24-bit, and ImportRows24 gathers its
        // colours into the table.
        if (working != TPixelFormat::pf1bit && working != TPixelFormat::pf4bit && working != TPixelFormat::pf8bit)
            working = TPixelFormat::pf24bit;
        {
            TDIBReader rows(*bitmap_, working);
            switch (working) {
            case TPixelFormat::pf1bit: ImportRows1(*this, *bitmap_, rows); break;
            case TPixelFormat::pf4bit: ImportRows4(*this, *bitmap_, rows); break;
            case TPixelFormat::pf8bit: ImportRows8(*this, *bitmap_, rows); break;
            default: ImportRows24(*this, rows); break;
            }
        }
        // The mask is built from the caller's bitmap, not the reduced one, so it marks the pixels
        // of the source's own transparent colour.
        if (source.Transparent()) {
            const std::unique_ptr<TBitmap> mask = source.CreateMask(source.TransparentColor());
            ImportMaskHandle(*this, mask.get());
        }
    } catch (...) {
        // Every starting progress call is matched by an ending one: 0 on failure, here, and 100 on
        // success.
        image.Progress(TProgressStage::psEnding, 0, image.PaletteModified, TRect{}, sProgressConverting);
        throw;
    }
    image.Progress(TProgressStage::psEnding, 100, image.PaletteModified, TRect{}, sProgressConverting);
}

void TGIFSubImage::AssignGraphic(const TGraphic& source) {
    Clear();
    if (source.Empty()) return;
    TGraphic& graphic = const_cast<TGraphic&>(source);
    // Icons and metafiles are rendered first and fall back to Assign; other graphics try Assign
    // first and are rendered if that raises.
    const bool icon = dynamic_cast<const TIcon*>(&source) != nullptr;
    const bool metafile = dynamic_cast<const TMetafile*>(&source) != nullptr;
    TBitmap bitmap;
    if (icon || metafile) {
        try {
            RenderGraphic(bitmap, graphic);
        } catch (const Exception&) {
            bitmap.Assign(source);
        }
    } else {
        try {
            bitmap.Assign(source);
        } catch (const Exception&) {
            RenderGraphic(bitmap, graphic);
        }
    }
    AssignBitmap(bitmap);
    // Masks come after the pixels: an icon's own mask, or one found by rendering the metafile on
    // two backgrounds.
    if (icon) ImportIconMask(*this, static_cast<const TIcon&>(source));
    if (metafile) ImportMetafileMask(*this, graphic);
}

void TGIFSubImage::AssignTo(TGraphic& destination) {
    if (auto* bitmap = dynamic_cast<TBitmap*>(&destination)) {
        if (TBitmap* rendering = GetBitmap())
            bitmap->Assign(*rendering);
        else
            bitmap->Clear();
        return;
    }
    // Any destination other than a bitmap raises a conversion error naming both classes.
    throw EConvertError(Format(messages::kCannotAssign, "TGIFSubImage", destination.ClassName()));
}

// ---- Image assignment -------------------------------------------------------------------------

void TGIFImage::Assign(const TGraphic& source) {
    if (&source == this) return;
    if (const auto* gif = dynamic_cast<const TGIFImage*>(&source)) {
        AssignImage(*gif);
        return;
    }
    AssignSingleFrame([&](TGIFSubImage& frame) { frame.Assign(&source); });
}

void TGIFImage::Assign(const TPicture& source) {
    // A picture holding no graphic empties the image.
    if (!source.Graphic()) {
        Clear();
        return;
    }
    Assign(*source.Graphic());
}

void TGIFImage::Assign(const TGIFSubImage& source) {
    AssignSingleFrame([&](TGIFSubImage& frame) { frame.Assign(&source); });
}

void TGIFImage::AssignSingleFrame(const std::function<void(TGIFSubImage&)>& assign) {
    Clear();
    auto frame = std::make_unique<TGIFSubImage>(*this);
    assign(*frame);  // a failing assignment destroys the frame on the way out
    // Add checks that the frame belongs to this image, frees the cached bitmap and signals the
    // change.
    Add(std::move(frame));
}

void TGIFImage::AssignImage(const TGIFImage& source) {
    Clear();
    // The copy reports through the source's handlers; this image keeps its own afterwards.
    struct Handlers {
        TGIFImage& image;
        // Members initialise in declaration order, so image is bound before the handlers are saved
        // from it.
        TProgressEvent progress = image.OnProgress;
        TGIFWarning warning = image.WarningHandler;
        // Restoring in the destructor brings back this image's handlers whether the copy finishes
        // or throws.
        ~Handlers() {
            image.OnProgress = std::move(progress);
            image.WarningHandler = std::move(warning);
        }
    } own{*this};
    OnProgress = source.OnProgress;
    WarningHandler = source.WarningHandler;

    Progress(TProgressStage::psStarting, 0, false, TRect{}, sProgressCopying);
    try {
        header_.Assign(source.header_);
        PaintBackgroundColor = source.PaintBackgroundColor;
        // Only these settings are copied; compression, reduction bits and animation speed stay as
        // this image had them.
        DrawOptions = source.DrawOptions;
        ColorReduction = source.ColorReduction;
        DitherMode = source.DitherMode;
        const int count = source.frames_.Count();
        for (int i = 0; i < count; ++i) {
            auto frame = std::make_unique<TGIFSubImage>(*this);
            frame->Assign(source.frames_.Image(i));
            Add(std::move(frame));
            // Progress follows each frame: the third of four reports MulDiv(3, 100, 4) = 75.
            Progress(TProgressStage::psRunning, static_cast<uint8_t>(MulDiv(i + 1, 100, count)), false, TRect{},
                     sProgressCopying);
        }
    } catch (...) {
        Progress(TProgressStage::psEnding, 0, false, TRect{}, sProgressCopying);
        throw;
    }
    Progress(TProgressStage::psEnding, 100, false, TRect{}, sProgressCopying);
}

int TGIFImage::Add(const TGraphic& source) {
    auto frame = std::make_unique<TGIFSubImage>(*this);
    // If Assign raises, the unique_ptr destroys the frame and the image's frames stay as they
    // were.
    frame->Assign(&source);
    return Add(std::move(frame));
}

int TGIFImage::Add(std::unique_ptr<TGIFSubImage> frame) {
    // A null frame, or one made for another image, raises instead of being added.
    if (!frame || &frame->OwnerImage() != this) RaiseGifError(sUnsupportedClass);
    const int index = frames_.Add(std::move(frame));
    FreeBitmap();
    Changed();
    return index;
}

void TGIFImage::AssignTo(TGraphic& destination) {
    if (auto* bitmap = dynamic_cast<TBitmap*>(&destination)) {
        // GetBitmap renders the first frame; an image without frames clears the destination
        // bitmap.
        if (TBitmap* rendering = GetBitmap())
            bitmap->Assign(*rendering);
        else
            bitmap->Clear();
        return;
    }
    throw EConvertError(Format(messages::kCannotAssign, ClassName(), destination.ClassName()));
}

} // namespace vermaline
