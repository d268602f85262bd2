#pragma once
// Colours described by an embedded ICC profile (Adobe RGB photos, wide-gamut PNGs) turned into
// sRGB, the colours every output format and screen assumes, with lcms2.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace vermaline {

class TBitmap;

// Converts the 24-bit or 32-bit bitmap's colours from profile to sRGB (perceptual intent; alpha
// kept). Returns false, leaving the pixels as they are, when the profile cannot be read or does
// not describe RGB colours.
bool ConvertToSrgb(TBitmap& bitmap, std::span<const uint8_t> profile);

// CMYK pixels turned into sRGB through the CMYK profile a file embeds (perceptual intent), as
// the readers of CMYK files decode them: a CMYK picture has no colours of its own until its
// profile gives them.
class TCmykToSrgb {
public:
    // inverted: the samples are 255 − ink (Adobe's CMYK JPEG and Photoshop files); otherwise
    // 0 is no ink (TIFF's InkSet 1). sixteen: samples of 16 bits, in the other byte order than
    // the machine's when swapped.
    TCmykToSrgb(std::span<const uint8_t> profile, bool inverted, bool sixteen = false, bool swapped = false);
    ~TCmykToSrgb();
    TCmykToSrgb(const TCmykToSrgb&) = delete;
    TCmykToSrgb& operator=(const TCmykToSrgb&) = delete;
    // False when the profile cannot be read or does not describe CMYK colours.
    bool Valid() const { return transform_ != nullptr; }
    // pixels CMYK pixels of 4 samples into blue, green, red of 3 bytes.
    void Convert(const uint8_t* cmyk, uint8_t* bgr, size_t pixels) const;

private:
    void* transform_ = nullptr;
};

} // namespace vermaline
