/*
 * Keeps a metafile as a frame size plus a shared list of drawing operations, and plays that list
 * onto a canvas. Draw saves the canvas state in a guard, clips to the destination, then passes
 * each operation to a renderer that scales coordinates from the frame (0, 0)-(width, height) onto
 * the destination rectangle. Loading tries EMF first, then WMF, turns the bytes into operations
 * and keeps the raw bytes. Saving writes those bytes back unchanged, but resizing, clearing or a
 * new recording drops them, so saving then encodes the operations. Assign shares the content
 * pointer with the source instead of copying the operations.
 */
#include "readers/metafile/metafile.h"

#include <algorithm>
#include <cmath>

#include "platform/image/bitmap.h"
#include "platform/image/canvas.h"
#include "readers/metafile/emf_format.h"
#include "base/exceptions.h"
#include "platform/metafile/metafile_bytes.h"
#include "platform/image/picture.h"
#include "platform/system/stream.h"
#include "readers/metafile/wmf_format.h"

namespace vermaline {

namespace {

// Turns the four raster operations that have a copy mode into that mode; any other code, from a
// loaded file or not, is played as a plain source copy.
TCopyMode CopyModeOf(uint32_t rop) {
    switch (rop) {
    case kRopSrcPaint: return TCopyMode::cmSrcPaint;
    case kRopSrcAnd: return TCopyMode::cmSrcAnd;
    case kRopSrcInvert: return TCopyMode::cmSrcInvert;
    case kRopNotSrcCopy: return TCopyMode::cmNotSrcCopy;
    default: return TCopyMode::cmSrcCopy;
    }
}

// Puts the canvas's drawing state back however the playback ends.
class TCanvasStateGuard {
public:
    // Takes a snapshot of pen, brush, copy mode and clip, including whether a clip existed at all,
    // before Draw changes any of them.
    explicit TCanvasStateGuard(TCanvas& canvas)
        : canvas_(canvas), pen_(canvas.Pen), brush_(canvas.Brush), copyMode_(canvas.CopyMode),
          hadClip_(canvas.HasClip()), clip_(canvas.ClipRect()) {}
    // Runs on every exit from Draw, including the early return for an empty clip. Without
    // hadClip_, a canvas that started unclipped would keep Draw's clip after drawing.
    ~TCanvasStateGuard() {
        canvas_.Pen = pen_;
        canvas_.Brush = brush_;
        canvas_.CopyMode = copyMode_;
        if (hadClip_) canvas_.SetClipRect(clip_);
        else canvas_.ResetClip();
    }
    TCanvasStateGuard(const TCanvasStateGuard&) = delete;
    TCanvasStateGuard& operator=(const TCanvasStateGuard&) = delete;

private:
    TCanvas& canvas_;
    TPen pen_;
    TBrush brush_;
    TCopyMode copyMode_;
    bool hadClip_;
    TRect clip_;
};

// Scales frame coordinates to the destination: sx_ and sy_ are destination pixels per frame pixel,
// e.g. a 200x100 frame drawn into a 400x100 rect gives sx_ = 2, sy_ = 1. Draw builds one only for
// a non-empty metafile, so width and height are positive here.
class TOpRenderer {
public:
    TOpRenderer(TCanvas& canvas, const TRect& rect, int width, int height)
        : canvas_(canvas), rect_(rect), sx_(double(rect.Width()) / width), sy_(double(rect.Height()) / height) {}

