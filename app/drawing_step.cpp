#include "app/drawing_step.h"

#include "formats/platform/bitmap.h"
#include "formats/platform/canvas.h"
#include "formats/platform/color_profile.h"
#include "formats/platform/orientation.h"
#include "formats/platform/picture.h"

namespace vermaline {

std::unique_ptr<TBitmap> DrawOnNewBitmap(TGraphic& graphic, TTargetSize size, uint32_t background) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetWidth(size.Width);
    bitmap->SetHeight(size.Height);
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
    const int orientation = autoOrient ? graphic->Orientation() : 1;
    const std::span<const uint8_t> profile = graphic->ColorProfile();
    if (orientation == 1 && profile.empty()) return;
    std::unique_ptr<TBitmap> prepared = UprightBitmap(*graphic, orientation);
    ConvertToSrgb(*prepared, profile);
    picture.SetGraphic(std::move(prepared));
}

void ApplyColorDepth(TBitmap& bitmap, int colorIndex) {
    switch (static_cast<TColorDepth>(colorIndex)) {
    case TColorDepth::cdSame: return;
    case TColorDepth::cdMonochrome: bitmap.SetPixelFormat(TPixelFormat::pf1bit); return;
    case TColorDepth::cd16: bitmap.SetPixelFormat(TPixelFormat::pf4bit); return;
    case TColorDepth::cd256: bitmap.SetPixelFormat(TPixelFormat::pf8bit); return;
    case TColorDepth::cdTrueColor: bitmap.SetPixelFormat(TPixelFormat::pf24bit); return;
    }
}

} // namespace vermaline
