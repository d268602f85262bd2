// The BMP reader over arbitrary bytes (see reader_fuzz.h).
#include "base/byte_view.h"
#include "fuzz/reader_fuzz.h"

namespace {

// Width times height that the information header claims, or 0: the reader decodes while it
// loads, so the harness asks the header first.
uint64_t ClaimedPixels(std::span<const uint8_t> data) {
    if (data.size() < 26) return 0;
    const uint8_t* p = data.data();
    if (vermaline::LoadU32LE(p + 14) == 12) return uint64_t(vermaline::LoadU16LE(p + 18)) * vermaline::LoadU16LE(p + 20);
    const int64_t w = static_cast<int32_t>(vermaline::LoadU32LE(p + 18));
    const int64_t h = static_cast<int32_t>(vermaline::LoadU32LE(p + 22));
    return uint64_t(w < 0 ? -w : w) * uint64_t(h < 0 ? -h : h);
}

} // namespace

VERMALINE_READER_FUZZ(vermaline::TBitmap, .ClaimedPixels = ClaimedPixels)
