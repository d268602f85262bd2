/*
 * Converts a bitmap's pixels in place from an embedded ICC profile to sRGB through lcms2. It opens
 * the source profile from memory, builds a transform to a built-in sRGB profile in the bitmap's
 * own byte order, and runs it over each scan line.
 */
#include "formats/platform/color_profile.h"

#include <lcms2.h>

#include <memory>

#include "formats/platform/bitmap.h"

namespace vermaline {

namespace {

// Deleters that let unique_ptr close the lcms2 profile and transform on every early return.
struct TProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct TTransformDeleter {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using TProfile = std::unique_ptr<void, TProfileCloser>;
using TTransform = std::unique_ptr<void, TTransformDeleter>;

} // namespace

bool ConvertToSrgb(TBitmap& bitmap, std::span<const uint8_t> profile) {
    const TPixelFormat format = bitmap.PixelFormat();
    const bool four = format == TPixelFormat::pf32bit;
    // A 24-bit bitmap, for example, passes this test, while an 8-bit one returns false with its
    // pixels untouched.
    if (profile.empty() || (!four && format != TPixelFormat::pf24bit && format != TPixelFormat::pfDevice)) return false;
    TProfile source(cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size())));
    if (!source || cmsGetColorSpace(source.get()) != cmsSigRgbData) return false;
    TProfile srgb(cmsCreate_sRGBProfile());
    // Blue, green, red bytes as the bitmap stores them; the fourth byte passes through.
    const cmsUInt32Number type = four ? TYPE_BGRA_8 : TYPE_BGR_8;
    TTransform transform(cmsCreateTransform(source.get(), type, srgb.get(), type, INTENT_PERCEPTUAL,
                                            four ? cmsFLAGS_COPY_ALPHA : 0));
    if (!transform) return false;
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        cmsDoTransform(transform.get(), row, row, static_cast<cmsUInt32Number>(bitmap.Width()));
    }
    return true;
}

} // namespace vermaline
