#include "codecs/tiff_lzw_decoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vermaline {
namespace {

// Strings are mostly a few bytes long: a plain loop beats a call to memcpy.
inline void CopyString(uint8_t* to, const uint8_t* from, size_t length) {
    for (size_t i = 0; i < length; ++i) to[i] = from[i];
}

constexpr unsigned kClear = 256, kEnd = 257, kFirstFree = 258;

} // namespace

// Every table string is a run of output already written: a code added to the table is the
// previous code's string followed by the first byte of the current one, which the output holds
// back to back. So each code keeps where its string starts in the output, and a string is
// copied from there instead of walked through prefixes. Only the last string can be clipped by
// the room, and decoding stops there, so every offset kept points at fully written bytes.
template <TBitOrder Order>
size_t TTIFFLZWDecoder::DecodeCodes(std::span<const uint8_t> packed, uint8_t* out, size_t room) {
    // The width grows when the next free code reaches the largest of the width (old style) or
    // one before it.
    const unsigned early = Order == TBitOrder::boLsbFirst ? 0 : 1;
    TLZWBitReader<Order> reader(packed);
    unsigned width = 9, next = kFirstFree;
    int previous = -1;
    size_t previousAt = 0;  // where the previous code's string starts in the output
    size_t written = 0;
    while (written < room) {
        const int read = reader.Next(width);
        if (read < 0 || read == int(kEnd)) break;
        const unsigned code = static_cast<unsigned>(read);
        if (code == kClear) {
            width = 9;
            next = kFirstFree;
            previous = -1;
            continue;
        }
        const size_t at = written;
        if (previous < 0) {
            if (code > 255) break;
            out[written++] = static_cast<uint8_t>(code);
        } else if (code < next) {
            if (code < 256) {
                out[written++] = static_cast<uint8_t>(code);
            } else if (written + length_[code] + 8 <= room) {
                // With room to spare, whole words: up to 7 bytes past the string are written
                // too, which the next strings overwrite (or which lie past the output's end).
                // The string lies wholly before its copy, so each word read holds its bytes; a
                // word may still reach into the bytes being written, so it is loaded whole before
                // it is stored (memcpy between overlapping ranges is undefined).
                const uint8_t* from = out + offset_[code];
                uint8_t* to = out + written;
                for (size_t i = 0; i < length_[code]; i += 8) {
                    uint64_t word;
                    std::memcpy(&word, from + i, 8);
                    std::memcpy(to + i, &word, 8);
                }
                written += length_[code];
            } else {
                const size_t length = std::min<size_t>(length_[code], room - written);
                CopyString(out + written, out + offset_[code], length);
                written += length;
            }
        } else if (code == next && next < kTableSize) {
            // The previous string and its own first byte.
            const size_t length = std::min<size_t>(length_[previous], room - written);
            CopyString(out + written, out + previousAt, length);
            written += length;
            if (written < room) out[written++] = out[previousAt];
        } else {
            break;  // a code the table cannot hold yet
        }
        if (previous >= 0 && next < kTableSize) {
            offset_[next] = previousAt;
            length_[next] = static_cast<uint16_t>(length_[previous] + 1);
            ++next;
            if (next + early >= (1u << width) && width < 12) ++width;
        }
        previous = static_cast<int>(code);
        previousAt = at;
    }
    return written;
}

void TTIFFLZWDecoder::Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                             int64_t unpackedSize) {
    const std::span<const uint8_t> packed = source.first(static_cast<size_t>(std::clamp<int64_t>(packedSize, 0, int64_t(source.size()))));
    const size_t room = static_cast<size_t>(std::clamp<int64_t>(unpackedSize, 0, int64_t(destination.size())));
    const bool oldStyle = packed.size() >= 2 && packed[0] == 0 && (packed[1] & 1) != 0;
    for (unsigned c = 0; c < 256; ++c) length_[c] = 1;
    const size_t written = oldStyle ? DecodeCodes<TBitOrder::boLsbFirst>(packed, destination.data(), room)
                                    : DecodeCodes<TBitOrder::boMsbFirst>(packed, destination.data(), room);
    destination = destination.subspan(written);
}

} // namespace vermaline