    void Render(const TMetafileOp& op) {
        canvas_.Pen = op.Pen;
        // Pen width scales by the geometric mean of the two factors: with sx_ = 2, sy_ = 1 a
        // 3-pixel pen becomes lround(3 * 1.414) = 4. The lower bound keeps a zero-width pen
        // visible as one pixel, and the upper bound keeps the int conversion in range.
        canvas_.Pen.Width = static_cast<int>(
            std::clamp(std::lround(op.Pen.Width * std::sqrt(sx_ * sy_)), 1L, 1000000L));
        canvas_.Brush = op.Brush;
        // Reset for every op, because Bitmap may switch the canvas to another raster mode and that
        // must not carry over to the next op.
        canvas_.CopyMode = TCopyMode::cmSrcCopy;
        switch (op.Kind) {
        case TMetafileOpKind::mkFillRect: canvas_.FillRect(Box(op)); break;
        case TMetafileOpKind::mkRectangle: canvas_.Rectangle(Box(op)); break;
        case TMetafileOpKind::mkEllipse: canvas_.Ellipse(Box(op)); break;
        case TMetafileOpKind::mkPolygon: canvas_.Polygon(Points(op.Points)); break;
        case TMetafileOpKind::mkPolyline: canvas_.Polyline(Points(op.Points)); break;
        case TMetafileOpKind::mkPolyPolygon: PolyPolygon(op); break;
        case TMetafileOpKind::mkBitmap: Bitmap(op); break;
        }
    }

private:
    TPoint Map(const TPointF& p) const { return {RoundCoordinate(rect_.Left + p.X * sx_), RoundCoordinate(rect_.Top + p.Y * sy_)}; }

    // Rect-shaped ops store top-left then bottom-right; with fewer than two points the result is
    // an empty rect, which Bitmap then skips.
    TRect Box(const TMetafileOp& op) const {
        if (op.Points.size() < 2) return {};
        const TPoint a = Map(op.Points[0]), b = Map(op.Points[1]);
        return Rect(a.X, a.Y, b.X, b.Y);
    }

    std::vector<TPoint> Points(std::span<const TPointF> points) const {
        std::vector<TPoint> out;
        out.reserve(points.size());
        for (const TPointF& p : points) out.push_back(Map(p));
        return out;
    }

    // The interior of all polygons at once (even-odd, so that inner polygons make holes): each
    // polygon is joined to the first vertex by a bridge that is walked both ways and cancels
    // out. The outlines are drawn polygon by polygon.
    void PolyPolygon(const TMetafileOp& op) {
        std::vector<std::vector<TPoint>> polygons;
        size_t start = 0;
        for (uint32_t count : op.Counts) {
            // Stops at the first count that overruns the points. It compares against the remaining
            // size so start + count cannot overflow, and start never passes the size because only
            // counts that fit advance it.
            if (count > op.Points.size() - start) break;
            // Polygons of zero or one point draw nothing but still advance start, so the polygons
            // after them keep their own points.
            if (count >= 2) polygons.push_back(Points(std::span(op.Points).subspan(start, count)));
            start += count;
        }
        if (polygons.empty()) return;
        if (op.Brush.Style != TBrushStyle::bsClear) {
            // For polygons A = a0..a3 and B = b0..b2 the joined outline is a0 a1 a2 a3 a0 a0 b0 b1
            // b2 b0 a0. The a0-b0 bridge is walked out and back, so under even-odd it adds no
            // area.
            const TPoint anchor = polygons.front().front();
            std::vector<TPoint> joined;
            for (const auto& polygon : polygons) {
                joined.insert(joined.end(), polygon.begin(), polygon.end());
                joined.push_back(polygon.front());
                joined.push_back(anchor);
            }
            // The fill pass uses a clear pen so that the bridge edges never show; the pen is
            // restored for the outline pass.
            const TPen pen = canvas_.Pen;
            canvas_.Pen.Style = TPenStyle::psClear;
            canvas_.Polygon(joined);
            canvas_.Pen = pen;
        }
        // A clear brush keeps the outline pass from filling each polygon again. Render sets the
        // brush anew for the next op.
        canvas_.Brush.Style = TBrushStyle::bsClear;
        for (const auto& polygon : polygons) canvas_.Polygon(polygon);
    }

    // Source copies are stretched with DrawBitmap. Any other raster op goes through CopyRect with
    // the whole bitmap as source and the mapped copy mode.
    void Bitmap(const TMetafileOp& op) {
        const TRect dest = Box(op);
        if (!op.Bitmap || dest.IsEmpty()) return;
        if (op.RasterOp == kRopSrcCopy) {
            canvas_.DrawBitmap(dest, *op.Bitmap);
            return;
        }
        canvas_.CopyMode = CopyModeOf(op.RasterOp);
        canvas_.CopyRect(dest, *op.Bitmap, Rect(0, 0, op.Bitmap->Width(), op.Bitmap->Height()));
    }

