/*
 * Turns a loaded picture into the bitmap an output encodes. PrepareForDrawing runs first and
 * replaces the picture's graphic with an upright sRGB bitmap, but only when the orientation or an
 * embedded profile calls for it. The drawing functions then stretch that graphic to the target
 * size in one of three ways: opaque over a background, with its alpha kept, or as an opaque bitmap
 * plus a per-pixel transparency mask taken from the alpha drawing. ApplyColorDepth then works on
 * the drawn bitmap.
 */
#include "app/drawing_step.h"

#include <cstring>

#include "app/optimized_palette.h"
#include "platform/image/bitmap.h"
#include "platform/image/canvas.h"
#include "color/color_profile.h"
#include "platform/image/orientation.h"
#include "platform/image/picture.h"
#include "readers/icon.h"
#include "gif/gif_image.h"

namespace vermaline {

std::unique_ptr<TBitmap> DrawOnNewBitmap(TGraphic& graphic, TTargetSize size, uint32_t background) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetWidth(size.Width);
    bitmap->SetHeight(size.Height);
    // The size test keeps FillRect off a bitmap with no pixels. The shifts split 0xRRGGBB, so
    // 0x336699 gives red 0x33, green 0x66 and blue 0x99.
    if (background != 0xFFFFFF && size.Width > 0 && size.Height > 0) {
        // A new bitmap is white: another background is painted first.
        bitmap->Canvas().Brush.Color = RGB(background >> 16 & 0xFF, background >> 8 & 0xFF, background & 0xFF);
        bitmap->Canvas().FillRect(Rect(0, 0, size.Width, size.Height));
    }
    bitmap->Canvas().StretchDraw(Rect(0, 0, size.Width, size.Height), graphic);
    return bitmap;
}

void PrepareForDrawing(TPicture& picture, bool autoOrient) {
    TGraphic* graphic = picture.Graphic();
    if (!graphic) return;
    // Orientation 1 counts as already upright. With autoOrient off, every picture counts as
    // upright, so only a profile can still force the copy below.
    const int orientation = autoOrient ? graphic->Orientation() : 1;
    const std::span<const uint8_t> profile = graphic->ColorProfile();
    // With nothing to change, the graphic stays as loaded and is never copied into a bitmap.
    if (orientation == 1 && profile.empty()) return;
    // The orientation is 1 here when only the profile calls for a copy.
    std::unique_ptr<TBitmap> prepared = UprightBitmap(*graphic, orientation);
    if (!profile.empty()) {
        // The profile's colours are turned pixel by pixel: a palette picture becomes true colour.
        const TPixelFormat format = prepared->PixelFormat();
        if (format != TPixelFormat::pf24bit && format != TPixelFormat::pf32bit && format != TPixelFormat::pfDevice)
            prepared->SetPixelFormat(TPixelFormat::pf24bit);
        ConvertToSrgb(*prepared, profile);
    }
    // The picture takes the new bitmap in place of its graphic; the graphic pointer read above is
    // not used after this.
    picture.SetGraphic(std::move(prepared));
}

bool HasTransparency(const TGraphic& graphic) {
    // The graphic's own Transparent flag is checked first. A bitmap then answers by its alpha
    // channel and a GIF by its transparent-colour flag. Any icon counts as transparent without its
    // pixels being looked at.
    if (graphic.Transparent()) return true;
    if (const auto* bitmap = dynamic_cast<const TBitmap*>(&graphic)) return bitmap->AlphaChannel();
    if (const auto* gif = dynamic_cast<const TGIFImage*>(&graphic)) return gif->GetIsTransparent();
    return dynamic_cast<const TIcon*>(&graphic) != nullptr;
}

