#pragma once
// What the metafile readers and writers share: their error, the byte view over a record, and
// conversions of coordinates and texts.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/byte_view.h"

namespace vermaline {

namespace messages {
inline constexpr const char* kInvalidMetafile = "Métafichier incorrect";
inline constexpr const char* kWmfTooLarge =
    "Métafichier Windows trop grand (%d x %d) : ses coordonnées sont limitées à 32767";
} // namespace messages

// Raises EInvalidGraphic "Métafichier incorrect".
[[noreturn]] void RaiseInvalidMetafile();

// A record (or a whole file) seen as bytes; a read outside it raises "Métafichier incorrect".
inline TByteView MetafileBytes(std::span<const uint8_t> bytes) { return TByteView(bytes, messages::kInvalidMetafile); }

// Rounds a coordinate to the nearest integer, clamped to +-2^30 (NaN gives 0), so that far
// away or malformed coordinates still convert safely.
int32_t RoundCoordinate(double value);

// Text conversions for the descriptions of enhanced metafiles (UTF-16LE in the file). Bytes
// that are not UTF-8, and lone surrogates, become U+FFFD.
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);

} // namespace vermaline
