// The image's drawing through painters and the control of its running painters.
#include <memory>

#include "platform/image/bitmap.h"
#include "platform/image/canvas.h"
#include "gif/gif_image.h"

namespace vermaline {

namespace {

using enum TGIFDrawOption;

// True only when the canvas draws into exactly this bitmap; a null bitmap never matches.
bool IsBitmapCanvasOf(const TCanvas& canvas, const TBitmap* bitmap) {
    auto* bitmapCanvas = dynamic_cast<const TBitmapCanvas*>(&canvas);
    return bitmap && bitmapCanvas && &const_cast<TBitmapCanvas*>(bitmapCanvas)->Target() == bitmap;
}

} // namespace

TGIFPainter* TGIFImage::InternalPaint(TGIFPainter** reference, TCanvas& canvas, TGIFDrawOptions options,
                                      const TRect& rect) {
    // With nothing to paint, the caller's reference is cleared so it cannot point at an earlier
    // painter.
    if (Empty() || rect.IsEmpty()) {
        if (reference) *reference = nullptr;
        return nullptr;
    }
    // A worker's drawing runs on the user-interface thread; elsewhere (a conversion on a worker
    // of the batch) nobody would run it, so the painter paints synchronously there.
    if (Images().Count() == 1 || !TSynchronizer::Instance().IsMainThread())
        options = options.Without({goAsync, goAnimate});
    // The painter is given the reference, and the handlers are copied when it is created, so later
    // changes to the image's handlers do not reach it.
    auto owned = std::make_unique<TGIFPainter>(reference, *this, canvas, rect, options);
    owned->StartPaintHandler = StartPaintHandler;
    owned->PaintHandler = PaintHandler;
    owned->AfterPaintHandler = AfterPaintHandler;
    owned->LoopHandler = LoopHandler;
    owned->EndPaintHandler = EndPaintHandler;
    // The list owns the painter from here; the raw pointer is used while it stays in the list.
    TGIFPainter* painter = painters_->Add(std::move(owned));
    // An asynchronous painter is returned unstarted; Paint and DrawAnimated start it.
    if (options.Contains(goAsync)) return painter;

    painter->Execute();
    // Take may give back null, and then no error is read.
    std::unique_ptr<TGIFPainter> done = painters_->Take(painter);
    const std::exception_ptr error = done ? done->CapturedError() : nullptr;
    done.reset();
    // A synchronous painter's error reaches its caller, after the painter is gone.
    if (error) std::rethrow_exception(error);
    return nullptr;
}

TGIFPainter* TGIFImage::Paint(TCanvas& canvas, const TRect& rect, TGIFDrawOptions options) {
    // A null reference: no field of the image follows this painter, unlike the one DrawAnimated
    // tracks through ActivePainter.
    TGIFPainter* painter = InternalPaint(nullptr, canvas, options, rect);
    if (painter) painter->Start();
    return painter;
}

void TGIFImage::DrawAnimated(TCanvas& canvas, const TRect& rect) {
    const bool direct = DrawOptions.Contains(goDirectDraw);
    auto drawCached = [&] {
        TBitmap* bitmap = GetBitmap();
        if (!bitmap) return;
        if (!DrawOptions.Contains(goTile)) {
            canvas.StretchDraw(rect, *bitmap);
            return;
        }
        for (int top = rect.Top; top < rect.Bottom; top += Height())
            for (int left = rect.Left; left < rect.Right; left += Width())
                canvas.StretchDraw(Bounds(left, top, Width(), Height()), *bitmap);
    };
    // With a cached bitmap and no direct drawing, the rendering already there is drawn without
    // starting a painter.
    if (bitmap_ && !direct) {
        drawCached();
        return;
    }
    {
        auto lock = painters_->Lock();
        // A painter already paints this canvas and rectangle, so nothing new starts.
        if (ActivePainter && &ActivePainter->TargetCanvas() == &canvas && ActivePainter->TargetRect() == rect) return;
    }
    // Any other active painter stops and the cached bitmap goes before a fresh one is made.
    StopDraw();

    TCanvas* surface = &canvas;
    TRect surfaceRect = rect;
    if (!direct) {
        TBitmap* bitmap = NewBitmap();
        // The painter paints the whole screen-sized bitmap, not the target rectangle; drawCached
        // scales or tiles it into rect.
        surfaceRect = Rect(0, 0, bitmap->Width(), bitmap->Height());
        // What lies under the rectangle shows through the frames' transparent pixels.
        if (auto* bitmapCanvas = dynamic_cast<TBitmapCanvas*>(&canvas)) {
            bitmap->Canvas().CopyMode = TCopyMode::cmSrcCopy;
            bitmap->Canvas().CopyRect(surfaceRect, bitmapCanvas->Target(), rect);
        }
        surface = &bitmap->Canvas();
    }
    TGIFPainter* painter = InternalPaint(&ActivePainter, *surface, DrawOptions, surfaceRect);
    if (!painter) {
        // Painted synchronously and done: its picture is in the bitmap.
        if (!direct) drawCached();
        return;
    }
    painter->Start();
    if (direct) return;
    // The lock is not held here: the painter's calls need the user-interface thread.
    TSynchronizer::Instance().WaitUntil([&] {
        auto lock = painters_->Lock();
        return ActivePainter != painter || painter->Terminated() || painter->FirstFramePainted();
    });
    drawCached();
}

void TGIFImage::PaintStart() {
    auto lock = painters_->Lock();
    for (TGIFPainter* painter : painters_->Painters()) painter->Start();
}

void TGIFImage::PaintPause() {
    auto lock = painters_->Lock();
    for (TGIFPainter* painter : painters_->Painters()) painter->Pause();
}

void TGIFImage::PaintResume() { PaintStart(); }

void TGIFImage::PaintRestart() {
    auto lock = painters_->Lock();
    for (TGIFPainter* painter : painters_->Painters()) painter->Restart();
}

void TGIFImage::PaintStop() {
    // The pointers are taken into a local vector first, because Destroy removes painters from the
    // list; they go in reverse of its order.
    std::vector<TGIFPainter*> painters = painters_->Painters();
    for (auto it = painters.rbegin(); it != painters.rend(); ++it) painters_->Destroy(*it);
    FreeBitmap();
}

void TGIFImage::StopDraw() {
    if (ActivePainter) painters_->Destroy(ActivePainter);
    FreeBitmap();
}

void TGIFImage::StopPaintersOn(const TBitmap* bitmap) {
    // Only painters whose canvas belongs to this bitmap are destroyed; painters on other canvases
    // keep running.
    for (TGIFPainter* painter : painters_->Painters())
        if (IsBitmapCanvasOf(painter->TargetCanvas(), bitmap)) painters_->Destroy(painter);
}

void TGIFImage::SetDrawOptions(TGIFDrawOptions options) {
    // Equal options change nothing, so a running animation is left alone.
    if (options == DrawOptions) return;
    StopDraw();
    DrawOptions = options;
    // Pack drops caches built under the old options, and Changed tells listeners the image may
    // look different.
    Pack();
    Changed();
}

} // namespace vermaline
