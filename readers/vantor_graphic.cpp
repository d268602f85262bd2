/*
 * Holds the shared parts of the image readers: helpers that raise EInvalidGraphic with a built
 * message, in-place byte swapping, and the scheme/sample-count check. It also holds the base
 * reader's default members, its colour set-up and bitmap preparation, and progress reporting.
 * SetupColorManager and PrepareBitmap run their checks before changing any state. TProgressPhase
 * drives Progress through the shared ProgressArea: the constructor starts a phase, each Row call
 * reports and advances one row, and the destructor ends it.
 */
#include "readers/vantor_graphic.h"

#include <exception>
#include <utility>

#include "base/byte_view.h"
#include "base/decoding_limits.h"
#include "base/exceptions.h"

namespace vermaline {

void RaiseGraphicError(const std::string& message) { throw EInvalidGraphic(message); }

// Scans format once. Each "%s" takes the next argument, or nothing once the arguments run out, and
// unused arguments are dropped: "%s: %s" with {"PNG"} gives "PNG: ". A lone '%' at the end is
// copied as it is.
void RaiseGraphicErrorFmt(const char* format, std::initializer_list<std::string_view> arguments) {
    std::string text;
    auto next = arguments.begin();
    for (const char* p = format; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            if (next != arguments.end()) text += *next++;
            // Skips the 's' (or the second '%'); the loop's own increment then moves past it.
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            text += '%';
            ++p;
        } else {
            text += *p;
        }
    }
    throw EInvalidGraphic(text);
}

void SwapShortArray(void* address, size_t count) {
    auto* p = static_cast<uint8_t*>(address);
    // Exchanges the two bytes of each value, advancing two bytes per value; a count of 0 leaves
    // memory untouched.
    for (size_t i = 0; i < count; ++i, p += 2) std::swap(p[0], p[1]);
}

void SwapLongArray(void* address, size_t count) {
    auto* p = static_cast<uint8_t*>(address);
    for (size_t i = 0; i < count; ++i, p += 4) {
        std::swap(p[0], p[3]);
        std::swap(p[1], p[2]);
    }
}

uint32_t SwapLong(uint32_t value) {
    // Moves each byte to the mirrored position, so 0x11223344 becomes 0x44332211.
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

bool ColorFormatFits(TColorScheme scheme, uint8_t samplesPerPixel) {
    switch (scheme) {
        case TColorScheme::csIndexed:
        case TColorScheme::csG:
        case TColorScheme::csGA:
            return samplesPerPixel == 1;
        case TColorScheme::csRGB:
        case TColorScheme::csBGR:
        case TColorScheme::csCMY:
        case TColorScheme::csCIELab:
        case TColorScheme::csYCbCr:
        case TColorScheme::csPhotoYCC:
            return samplesPerPixel == 3;
        case TColorScheme::csRGBA:
        case TColorScheme::csBGRA:
        case TColorScheme::csCMYK:
            return samplesPerPixel == 4;
        case TColorScheme::csUnknown:
            break;
    }
    return false;
}

// ---- TVantorGraphic ---------------------------------------------------------------------------

TVantorGraphic::TVantorGraphic() = default;
TVantorGraphic::~TVantorGraphic() = default;

void TVantorGraphic::Assign(const TGraphic& source) {
    // A source that is not a TVantorGraphic leaves this object's ImageProperties as it was; only
    // the bitmap part is copied.
    if (const auto* graphic = dynamic_cast<const TVantorGraphic*>(&source)) ImageProperties = graphic->ImageProperties;
    TBitmap::Assign(source);
}

bool TVantorGraphic::CanLoad(TStream&) { return false; }

bool TVantorGraphic::CanLoad(const std::string& fileName) { return CanLoadFile<TVantorGraphic>(fileName); }

bool TVantorGraphic::ReadImageProperties(TStream&, uint32_t) {
    ImageProperties = TImageProperties{};
    return false;
}

void TVantorGraphic::SetupColorManager(TColorScheme sourceScheme, uint8_t sourceBits, uint8_t sourceSamples,
                                       TColorScheme targetScheme, uint8_t targetBits, uint8_t targetSamples,
                                       const char* formatLabel) {
    // Both sides are checked before any setter runs, so a refused format leaves ColorManager
    // unchanged.
    if (!ColorFormatFits(sourceScheme, sourceSamples) || !ColorFormatFits(targetScheme, targetSamples))
        RaiseGraphicErrorFmt(vsInvalidColorFormat, {formatLabel});
    ColorManager.SetSourceColorScheme(sourceScheme);
    ColorManager.SetSourceBitsPerSample(sourceBits);
    ColorManager.SetSourceSamplesPerPixel(sourceSamples);
    ColorManager.SetTargetColorScheme(targetScheme);
    ColorManager.SetTargetBitsPerSample(targetBits);
    ColorManager.SetTargetSamplesPerPixel(targetSamples);
}

void TVantorGraphic::PrepareBitmap(TPixelFormat format, uint32_t width, uint32_t height,
                                   const std::optional<TPixelData>& data) {
    CheckImageSize(width, height, vermaline::BitsPerPixel(format));
    // Both checks come before SetPixelFormat and SetSize, so a refused image is stopped before the
    // bitmap is sized.
    if (data && !WithinExpansion(data->Bytes, data->RowBytes * height, data->MaxExpansion)) data->Shortage.Fail();
    SetPixelFormat(format);
    SetSize(static_cast<int>(width), static_cast<int>(height));
}

// ---- Progress ---------------------------------------------------------------------------------

uint8_t ProgressPercent(uint32_t y, uint32_t height) {
    if (height == 0) return 0;
    // Uses 64-bit arithmetic so that y × 100 cannot overflow. Adding height / 2 rounds to nearest:
    // y = 1 and height = 3 give 101 / 3 = 33, and y = 2 gives 67.
    return static_cast<uint8_t>((uint64_t(y) * 100 + height / 2) / height);
}

TProgressPhase::TProgressPhase(TVantorGraphic& graphic, const char* text, uint32_t width)
    : graphic_(graphic), pendingErrors_(std::uncaught_exceptions()) {
    graphic_.ProgressArea = Rect(0, 0, static_cast<int32_t>(width), 1);
    graphic_.Progress(TProgressStage::psStarting, 0, false, graphic_.ProgressArea, text);
}

TProgressPhase::~TProgressPhase() noexcept(false) {
    const auto end = [&] { graphic_.Progress(TProgressStage::psEnding, 0, false, graphic_.ProgressArea, ""); };
    // An unchanged count means a normal exit. The ending notification may then throw out of the
    // destructor.
    if (std::uncaught_exceptions() == pendingErrors_) {
        end();  // a handler may still abort the load here
        return;
    }
    try {
        end();
    } catch (...) {
        // The phase is ending because of an error; a handler's own failure must not replace it.
    }
}

void TProgressPhase::Row(uint32_t y, uint32_t height) {
    graphic_.Progress(TProgressStage::psRunning, ProgressPercent(y, height), true, graphic_.ProgressArea, "");
    // Shifts the area down one row, so the next Row call reports the following row.
    graphic_.ProgressArea.Top += 1;
    graphic_.ProgressArea.Bottom += 1;
}

// ---- Class references -------------------------------------------------------------------------

bool TGraphicClassInfo::CanLoad(const std::string& fileName) const {
    TFileStream stream(fileName, TFileMode::fmOpenRead);
    return CanLoad(stream);
}

} // namespace vermaline
