/*
 * Start accepts only a GIF image with at least two frames, animation enabled and a positive size.
 * It paints the first frame synchronously, then has the image paint asynchronously into a second
 * bitmap through a painter, whose AfterPaintHandler shows each frame in the label. Stop destroys
 * that painter through the image's painter list and releases the surface, the image pointer and
 * the shared graphic. The destructor calls Stop.
 */
#include "app/gui/preview_animation.h"

#include <QLabel>
#include <QPixmap>

#include "app/gui/bitmap_image.h"
#include "platform/image/bitmap.h"
#include "platform/image/canvas.h"
#include "gif/gif_image.h"

namespace vermaline::gui {

bool TPreviewAnimation::Start(const std::shared_ptr<TGraphic>& graphic) {
    // Any running animation stops first, even when the new graphic is then refused and false is
    // returned.
    Stop();
    auto* image = dynamic_cast<TGIFImage*>(graphic.get());
    if (!image || image->Images().Count() < 2 || !image->DrawOptions.Contains(TGIFDrawOption::goAnimate) ||
        image->Width() <= 0 || image->Height() <= 0)
        return false;
    graphic_ = graphic;
    image_ = image;
    surface_ = std::make_unique<TBitmap>(image->Width(), image->Height());
    const TRect area = Rect(0, 0, image->Width(), image->Height());
    const TGIFDrawOptions options = image->DrawOptions.Without({TGIFDrawOption::goDirectDraw, TGIFDrawOption::goTile});
    // The first frame now, composed as the animation shows it.
    image->InternalPaint(nullptr, surface_->Canvas(), options.Without({TGIFDrawOption::goAsync, TGIFDrawOption::goAnimate}), area);
    ShowSurface();
    // Then the animation, on a fresh surface.
    surface_ = std::make_unique<TBitmap>(image->Width(), image->Height());
    image->InternalPaint(&painter_, surface_->Canvas(), options.With({TGIFDrawOption::goAsync}), area);
    if (!painter_) return true;  // nobody would run a worker's drawing: the first frame stays
    painter_->AfterPaintHandler = [this](TGIFPainter&) { ShowSurface(); };
    painter_->Start();
    return true;
}

TPreviewAnimation::TPreviewAnimation(QLabel& label) : label_(label) {}

TPreviewAnimation::~TPreviewAnimation() { Stop(); }

void TPreviewAnimation::Stop() {
    // The painter is destroyed through the image's list, and only while the image is still known.
    if (painter_ && image_) image_->Painters().Destroy(painter_);
    painter_ = nullptr;
    surface_.reset();
    image_ = nullptr;
    graphic_.reset();
}

void TPreviewAnimation::ShowSurface() {
    if (surface_) label_.setPixmap(QPixmap::fromImage(ToQImage(*surface_)));
}

} // namespace vermaline::gui
