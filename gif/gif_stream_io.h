#pragma once
// Byte-level reading and writing shared by every part of the GIF codec: exact reads that fail
// with "Premature end of data", single bytes, and text carried in data sub-blocks.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/stream_bytes.h"
#include "platform/system/stream.h"

namespace vermaline {

// A GIF truncation: GIFException "Premature end of data".
TTruncation GIFTruncation();
// Bounds-checked reading of a stream with the GIF truncation error.
inline TStreamBytes GIFBytes(TStream& stream) { return TStreamBytes(stream, GIFTruncation()); }

// Reads n bytes; fails with "Premature end of data" when fewer arrive.
void ReadExact(TStream& stream, void* buffer, uint64_t n);
// One byte, or nothing at the end of the stream.
std::optional<uint8_t> ReadByteFrom(TStream& stream);
void WriteByteTo(TStream& stream, uint8_t value);
// Moves the stream back over the byte just read.
void StepBack(TStream& stream);

// Each line as consecutive sub-blocks of at most 255 bytes (an empty line gives none), then the
// terminator.
void WriteSubBlockLines(TStream& stream, const std::vector<std::string>& lines);
// One line per sub-block, holding its bytes up to the first zero byte, until the terminator or
// the end of the stream.
std::vector<std::string> ReadSubBlockLines(TStream& stream);
// Skips data sub-blocks through the terminator or to the end of the stream; a sub-block longer
// than what is left ends the skip at the end of the stream.
void SkipSubBlocks(TStream& stream);

} // namespace vermaline
