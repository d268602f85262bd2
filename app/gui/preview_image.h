#pragma once
// The preview area: a picture drawn at the screen's device pixels. With "Échelle" the picture
// fits inside the area, enlarged or reduced, and keeps its proportions (a circle stays a circle
// whatever the shape of the area); without it, each picture pixel is one device pixel, centred.
// A text (a file that cannot be shown) is shown as a label shows it.
#include <QLabel>
#include <QPixmap>

namespace vermaline::gui {

class TPreviewImage : public QLabel {
public:
    explicit TPreviewImage(QWidget* parent);

    // Where a picture of `picture` pixels goes in `area` (logical coordinates) on a device of
    // `ratio` device pixels per logical pixel.
    static QRectF Placement(QSize picture, QRectF area, bool fit, qreal ratio);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The picture at the device size it is drawn at, kept while neither changes.
    QPixmap scaled_;
    qint64 scaledFrom_ = 0;
    // The picture, reduced to a screen's size when it is larger.
    QPixmap reduced_;
    qint64 reducedFrom_ = 0;
};

} // namespace vermaline::gui
