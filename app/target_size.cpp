#include "app/target_size.h"

#include <algorithm>

#include "base/str_to_int.h"

namespace vermaline {

namespace {

// The product as a 32-bit register holds it, divided by 100 toward zero.
int32_t Percentage(int32_t percent, int32_t dimension) {
    const auto product = static_cast<int32_t>(static_cast<uint32_t>(percent) * static_cast<uint32_t>(dimension));
    return product / 100;
}

} // namespace

// The largest size of the picture's proportions inside the box: one side is the box's, the
// other rounded to the nearest pixel and at least 1.
TTargetSize FitInBox(int32_t width, int32_t height, int32_t boxWidth, int32_t boxHeight) {
    if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0) return {boxWidth, boxHeight};
    const int64_t w = width, h = height;
    if (w * boxHeight <= h * boxWidth)   // the height limits
        return {static_cast<int32_t>(std::max<int64_t>(1, (w * boxHeight + h / 2) / h)), boxHeight};
    return {boxWidth, static_cast<int32_t>(std::max<int64_t>(1, (h * boxWidth + w / 2) / w))};
}

TTargetSize ComputeTargetSize(const TSizeOptions& size, int32_t graphicWidth, int32_t graphicHeight) {
    switch (size.Mode) {
    case TSizeMode::smProportional: {
        int32_t percent = StrToInt(size.Percent);
        if (size.NoEnlarge) percent = std::min(percent, 100);
        const int32_t width = Percentage(percent, graphicWidth);
        const int32_t height = Percentage(percent, graphicHeight);
        return {width, height};
    }
    case TSizeMode::smSame:
        return {graphicWidth, graphicHeight};
    case TSizeMode::smFixed: {
        const int32_t width = StrToInt(size.Width);
        const int32_t height = StrToInt(size.Height);
        if (size.NoEnlarge && width >= graphicWidth && height >= graphicHeight) return {graphicWidth, graphicHeight};
        if (size.Fit) return FitInBox(graphicWidth, graphicHeight, width, height);
        if (size.NoEnlarge) return {std::min(width, graphicWidth), std::min(height, graphicHeight)};
        return {width, height};
    }
    }
    return {graphicWidth, graphicHeight};
}

} // namespace vermaline
