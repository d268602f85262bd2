// libFuzzer target: small animations built from the input bytes (frame places and sizes, colour
// tables, pixels beyond the tables, control extensions with any packed byte, loop extensions,
// comments) are put through Optimize, OptimizeColorMap, the painter (synchronously, on a clock
// that never waits) and the writer, whose output must load again. Nothing may crash, hang or
// touch memory outside a buffer; failures are the system's exceptions.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/image/bitmap.h"
#include "platform/image/canvas.h"
#include "base/exceptions.h"
#include "platform/system/stream.h"
#include "gif/gif_application_extensions.h"
#include "gif/gif_extensions.h"
#include "gif/gif_image.h"

namespace {

using namespace vermaline;

class TNoWaitClock : public TGIFPaintClock {
public:
    uint32_t Now() override { return now_; }
    void Sleep(uint32_t ms) override { now_ += ms; }
    bool Wait(TEvent&, uint32_t ms) override {
        now_ += ms == kInfinite ? 0 : ms;
        return false;
    }
    void Yield() override {}

private:
    uint32_t now_ = 0;
};

// The input as a stream of bytes; zeros once it is used up.
class TInput {
public:
    explicit TInput(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    uint8_t Byte() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }
    int Below(int n) { return Byte() % n; }
    TColor Color() { return RGB(Byte(), Byte(), Byte()); }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

void AddColors(TGIFColorMap& table, TInput& in) {
    static constexpr int kCounts[] = {0, 0, 1, 2, 3, 16, 255, 256};
    for (int n = kCounts[in.Below(8)]; n > 0; --n) table.Add(in.Color());
}

void Build(TGIFImage& image, TInput& in) {
    const int width = 1 + in.Below(24), height = 1 + in.Below(24);
    image.SetWidth(width);
    image.SetHeight(height);
    AddColors(image.GlobalColorMap(), in);
    for (int frames = 1 + in.Below(6); frames > 0; --frames) {
        auto owned = std::make_unique<TGIFSubImage>(image);
        TGIFSubImage& frame = *owned;
        image.Images().Add(std::move(owned));
        frame.DoSetBounds(in.Below(width), in.Below(height), 1 + in.Below(width), 1 + in.Below(height));
        AddColors(frame.ColorMap(), in);
        const uint8_t fill = in.Byte(), noise = in.Byte();
        for (uint64_t k = 0; k < frame.PixelDataSize(); ++k)
            frame.PixelData()[k] = noise & 1 ? in.Byte() : static_cast<uint8_t>(fill + (k % (1 + noise % 4)));
        const uint8_t extensions = in.Byte();
        if (extensions & 1) {
            auto gce = std::make_unique<TGIFGraphicControlExtension>(frame);
            gce->Rec().PackedFields = in.Byte();
            gce->Rec().DelayTime = static_cast<uint16_t>(in.Byte() | in.Byte() << 8);
            gce->Rec().TransparentColorIndex = in.Byte();
            frame.SetTransparentFlag(gce->GetTransparent());
            frame.Extensions().Add(std::move(gce));
        }
        if (extensions & 2) {
            auto loop = std::make_unique<TGIFAppExtNSLoop>(frame);
            loop->LoopCount = static_cast<uint16_t>(in.Below(3));
            frame.Extensions().Insert(0, std::move(loop));
        }
        if (extensions & 4) {
            auto comment = std::make_unique<TGIFCommentExtension>(frame);
            comment->TextLines = {"x"};
            frame.Extensions().Add(std::move(comment));
        }
        if (extensions & 8) frame.FreeImage();  // an empty frame
    }
}

TGIFOptimizeOptions OptimizeOptions(uint8_t bits) {
    using enum TGIFOptimizeOption;
    TGIFOptimizeOptions options;
    for (TGIFOptimizeOption o : {ooCrop, ooMerge, ooCleanup, ooColorMap, ooReduceColors})
        if (bits & (1u << static_cast<unsigned>(o))) options = options.With(o);
    return options;
}

// Synchronous painting that never loops for ever (a synchronous painter would not return).
TGIFDrawOptions DrawOptions(uint16_t bits) {
    using enum TGIFDrawOption;
    TGIFDrawOptions options;
    for (TGIFDrawOption o : {goTransparent, goAnimate, goLoop, goDirectDraw, goClearOnLoop, goTile, goDither})
        if (bits & (1u << static_cast<unsigned>(o))) options = options.With({o});
    return options;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TNoWaitClock clock;
    SetGIFPaintClock(&clock);
    TInput in(std::span<const uint8_t>(data, size));
    TGIFImage image;
    try {
        Build(image, in);
        const uint8_t steps = in.Byte();
        if (steps & 1) image.Optimize(OptimizeOptions(in.Byte()), static_cast<TColorReduction>(in.Below(10)),
                                      TDitherMode::dmNearest, 8);
        if (steps & 2) image.OptimizeColorMap();
        if (steps & 4) image.Pack();
        TBitmap target(40, 30, TPixelFormat::pf24bit);
        const TRect rect = Rect(in.Below(40) - 5, in.Below(30) - 5, in.Below(48), in.Below(36));
        const TGIFDrawOptions options = DrawOptions(static_cast<uint16_t>(in.Byte() | in.Byte() << 8));
        image.PaintBackgroundColor = steps & 8 ? clNone : in.Color();
        image.Paint(target.Canvas(), rect, options);
    } catch (const Exception&) {
        // Frames without any colour table cannot be drawn or saved.
    }
    try {
        TMemoryStream saved;
        image.SaveToStream(saved);
        saved.SetPosition(0);
        TGIFImage again;
        again.LoadFromStream(saved);
    } catch (const Exception&) {
    }
    return 0;
}
