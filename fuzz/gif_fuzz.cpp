// libFuzzer target: the GIF reader over arbitrary bytes, the first frame drawn, a copy rendered
// with dithering and put through the optimiser's Merge and Crop, then the writer over what was
// read.
#include <span>

#include "base/exceptions.h"
#include "fuzz/reader_fuzz.h"
#include "gif/gif_image.h"

namespace {

using vermaline::TGIFImage;

void Exercise(TGIFImage& image) {
    try {
        TGIFImage copy;
        copy.Assign(image);
        copy.DrawOptions = {vermaline::TGIFDrawOption::goTransparent, vermaline::TGIFDrawOption::goDither};
        vermaline::TGIFSubImage* previous = nullptr;
        for (vermaline::TGIFSubImage* frame : copy.Images().Frames()) {
            frame->HasMask();
            frame->GetBitmap();
            frame->Merge(previous);
            frame->Crop();
            previous = frame;
        }
        vermaline::TBitmap bitmap;
        copy.AssignTo(bitmap);
    } catch (const vermaline::Exception&) {
        // Images without any colour table cannot be rendered; the original is still saved.
    }
}

// The pixels of every frame the file describes: a few bytes may claim frames of up to 65535 ×
// 65535, which the reader allocates (up to the shared limit) and presets.
uint64_t ClaimedPixels(std::span<const uint8_t> data) {
    // The signature may follow a 4-byte length.
    const size_t base = data.size() >= 3 && (data[0] | 0x20) == 'g' && (data[1] | 0x20) == 'i' && (data[2] | 0x20) == 'f' ? 0 : 4;
    size_t at = base + 13;
    if (data.size() < at) return 0;
    if (data[base + 10] & 0x80) at += size_t(3) << ((data[base + 10] & 7) + 1);
    uint64_t pixels = 0;
    const auto skipSubBlocks = [&] {
        while (at < data.size() && data[at] != 0) at += size_t(data[at]) + 1;
        ++at;
    };
    while (at < data.size()) {
        const uint8_t block = data[at++];
        if (block == 0x21) {
            // As the reader does: a graphic control body is 6 bytes, a plain text header 13.
            const uint8_t label = at < data.size() ? data[at] : 0;
            ++at;
            if (label == 0xF9) {
                at += 6;
                continue;
            }
            if (label == 0x01) at += 13;
            skipSubBlocks();
        } else if (block == 0x2C) {
            if (at + 9 > data.size()) break;
            uint64_t w = data[at + 4] | data[at + 5] << 8, h = data[at + 6] | data[at + 7] << 8;
            if (w == 0 || h == 0) w = data[base + 6] | data[base + 7] << 8, h = data[base + 8] | data[base + 9] << 8;  // the screen's size
            pixels += w * h;
            const uint8_t flags = data[at + 8];
            at += 9 + ((flags & 0x80) ? size_t(3) << ((flags & 7) + 1) : 0) + 1;
            skipSubBlocks();
        } else if (block != 0) {
            break;
        }
    }
    // Claims beyond the limit are only refused when each frame alone exceeds it; skip them all.
    return std::min(pixels, vermaline::kMaxImagePixels);
}

} // namespace

VERMALINE_READER_FUZZ(TGIFImage, .ClaimedPixels = ClaimedPixels, .Exercise = Exercise)
