/*
 * Lists and loads the separate pictures of a multi-picture file. CountFrames creates a graphic for
 * the file and asks it for the count: GIF by loading the whole file, TIFF from its page offsets,
 * icons from their image count. ForEachFrame loads one new graphic per index and sets its TIFF
 * page offset or icon image index before loading. GIF frames are instead composed by playing the
 * animation once onto a screen bitmap, with a clock that never waits. A picture that fails to load
 * goes to onFailure, and the remaining frames are still tried.
 */
#include "app/source_frames.h"

#include <algorithm>
#include <memory>
#include <new>
#include <typeinfo>
#include <vector>

#include "platform/image/bitmap.h"
#include "platform/image/canvas.h"
#include "base/exceptions.h"
#include "readers/icon.h"
#include "platform/image/picture.h"
#include "platform/system/stream.h"
#include "readers/tiff/tiff.h"
#include "gif/gif_image.h"
#include "gif/gif_painter.h"

namespace vermaline {

namespace {

// Multi-page TIFF files only: the EPS reader derives from the TIFF reader for its preview.
TTIFFGraphic* AsTiff(TGraphic& graphic) {
    return typeid(graphic) == typeid(TTIFFGraphic) ? static_cast<TTIFFGraphic*>(&graphic) : nullptr;
}

// Turns a captured exception into the reason text. Out of memory gets the program's own message,
// and other standard exceptions give what(). An exception not derived from std::exception
// propagates from here.
std::string Reason(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return messages::kOutOfMemory;
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Time passes only as the painter sleeps: frames are composed one after the other without
// waiting for their delays.
class TInstantClock : public TGIFPaintClock {
public:
    uint32_t Now() override { return now_; }
    void Sleep(uint32_t milliseconds) override { now_ += milliseconds; }
    // Advances time as Sleep does and returns false without looking at the event.
    bool Wait(TEvent&, uint32_t milliseconds) override {
        now_ += milliseconds;
        return false;
    }
    void Yield() override {}

private:
    uint32_t now_ = 0;
};

// The animation played once onto a bitmap of the logical screen filled with the background,
// each frame taken as painted. A frame without pixels (the painter skips it) shows the picture
// as it stood.
void ForEachGifFrame(TGIFImage& gif, int count, uint32_t background,
                     const std::function<void(int, TPicture&)>& onFrame) {
    using enum TGIFDrawOption;
    TBitmap screen(gif.Width(), gif.Height(), TPixelFormat::pf24bit);
    // Splits 0xRRGGBB into bytes: 0x336699 gives RGB(0x33, 0x66, 0x99).
    screen.Canvas().Brush.Color = RGB(background >> 16 & 0xFF, background >> 8 & 0xFF, background & 0xFF);
    screen.Canvas().FillRect(Rect(0, 0, screen.Width(), screen.Height()));
    // The next frame index not yet handed over, shared by both handlers, so each index is handed
    // exactly once and in order.
    int next = 0;
    const auto show = [&](int upTo) {
        for (; next < upTo && next < count; ++next) {
            // Each handed frame gets a bitmap of its own, assigned from the screen as it stands.
            auto frame = std::make_unique<TBitmap>();
            frame->Assign(screen);
            TPicture picture;
            picture.SetGraphic(std::move(frame));
            onFrame(next, picture);
        }
    };
    // Drops the asynchronous, looping and direct-draw options and forces animation, so Execute
    // plays every frame once, here.
    const TGIFDrawOptions options = gif.DrawOptions.Without({goAsync, goLoop, goLoopContinously, goDirectDraw}).With({goAnimate});
    TGIFPainter painter(nullptr, gif, screen.Canvas(), Rect(0, 0, screen.Width(), screen.Height()), options);
    TInstantClock clock;
    painter.SetClock(&clock);
    // The paint handler first hands over earlier frames that were skipped, each showing the screen
    // as it stood. The after-paint handler then hands over the active frame once it is painted.
    painter.PaintHandler = [&](TGIFPainter& p) { show(p.ActiveFrame()); };
    painter.AfterPaintHandler = [&](TGIFPainter& p) { show(p.ActiveFrame() + 1); };
    painter.Execute();
    // The painter keeps its error rather than throwing it, so it is rethrown here for the caller.
    if (painter.CapturedError()) std::rethrow_exception(painter.CapturedError());
    // Trailing frames the painter skipped take the final screen; indices past the file's frames
    // are reported by ForEachFrame.
    show(gif.Images().Count());
}

} // namespace

int CountFrames(const std::string& path) {
    try {
        std::unique_ptr<TGraphic> graphic = TPicture::CreateForFile(path);
        int count = 1;
        if (auto* gif = dynamic_cast<TGIFImage*>(graphic.get())) {
            // GIF frames follow each other without a directory: the whole file is read.
            gif->LoadFromFile(path);
            count = gif->Images().Count();
        } else if (AsTiff(*graphic) || dynamic_cast<TIcon*>(graphic.get())) {
            TFileStream stream(path, TFileMode::fmOpenRead);
            count = AsTiff(*graphic) ? static_cast<int>(TTIFFGraphic::PageOffsets(stream).size()) : TIcon::CountImages(stream);
        }
        // A file that reports zero pictures still counts as one.
        return std::max(count, 1);
    } catch (const std::exception&) {
        return 1;
    }
}

void ForEachFrame(const std::string& path, int count, uint32_t background,
                  const std::function<void(int, TPicture&)>& onFrame,
                  const std::function<void(int, const std::string&)>& onFailure) {
    // Not caught: a file whose graphic cannot be created raises to the caller.
    std::unique_ptr<TGraphic> first = TPicture::CreateForFile(path);
    if (auto* gif = dynamic_cast<TGIFImage*>(first.get())) {
        gif->LoadFromFile(path);
        ForEachGifFrame(*gif, count, background, onFrame);
        // With count 5 and 3 frames, indices 3 and 4 go to onFailure as pictures 4 and 5.
        for (int frame = gif->Images().Count(); frame < count; ++frame)
            onFailure(frame, Format(messages::kFrameMissing, frame + 1));
        return;
    }
    std::vector<uint64_t> pages;
    if (AsTiff(*first)) {
        TFileStream stream(path, TFileMode::fmOpenRead);
        // Page offsets are read once, before any page is loaded.
        pages = TTIFFGraphic::PageOffsets(stream);
    }
    for (int frame = 0; frame < count; ++frame) {
        // Frame 0 reuses the graphic made above; every later index needs a new graphic, since each
        // loads one picture.
        std::unique_ptr<TGraphic> graphic = frame == 0 ? std::move(first) : TPicture::CreateForFile(path);
        TTIFFGraphic* tiff = AsTiff(*graphic);
        if (tiff && static_cast<size_t>(frame) < pages.size())
            tiff->PageOffset = pages[static_cast<size_t>(frame)];
        else if (auto* icon = dynamic_cast<TIcon*>(graphic.get()))
            icon->ImageIndex = frame;
        else if (frame > 0) {
            onFailure(frame, Format(messages::kFrameMissing, frame + 1));
            continue;
        }
        TPicture picture;
        try {
            graphic->LoadFromFile(path);
        } catch (...) {
            onFailure(frame, Reason(std::current_exception()));
            continue;
        }
        picture.SetGraphic(std::move(graphic));
        onFrame(frame, picture);
    }
}

} // namespace vermaline
