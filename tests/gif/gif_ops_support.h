#pragma once
// Building small images for the tests of whole-image operations and painters.
#include <memory>
#include <vector>

#include "gif/gif_application_extensions.h"
#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "tests/gif/gif_test_support.h"

namespace vermaline::test {

// A frame at (left, top) with its own table of the given colours (none: it uses the global
// table) and the given pixels.
inline TGIFSubImage& AddFrame(TGIFImage& image, int left, int top, int width, int height,
                              const std::vector<TColor>& colors, const Bytes& pixels) {
    auto owned = std::make_unique<TGIFSubImage>(image);
    TGIFSubImage& frame = *owned;
    image.Images().Add(std::move(owned));
    frame.DoSetBounds(left, top, width, height);
    for (TColor c : colors) frame.ColorMap().Add(c);
    std::copy(pixels.begin(), pixels.end(), frame.PixelData());
    return frame;
}

inline TGIFGraphicControlExtension& AddControl(TGIFSubImage& frame) {
    if (!frame.ControlExtension()) frame.Extensions().Add(std::make_unique<TGIFGraphicControlExtension>(frame));
    return *frame.ControlExtension();
}

// A control extension with a delay, a disposal and, when transparent >= 0, a transparent index.
inline TGIFGraphicControlExtension& Control(TGIFSubImage& frame, int delay, TDisposalMethod disposal,
                                            int transparent = -1) {
    TGIFGraphicControlExtension& gce = AddControl(frame);
    gce.SetDelay(static_cast<uint16_t>(delay));
    gce.SetDisposal(disposal);
    if (transparent >= 0) {
        gce.SetTransparentColorIndex(static_cast<uint8_t>(transparent));
        gce.SetTransparent(true);
    }
    return gce;
}

inline TGIFAppExtNSLoop& AddLoop(TGIFSubImage& frame, int count) {
    auto loop = std::make_unique<TGIFAppExtNSLoop>(frame);
    loop->LoopCount = static_cast<uint16_t>(count);
    TGIFAppExtNSLoop& result = *loop;
    frame.Extensions().Insert(0, std::move(loop));
    return result;
}

// The colours a frame shows, pixel by pixel, through its active table.
inline std::vector<TColor> Colors(const TGIFSubImage& frame) {
    std::vector<TColor> colors;
    const TGIFColorMap& table = frame.ActiveColorMap();
    for (uint64_t k = 0; k < frame.PixelDataSize(); ++k) colors.push_back(table.GetColor(frame.PixelData()[k]));
    return colors;
}

inline constexpr TColor kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);

} // namespace vermaline::test
