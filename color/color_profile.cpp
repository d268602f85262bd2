#include "color/color_profile.h"

#include <lcms2.h>

#include <memory>

#include "platform/image/bitmap.h"

namespace vermaline {

namespace {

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

TCmykToSrgb::TCmykToSrgb(std::span<const uint8_t> profile, bool inverted, bool sixteen, bool swapped) {
    if (profile.empty()) return;
    TProfile source(cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size())));
    if (!source || cmsGetColorSpace(source.get()) != cmsSigCmykData) return;
    TProfile srgb(cmsCreate_sRGBProfile());
    // A version 2 sRGB, as the sRGB profiles other converters convert into: against version 4,
    // lcms2 would scale the perceptual black of a version 2 CMYK profile's tables.
    cmsSetProfileVersion(srgb.get(), 2.1);
    const cmsUInt32Number input = COLORSPACE_SH(PT_CMYK) | CHANNELS_SH(4) | BYTES_SH(sixteen ? 2 : 1) |
                                  FLAVOR_SH(inverted ? 1 : 0) | ENDIAN16_SH(sixteen && swapped ? 1 : 0);
    // Tables finer than the default: CMYK profiles are tables themselves, and coarse ones would
    // stray several levels from other converters.
    transform_ = cmsCreateTransform(source.get(), input, srgb.get(), TYPE_BGR_8, INTENT_PERCEPTUAL, cmsFLAGS_HIGHRESPRECALC);
}

TCmykToSrgb::~TCmykToSrgb() {
    if (transform_) cmsDeleteTransform(transform_);
}

void TCmykToSrgb::Convert(const uint8_t* cmyk, uint8_t* bgr, size_t pixels) const {
    cmsDoTransform(transform_, cmyk, bgr, static_cast<cmsUInt32Number>(pixels));
}

} // namespace vermaline
