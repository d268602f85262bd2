// Whole-image operations: optimisation of frames and colour tables, dropping caches, and the
// graphic's persistent data.
#include <algorithm>
#include <memory>

#include "gif/gif_application_extensions.h"
#include "gif/gif_color_map_optimizer.h"
#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_messages.h"

namespace vermaline {

namespace {

using enum TGIFOptimizeOption;
using enum TDisposalMethod;

// The disposal the frame is shown with (dmNoDisposal without a control extension).
TDisposalMethod FrameDisposal(const TGIFSubImage& frame) {
    return frame.ControlExtension() ? DrawnDisposal(*frame.ControlExtension()) : dmNoDisposal;
}

bool Covers(const TRect& outer, const TRect& inner) {
    return outer.Left <= inner.Left && outer.Top <= inner.Top && outer.Right >= inner.Right && outer.Bottom >= inner.Bottom;
}

bool EveryPixelIs(const TGIFSubImage& frame, uint8_t index) {
    const uint8_t* pixels = frame.PixelData();
    return std::all_of(pixels, pixels + frame.PixelDataSize(), [&](uint8_t p) { return p == index; });
}

TGIFGraphicControlExtension& NeedControlExtension(TGIFSubImage& frame) {
    if (!frame.ControlExtension())
        frame.Extensions().Add(std::make_unique<TGIFGraphicControlExtension>(frame));
    return *frame.ControlExtension();
}

// What a wholly transparent frame carries that must outlive it.
struct TCarried {
    int Delay = 0;
    bool HasLoop = false;
    uint16_t LoopCount = 0;
    uint32_t BufferSizeHint = 0;
};

TCarried CarriedBy(const TGIFSubImage& frame) {
    TCarried carried;
    carried.Delay = frame.ControlExtension() ? frame.ControlExtension()->GetDelay() : 0;
    for (const TGIFExtension* extension : frame.Extensions().Extensions())
        if (auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(extension)) {
            carried = {carried.Delay, true, loop->LoopCount, loop->BufferSizeHint};
            break;
        }
    return carried;
}

// A frame removed as wholly transparent hands what it carried to its neighbours: its delay to
// the frame before it, and, as the first frame, its loop extension to the next one.
void HandOver(TGIFImage& image, int index, const TCarried& carried) {
    if (index > 0) {
        TGIFGraphicControlExtension& gce = NeedControlExtension(*image.Images().Image(index - 1));
        gce.SetDelay(static_cast<uint16_t>(std::min(65535, gce.GetDelay() + carried.Delay)));
        return;
    }
    if (!carried.HasLoop || image.Images().Count() < 2) return;
    TGIFSubImage& next = *image.Images().Image(1);
    auto moved = std::make_unique<TGIFAppExtNSLoop>(next);
    moved->LoopCount = carried.LoopCount;
    moved->BufferSizeHint = carried.BufferSizeHint;
    next.Extensions().Insert(0, std::move(moved));
}

} // namespace

void TGIFImage::Optimize(TGIFOptimizeOptions options, TColorReduction reduction, TDitherMode, int) {
    if (Empty()) return;
    PaintStop();
    auto lock = painters_->Lock();
    Progress(TProgressStage::psStarting, 0, false, {}, sProgressOptimizing);
    const int total = 6 * frames_.Count();
    int c = 0;
    auto report = [&] {
        Progress(TProgressStage::psRunning, static_cast<uint8_t>(std::clamp(MulDiv(c, 100, total), 0, 100)), false, {},
                 sProgressOptimizing);
    };
    try {
        if (options.Contains(ooColorMap)) {
            if (GlobalColorMap().EntryCount() > 0) GlobalColorMap().Optimize();
            for (TGIFSubImage* frame : frames_.Frames()) {
                ++c;
                if (frame->ColorMap().EntryCount() > 0) {
                    frame->ColorMap().Optimize();
                    report();
                }
            }
        }

        if (options.Contains(ooCleanup)) {
            // Decoders show an area disposed to the background, or restored to the screen before
            // anything was drawn, as transparent or as the background colour depending on which
            // frames are transparent (Pillow and gifsicle each in their own way): with such a
            // disposal, an unused flag still matters.
            const std::vector<TGIFSubImage*> all = frames_.Frames();
            const bool clears = std::any_of(all.begin(), all.end(), [](const TGIFSubImage* f) {
                return FrameDisposal(*f) == dmBackground || FrameDisposal(*f) == dmPrevious;
            });
            for (TGIFSubImage* frame : all) {
                ++c;
                TGIFGraphicControlExtension* gce = frame->ControlExtension();
                if (clears || !frame->TransparentFlag() || !gce) continue;
                const uint8_t t = gce->GetTransparentColorIndex();
                const uint8_t* pixels = frame->PixelData();
                if (std::find(pixels, pixels + frame->PixelDataSize(), t) == pixels + frame->PixelDataSize()) {
                    gce->SetTransparent(false);
                    report();
                }
            }
            // A frame's disposal can be dropped only where the next frame paints over all of it
            // with opaque pixels and does not restore what was there before itself.
            const std::vector<TGIFSubImage*> frames = frames_.Frames();
            for (size_t i = 0; i + 1 < frames.size(); ++i) {
                ++c;
                TGIFSubImage& frame = *frames[i];
                const TGIFSubImage& next = *frames[i + 1];
                const TDisposalMethod disposal = FrameDisposal(frame);
                if (disposal != dmBackground && disposal != dmPrevious) continue;
                if (next.TransparentFlag() || next.Empty() || FrameDisposal(next) == dmPrevious) continue;
                if (!Covers(next.GetBoundsRect(), frame.GetBoundsRect())) continue;
                frame.ControlExtension()->SetDisposal(dmNone);
                report();
            }
        } else {
            c += 2 * frames_.Count();
        }

        if (options.Contains(ooMerge)) {
            for (int i = frames_.Count() - 1; i >= 1; --i) {
                ++c;
                int j = i - 1;
                while (j > 0 && FrameDisposal(*frames_.Image(j)) == dmPrevious) --j;
                frames_.Image(i)->Merge(frames_.Image(j));
                report();
            }
        } else {
            c += frames_.Count();
        }

        if (options.Contains(ooCrop)) {
            for (int i = frames_.Count() - 1; i >= 0; --i) {
                ++c;
                TGIFSubImage& frame = *frames_.Image(i);
                TGIFGraphicControlExtension* gce = frame.ControlExtension();
                if (frame.Empty() || !frame.TransparentFlag() || !gce) continue;
                // Cropping would shrink the area a background disposal clears.
                if (DrawnDisposal(*gce) == dmBackground) continue;
                // A wholly transparent frame goes, but not when the disposal of the frame before
                // it would then show at another time, nor as the first frame when it shows the
                // empty screen for a while (there is no frame before it to take its delay).
                if (EveryPixelIs(frame, gce->GetTransparentColorIndex())) {
                    if (i == 0 && gce->GetDelay() != 0) continue;
                    const TDisposalMethod before = i > 0 ? FrameDisposal(*frames_.Image(i - 1)) : dmNone;
                    if (before == dmBackground || before == dmPrevious) continue;
                }
                const TCarried carried = CarriedBy(frame);
                frame.Crop();
                if (frame.Empty()) {
                    HandOver(*this, i, carried);
                    frames_.Delete(i);
                }
                report();
            }
        } else {
            c += frames_.Count();
        }

        c += frames_.Count();

        if (options.Contains(ooCleanup)) {
            const bool single = frames_.Count() == 1;
            for (int i = frames_.Count() - 1; i >= 0; --i) {
                TGIFSubImage& frame = *frames_.Image(i);
                TGIFExtensionList& extensions = frame.Extensions();
                for (int k = extensions.Count() - 1; k >= 0; --k) {
                    const TGIFExtension* extension = extensions.Extension(k);
                    const bool loop = dynamic_cast<const TGIFAppExtNSLoop*>(extension) != nullptr;
                    if (dynamic_cast<const TGIFCommentExtension*>(extension) ||
                        dynamic_cast<const TGIFTextExtension*>(extension) ||
                        dynamic_cast<const TGIFUnknownAppExtension*>(extension) || (loop && (i > 0 || single)))
                        extensions.Delete(k);
                }
                if (const TGIFGraphicControlExtension* gce = frame.ControlExtension()) {
                    const TDisposalMethod disposal = FrameDisposal(frame);
                    if ((gce->GetDelay() == 0 || single) && !gce->GetTransparent() && !gce->GetUserInput() &&
                        (disposal == dmNone || disposal == dmNoDisposal || single))
                        extensions.Delete(extensions.IndexOf(gce));
                }
                if (frame.Empty() && extensions.Count() == 0) frames_.Delete(i);
            }
            report();
        }

        if (options.Contains(ooReduceColors) && !options.Contains(ooCleanup) && reduction == TColorReduction::rmPalette)
            RaiseGifError(sInvalidReduction);
    } catch (...) {
        Progress(TProgressStage::psEnding, 0, false, {}, sProgressOptimizing);
        throw;
    }
    Progress(TProgressStage::psEnding, 100, false, {}, sProgressOptimizing);
}

void TGIFImage::OptimizeColorMap() {
    PaintStop();
    auto lock = painters_->Lock();
    TColorMapOptimizer optimizer(*this);
    optimizer.RunOptimizer();
}

void TGIFImage::Pack() {
    FreeBitmap();
    SetPalette(nullptr);
    for (TGIFSubImage* frame : frames_.Frames()) {
        frame->SetBitmap(nullptr);
        frame->SetPalette(nullptr);
    }
    if (GlobalColorMap().EntryCount() == 0 && frames_.Count() == 1) {
        TGIFSubImage& frame = *frames_.Image(0);
        GlobalColorMap().Assign(frame.ColorMap());
        frame.ColorMap().Clear();
    }
}

void TGIFImage::WriteData(TStream& stream) {
    if (GIFImageOptimizeOnStream)
        Optimize(TGIFOptimizeOptions::All(), TColorReduction::rmNone, TDitherMode::dmNearest, 8);
    SaveToStream(stream);
}

} // namespace vermaline
