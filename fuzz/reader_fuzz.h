#pragma once
// The one libFuzzer harness of the image readers. A target instantiates it for its class:
//
//     #include "fuzz/reader_fuzz.h"
//     VERMALINE_READER_FUZZ(vermaline::TTargaGraphic)
//
// Arbitrary bytes must load or raise one of the system's exceptions: never crash, hang, or read
// or write outside a buffer (the targets run under AddressSanitizer and UBSan). The content test
// the format table gives the class must leave the stream where it was, whatever it answers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "base/decoding_limits.h"
#include "platform/image/bitmap.h"
#include "platform/image/canvas.h"
#include "base/exceptions.h"
#include "platform/system/stream.h"
#include "readers/vantor_graphic.h"
#include "formats/format_table.h"

namespace vermaline::fuzz {

// Images up to the system's limit of 2^28 pixels are valid, and a run-length file can claim one in
// a few bytes; decoding, drawing and saving that much on every run would leave no time for
// anything else. Claims above this are skipped unless they exceed the limit, since those are
// refused before allocation.
inline constexpr uint64_t kFuzzPixels = uint64_t(1) << 20;

inline bool SkipClaim(uint64_t pixels) { return pixels > kFuzzPixels && pixels <= kMaxImagePixels; }

// What a target may add to the common run; every member is optional.
template <class T>
struct TFuzzHooks {
    // False leaves the input to another target (one class reading several formats).
    bool (*Accept)(std::span<const uint8_t> data) = nullptr;
    // Pixels the header claims, for classes that decode while loading and are not TVantorGraphic
    // descendants (whose ReadImageProperties tells the harness).
    uint64_t (*ClaimedPixels)(std::span<const uint8_t> data) = nullptr;
    // Further work on a loaded image (other decoding paths), before it is saved.
    void (*Exercise)(T& image) = nullptr;
    // The file's other pictures (pages, icon images), each loaded, after the first.
    void (*OtherPictures)(std::span<const uint8_t> data) = nullptr;
};

// The content test of the class's line in the format table (a target's subclass finds its base's,
// by class name); null for a class the table does not list.
template <class T>
TContentTest TableContentTest() {
    static const TContentTest test = [] {
        const std::string name = T().ClassName();
        for (const TFormatRegistration& line : FormatTable())
            if (line.ContentTest != nullptr && line.ImageClass->ClassName == name) return line.ContentTest;
        return TContentTest(nullptr);
    }();
    return test;
}

template <class T>
int FuzzReader(const uint8_t* data, size_t size, const TFuzzHooks<T>& hooks = {}) {
    const std::span<const uint8_t> bytes(data, size);
    if (hooks.Accept != nullptr && !hooks.Accept(bytes)) return 0;
    if (hooks.ClaimedPixels != nullptr && SkipClaim(hooks.ClaimedPixels(bytes))) return 0;
    try {
        if (const TContentTest test = TableContentTest<T>()) {
            TBytesStream probe(data, size);
            test(probe);
            if (probe.Position() != 0) std::abort();  // the content test moved the stream
        }
        if constexpr (std::is_base_of_v<TVantorGraphic, T>) {
            TBytesStream probe(data, size);
            T header;
            if (header.ReadImageProperties(probe, 0) &&
                SkipClaim(uint64_t(header.ImageProperties.ImageWidth) * header.ImageProperties.ImageHeight))
                return 0;
        }
        TBytesStream stream(data, size);
        T image;
        image.LoadFromStream(stream);
        if (SkipClaim(uint64_t(image.Width()) * uint64_t(image.Height()))) return 0;
        if constexpr (std::is_base_of_v<TBitmap, T>) {
            // Touch every pixel, so rows the reader left unfilled or mis-sized are caught.
            std::vector<uint8_t> row(size_t(image.Width()) * 4);
            for (int y = 0; y < image.Height(); ++y) image.ReadRowBGRA(y, row.data());
        }
        TBitmap target(48, 32, TPixelFormat::pf24bit);
        target.Canvas().StretchDraw(Rect(0, 0, 48, 32), image);
        if (hooks.Exercise != nullptr) hooks.Exercise(image);
        TMemoryStream saved;
        image.SaveToStream(saved);
    } catch (const Exception&) {
    }
    if (hooks.OtherPictures != nullptr) {
        try {
            hooks.OtherPictures(bytes);
        } catch (const Exception&) {
        }
    }
    return 0;
}

} // namespace vermaline::fuzz

// A target over Class, with optional hooks as designated initialisers of TFuzzHooks:
// VERMALINE_READER_FUZZ(vermaline::TMetafile, .Accept = IsEmfData)
#define VERMALINE_READER_FUZZ(Class, ...)                                                      \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {                 \
        static const vermaline::fuzz::TFuzzHooks<Class> hooks{__VA_ARGS__};                   \
        return vermaline::fuzz::FuzzReader<Class>(data, size, hooks);                         \
    }
