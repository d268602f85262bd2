/*
 * Helpers the metafile readers and writers share: raising the invalid-metafile error, rounding
 * coordinates, and converting between UTF-8 and UTF-16. In the UTF-8 decoder each malformed lead
 * byte becomes one U+FFFD and decoding resumes at the next byte.
 */
#include "platform/metafile/metafile_bytes.h"

#include <algorithm>
#include <cmath>

#include "base/exceptions.h"

namespace vermaline {

void RaiseInvalidMetafile() { throw EInvalidGraphic(messages::kInvalidMetafile); }

int32_t RoundCoordinate(double value) {
    constexpr double kLimit = 1 << 30;
    if (std::isnan(value)) return 0;
    // Clamping before the add keeps the result within int32. Halves round up: 2.5 gives 3 and -2.5
    // gives -2.
    return static_cast<int32_t>(std::floor(std::clamp(value, -kLimit, kLimit) + 0.5));
}

std::u16string Utf8ToUtf16(const std::string& text) {
    static constexpr uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        const uint8_t lead = static_cast<uint8_t>(text[i]);
        // The number of continuation bytes comes from the lead's bit pattern: 110xxxxx gives 1,
        // 1110xxxx gives 2 and 11110xxx gives 3. Continuation bytes and leads of 0xF8 or more give
        // -1, which becomes U+FFFD.
        const int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        uint32_t cp = 0xFFFD;
        size_t length = 1;
        if (extra == 0) {
            cp = lead;
        } else if (extra > 0 && static_cast<size_t>(extra) < text.size() - i) {
            // Keeps the lead's payload bits: 0x1F for 1 extra byte, 0x0F for 2 and 0x07 for 3.
            uint32_t value = lead & (0x3Fu >> extra);
            bool ok = true;
            for (int k = 1; ok && k <= extra; ++k) {
                const uint8_t c = static_cast<uint8_t>(text[i + static_cast<size_t>(k)]);
                ok = (c & 0xC0) == 0x80;
                value = (value << 6) | (c & 0x3F);
            }
            // Rejects overlong forms (below kMinimum), values above U+10FFFF and surrogates. On
            // rejection length stays 1, so the following bytes are decoded again on their own.
            if (ok && value >= kMinimum[extra] && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF)) {
                cp = value;
                length = static_cast<size_t>(extra) + 1;
            }
        }
        i += length;
        // Splits into a surrogate pair: U+1F600 leaves 0xF600, which gives 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        // Only a high surrogate followed by a low one combines. Any other surrogate becomes U+FFFD
        // just below.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

} // namespace vermaline
