/*
 * Exact reads go through TStreamBytes with a truncation that raises the GIF error. Single-byte
 * reads report the end of the stream as an empty optional, so callers can stop cleanly.
 */
#include "gif/gif_stream_io.h"

#include <algorithm>

#include "gif/gif_messages.h"

namespace vermaline {

namespace {
// Gives RaiseGifError the noreturn function form used for the truncation handler.
[[noreturn]] void RaiseGifText(const char* message) { RaiseGifError(message); }
} // namespace

TTruncation GIFTruncation() { return TTruncation{sOutOfData, RaiseGifText}; }

void ReadExact(TStream& stream, void* buffer, uint64_t n) { GIFBytes(stream).Read(buffer, n); }

std::optional<uint8_t> ReadByteFrom(TStream& stream) {
    uint8_t value;
    if (stream.Read(&value, 1) != 1) return std::nullopt;
    return value;
}

void WriteByteTo(TStream& stream, uint8_t value) { stream.WriteByte(value); }

void StepBack(TStream& stream) { stream.Seek(-1, TSeekOrigin::soCurrent); }

void WriteSubBlockLines(TStream& stream, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        // A 600-byte line is written as sub-blocks of 255, 255 and 90 bytes.
        for (size_t at = 0; at < line.size(); at += 255) {
            const size_t n = std::min<size_t>(255, line.size() - at);
            stream.WriteByte(static_cast<uint8_t>(n));
            stream.WriteBuffer(line.data() + at, static_cast<int64_t>(n));
        }
    }
    stream.WriteByte(0);
}

std::vector<std::string> ReadSubBlockLines(TStream& stream) {
    std::vector<std::string> lines;
    char block[255];
    for (std::optional<uint8_t> n = ReadByteFrom(stream); n && *n != 0; n = ReadByteFrom(stream)) {
        ReadExact(stream, block, *n);
        // The line ends at the first zero byte in the block, so the bytes after it in that block
        // are dropped.
        lines.emplace_back(block, std::find(block, block + *n, '\0'));
    }
    return lines;
}

void SkipSubBlocks(TStream& stream) {
    TStreamBytes bytes = GIFBytes(stream);
    for (std::optional<uint8_t> n = ReadByteFrom(stream); n && *n != 0; n = ReadByteFrom(stream)) {
        // The skip is clamped to what remains instead of raising the truncation error.
        const uint64_t skip = std::min<uint64_t>(*n, bytes.Remaining());
        bytes.Skip(skip);
    }
}

} // namespace vermaline
