#include "app/gui/preview_image.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

namespace vermaline::gui {

namespace {
// Device pixels across the largest preview a screen shows.
constexpr int kLargest = 4096;
}

TPreviewImage::TPreviewImage(QWidget* parent) : QLabel(parent) {
    // The picture never asks for room: the layout decides the area, the picture fits into it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

QRectF TPreviewImage::Placement(QSize picture, QRectF area, bool fit, qreal ratio) {
    if (picture.isEmpty() || area.isEmpty()) return {};
    QSizeF size = QSizeF(picture) / ratio;
    if (fit) {
        const qreal scale = std::min(area.width() / picture.width(), area.height() / picture.height());
        size = QSizeF(picture.width() * scale, picture.height() * scale);
    }
    // Whole device pixels, so that the picture is not resampled a second time when drawn.
    const QSizeF device(std::max(1.0, std::round(size.width() * ratio)), std::max(1.0, std::round(size.height() * ratio)));
    size = device / ratio;
    const QPointF corner(std::round((area.x() + (area.width() - size.width()) / 2) * ratio) / ratio,
                         std::round((area.y() + (area.height() - size.height()) / 2) * ratio) / ratio);
    return {corner, size};
}

void TPreviewImage::paintEvent(QPaintEvent* event) {
    const QPixmap picture = pixmap();
    if (picture.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    // The device's own scale: the screen's device pixel ratio, or that of the image the window
    // is rendered into.
    const qreal ratio = std::max(1e-3, std::abs(painter.deviceTransform().m11()));
    const QSize pixels = picture.size();   // the picture's pixels, whatever ratio it carries
    const QRectF target = Placement(pixels, contentsRect(), hasScaledContents(), ratio);
    if (target.isEmpty()) return;
    painter.setClipRect(contentsRect());
    const QSize device = (target.size() * ratio).toSize();
    if (device == pixels) {
        painter.drawPixmap(target, picture, QRectF(QPointF(0, 0), QSizeF(pixels)));
        return;
    }
    // Scaled once to the device pixels it covers, with an averaging filter when reducing.
    if (scaledFrom_ != picture.cacheKey() || scaled_.size() != device) {
        if (reducedFrom_ != picture.cacheKey()) {
            // A picture larger than any screen is reduced once; resizing the window then
            // rescales that copy, not the whole picture.
            reduced_ = std::max(pixels.width(), pixels.height()) > kLargest
                           ? picture.scaled(kLargest, kLargest, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                           : picture;
            reducedFrom_ = picture.cacheKey();
        }
        const bool fromReduced = device.width() <= reduced_.width() && device.height() <= reduced_.height();
        scaled_ = (fromReduced ? reduced_ : picture).scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaledFrom_ = picture.cacheKey();
    }
    painter.drawPixmap(target, scaled_, QRectF(QPointF(0, 0), QSizeF(device)));
}

} // namespace vermaline::gui
