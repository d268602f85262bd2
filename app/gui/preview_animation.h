#pragma once
// An animated GIF image shown in a label: its first frame at once, then a worker painter whose
// drawing runs on the user-interface thread paints each frame into a bitmap of the image's size,
// which becomes the label's picture. The image's own cached bitmap is left alone, so converting
// the image still draws its first frame.
#include <memory>

class QLabel;

namespace vermaline {
class TBitmap;
class TGIFImage;
class TGIFPainter;
class TGraphic;
} // namespace vermaline

namespace vermaline::gui {

class TPreviewAnimation {
public:
    explicit TPreviewAnimation(QLabel& label);
    ~TPreviewAnimation();
    TPreviewAnimation(const TPreviewAnimation&) = delete;
    TPreviewAnimation& operator=(const TPreviewAnimation&) = delete;

    // Shows graphic when it is a GIF image with several frames and animation in its draw
    // options, and returns true; otherwise does nothing and returns false.
    bool Start(const std::shared_ptr<TGraphic>& graphic);
    void Stop();
    bool Running() const { return painter_ != nullptr; }

private:
    void ShowSurface();

    QLabel& label_;
    std::shared_ptr<TGraphic> graphic_;  // keeps the image alive while it is painted
    TGIFImage* image_ = nullptr;
    std::unique_ptr<TBitmap> surface_;
    TGIFPainter* painter_ = nullptr;     // cleared by the painter when it ends
};

} // namespace vermaline::gui