std::unique_ptr<TBitmap> DrawOnNewTransparentBitmap(TGraphic& graphic, TTargetSize size) {
    auto bitmap = std::make_unique<TBitmap>(size.Width, size.Height, TPixelFormat::pf32bit);
    // White under alpha 0: a graphic that copies the target's pixels as opaque ones (an
    // animation composing its frames over what lies beneath) gives the white of the other
    // outputs, never black.
    for (int y = 0; y < size.Height; ++y) {
        // Each pixel is four bytes with alpha last: the memset makes all four 0xFF, then byte 3 is
        // zeroed, leaving every pixel (255, 255, 255, 0).
        uint8_t* row = bitmap->ScanLine(y);
        std::memset(row, 0xFF, static_cast<size_t>(size.Width) * 4);
        for (int x = 0; x < size.Width; ++x) row[static_cast<size_t>(x) * 4 + 3] = 0;
    }
    // Reduce later reads this flag through AlphaChannel() to leave a PNG's colours untouched.
    bitmap->SetAlphaChannel(true);
    bitmap->Canvas().StretchDraw(Rect(0, 0, size.Width, size.Height), graphic);
    return bitmap;
}

std::unique_ptr<TBitmap> DrawOnNewBitmapWithMask(TGraphic& graphic, TTargetSize size, uint32_t background,
                                                 std::vector<bool>& transparent) {
    // Cleared first, so a mask left in the caller's vector never survives a call that marks no
    // pixel.
    transparent.clear();
    std::unique_ptr<TBitmap> drawn = DrawOnNewTransparentBitmap(graphic, size);
    const int width = size.Width, height = size.Height;
    // Held in blue, green, red order to match the BGRA bytes it is blended with.
    const int back[3] = {int(background & 0xFF), int(background >> 8 & 0xFF), int(background >> 16 & 0xFF)};
    std::vector<bool> clear(static_cast<size_t>(width) * static_cast<size_t>(height));
    auto flat = std::make_unique<TBitmap>(width, height, TPixelFormat::pf24bit);
    std::vector<uint8_t> bgra(static_cast<size_t>(width) * 4);
    bool any = false;
    for (int y = 0; y < height; ++y) {
        drawn->ReadRowBGRA(y, bgra.data());
        uint8_t* row = flat->ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &bgra[static_cast<size_t>(x) * 4];
            // Alpha below 128 becomes fully transparent; 128 and above is kept as it is for the
            // blend. For example, alpha 100 is marked clear, while alpha 200 is composited.
            const int alpha = p[3] < 128 ? 0 : p[3];
            any |= alpha == 0;
            clear[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = alpha == 0;
            // The blend rounds to the nearest value: source 200 at alpha 200 over background 255
            // gives (40000 + 14025 + 127) / 255 = 212. A clear pixel (alpha 0) comes out exactly
            // as the background.
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = static_cast<uint8_t>((p[c] * alpha + back[c] * (255 - alpha) + 127) / 255);
        }
    }
    // The alpha drawing is freed before a possible second drawing below.
    drawn.reset();
    // Without a transparent pixel the picture is drawn as every opaque source is.
    if (!any) {
        flat.reset();
        // The graphic is redrawn opaque instead of returning flat; transparent stays empty from
        // the clear at the top.
        return DrawOnNewBitmap(graphic, size, background);
    }
    transparent = std::move(clear);
    return flat;
}

void ApplyColorDepth(TBitmap& bitmap, int colorIndex, TPaletteChoice palette, TQuantizer quantizer) {
    const auto depth = static_cast<TColorDepth>(colorIndex);
    // The optimised palette takes precedence for the indexed depths; otherwise the switch only
    // sets a fixed pixel format.
    if (IsIndexedDepth(colorIndex) && palette == TPaletteChoice::pcOptimized) {
        ReduceToOptimizedPalette(bitmap, depth, quantizer);
        return;
    }
    switch (depth) {
    case TColorDepth::cdSame: return;
    case TColorDepth::cdMonochrome: bitmap.SetPixelFormat(TPixelFormat::pf1bit); return;
    case TColorDepth::cd16: bitmap.SetPixelFormat(TPixelFormat::pf4bit); return;
    case TColorDepth::cd256: bitmap.SetPixelFormat(TPixelFormat::pf8bit); return;
    case TColorDepth::cdTrueColor: bitmap.SetPixelFormat(TPixelFormat::pf24bit); return;
    }
}

} // namespace vermaline