    TCanvas& canvas_;
    TRect rect_;
    double sx_;
    double sy_;
};

} // namespace

// content_ is never null from here on, which is why Draw, Clear and the accessors dereference it
// without a check.
TMetafile::TMetafile() : content_(std::make_shared<TMetafileContent>()) {}

TMetafile::~TMetafile() = default;

void TMetafile::Assign(const TGraphic& source) {
    const auto* other = dynamic_cast<const TMetafile*>(&source);
    if (!other) RaiseCannotAssign(source);
    // Self-assignment would only call Changed for nothing, so it returns before touching any
    // field.
    if (other == this) return;
    width_ = other->width_;
    height_ = other->height_;
    enhanced_ = other->enhanced_;
    content_ = other->content_;
    loadedBytes_ = other->loadedBytes_;
    loadedEnhanced_ = other->loadedEnhanced_;
    Changed();
}

void TMetafile::Draw(TCanvas& canvas, const TRect& rect) {
    // Empty covers a zero or negative frame, which also keeps the renderer from dividing by zero.
    if (Empty() || rect.IsEmpty() || content_->Ops.empty()) return;
    TCanvasStateGuard guard(canvas);
    // An existing clip is narrowed to rect instead of replaced, so drawing never leaves the
    // caller's clip; the guard puts the original back.
    canvas.SetClipRect(canvas.HasClip() ? IntersectRect(canvas.ClipRect(), rect) : rect);
    if (canvas.ClipRect().IsEmpty()) return;
    TOpRenderer renderer(canvas, rect, width_, height_);
    for (const TMetafileOp& op : content_->Ops) renderer.Render(op);
}

// A negative width is stored as 0. The saved bytes are dropped because their frame would no longer
// match.
void TMetafile::SetWidth(int width) {
    if (width == width_) return;
    width_ = std::max(width, 0);
    loadedBytes_.clear();
    Changed();
}

void TMetafile::SetHeight(int height) {
    if (height == height_) return;
    height_ = std::max(height, 0);
    loadedBytes_.clear();
    Changed();
}

// A fresh content object is made rather than the current one emptied, because Assign may share it
// with other metafiles.
void TMetafile::Clear() {
    width_ = height_ = 0;
    content_ = std::make_shared<TMetafileContent>();
    loadedBytes_.clear();
    Changed();
}

// Only the recording canvas calls this, from its destructor, so the new picture replaces the old
// one and the loaded bytes no longer describe it.
void TMetafile::SetRecording(TMetafileContent content) {
    content_ = std::make_shared<TMetafileContent>(std::move(content));
    loadedBytes_.clear();
    Changed();
}

void TMetafile::LoadFromStream(TStream& stream) {
    // Reads from the current position to the end of the stream; a stream with nothing left is
    // invalid.
    const int64_t size = stream.Size() - stream.Position();
    if (size <= 0) RaiseInvalidMetafile();
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    stream.ReadBuffer(bytes.data(), size);
    TLoadedMetafile loaded;
    bool enhanced = true;
    // EMF is checked first, so bytes that pass both checks load as EMF.
    if (IsEmf(bytes)) {
        loaded = ReadEmf(bytes);
    } else if (IsWmf(bytes)) {
        loaded = ReadWmf(bytes);
        enhanced = false;
    } else {
        RaiseInvalidMetafile();
    }
    // Nothing is assigned until parsing has returned, so a load that raises leaves the metafile as
    // it was.
    width_ = loaded.Width;
    height_ = loaded.Height;
    enhanced_ = enhanced;
    content_ = std::make_shared<TMetafileContent>(std::move(loaded.Content));
    loadedBytes_ = std::move(bytes);
    loadedEnhanced_ = enhanced;
    Changed();
}

void TMetafile::SaveToStream(TStream& stream) {
    // SetEnhanced does not drop the loaded bytes, so the format they were loaded in is compared as
    // well. Switching EMF to WMF therefore re-encodes from the operations.
    if (!loadedBytes_.empty() && loadedEnhanced_ == enhanced_) {
        stream.WriteBuffer(loadedBytes_.data(), static_cast<int64_t>(loadedBytes_.size()));
        return;
    }
    if (enhanced_) WriteEmf(*content_, width_, height_, stream);
    else WriteWmf(*content_, width_, height_, stream);
}

} // namespace vermaline
