/*
 * Small helpers shared by the DIB code: error reporting from errno, row sizes, palette bit depths
 * and colour-table byte order.
 */
#include "reduce/dib_helpers.h"

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "base/exceptions.h"

namespace vermaline {

void RaiseLastGdiError() {
    const int code = errno;
    // With errno 0 or an empty message the generic out-of-resources text is raised instead; system
    // text is cut to 255 characters.
    if (code != 0) {
        std::string text = std::error_code(code, std::generic_category()).message();
        if (text.size() > 255) text.resize(255);
        if (!text.empty()) throw EOutOfResources(text);
    }
    throw EOutOfResources(messages::kOutOfResources);
}

// Width x bits is rounded up to a multiple of alignment bits, then turned into bytes; alignment
// must be a power of two. Example: width 3, 24 bits, alignment 32 gives 96 bits, or 12 bytes.
int64_t RowBytes(int64_t width, int bitsPerPixel, int alignment) {
    const uint64_t bits = static_cast<uint64_t>(width) * static_cast<uint64_t>(bitsPerPixel);
    const uint64_t mask = static_cast<uint64_t>(alignment) - 1;
    return static_cast<int64_t>(((bits + mask) & ~mask) >> 3);
}

// Returns the smallest bit count of at least 1 with 2^bits >= colorCount, capped at 31: 2 gives 1,
// 256 gives 8, 257 gives 9.
int BitsForColorCount(int colorCount) {
    if (colorCount <= 0) return 0;
    int bits = 1;
    while (bits < 31 && (int64_t(1) << bits) < colorCount) ++bits;
    return bits;
}

void SwapRedBlue(std::span<uint8_t> entries) {
    // A trailing group shorter than four bytes is left unchanged.
    for (size_t i = 0; i + 4 <= entries.size(); i += 4) {
        std::swap(entries[i], entries[i + 2]);
        entries[i + 3] = 0;
    }
}

} // namespace vermaline
