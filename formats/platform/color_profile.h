#pragma once
// Colours described by an embedded ICC profile (Adobe RGB photos, wide-gamut PNGs) turned into
// sRGB, the colours every output format and screen assumes, with lcms2.
#include <cstdint>
#include <span>

namespace vermaline {

class TBitmap;

// Converts the 24-bit or 32-bit bitmap's colours from profile to sRGB (perceptual intent; alpha
// kept). Returns false, leaving the pixels as they are, when the profile cannot be read or does
// not describe RGB colours.
bool ConvertToSrgb(TBitmap& bitmap, std::span<const uint8_t> profile);

} // namespace vermaline
