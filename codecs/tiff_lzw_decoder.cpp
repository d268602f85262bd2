#include "codecs/tiff_lzw_decoder.h"

#include <algorithm>

namespace vermaline {
namespace {

constexpr unsigned kClear = 256, kEnd = 257, kFirstFree = 258;

// Codes from the packed bytes, most or least significant bit first.
class TCodeReader {
public:
    TCodeReader(std::span<const uint8_t> bytes, bool lsbFirst) : bytes_(bytes), lsbFirst_(lsbFirst) {}

    // The next code of width bits, or -1 when the data has fewer bits left.
    int Next(unsigned width) {
        while (count_ < width) {
            if (position_ >= bytes_.size()) return -1;
            const uint32_t b = bytes_[position_++];
            bits_ = lsbFirst_ ? bits_ | (b << count_) : (bits_ << 8) | b;
            count_ += 8;
        }
        int code;
        if (lsbFirst_) {
            code = static_cast<int>(bits_ & ((1u << width) - 1));
            bits_ >>= width;
        } else {
            code = static_cast<int>((bits_ >> (count_ - width)) & ((1u << width) - 1));
        }
        count_ -= width;
        if (!lsbFirst_) bits_ &= (1u << count_) - 1;
        return code;
    }

private:
    std::span<const uint8_t> bytes_;
    bool lsbFirst_;
    size_t position_ = 0;
    uint32_t bits_ = 0;
    unsigned count_ = 0;
};

} // namespace

void TTIFFLZWDecoder::Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                             int64_t unpackedSize) {
    const std::span<const uint8_t> packed = source.first(static_cast<size_t>(std::clamp<int64_t>(packedSize, 0, int64_t(source.size()))));
    const size_t room = static_cast<size_t>(std::clamp<int64_t>(unpackedSize, 0, int64_t(destination.size())));
    uint8_t* const out = destination.data();
    const bool oldStyle = packed.size() >= 2 && packed[0] == 0 && (packed[1] & 1) != 0;
    // The width grows when the next free code reaches the largest of the width (old style) or
    // one before it.
    const unsigned early = oldStyle ? 0 : 1;
    for (unsigned c = 0; c < 256; ++c) {
        suffix_[c] = first_[c] = static_cast<uint8_t>(c);
        length_[c] = 1;
    }
    TCodeReader reader(packed, oldStyle);
    unsigned width = 9, next = kFirstFree;
    int previous = -1;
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
        unsigned emitted;  // the code whose string is written
        uint8_t tail = 0;  // and, for the code not yet in the table, its last byte
        bool extra = false;
        if (previous < 0) {
            if (code > 255) break;
            emitted = code;
        } else if (code < next) {
            emitted = code;
        } else if (code == next && next < kTableSize) {
            emitted = static_cast<unsigned>(previous);
            tail = first_[previous];
            extra = true;
        } else {
            break;  // a code the table cannot hold yet
        }
        // The string of emitted is written back to front, clipped to the room.
        const size_t length = length_[emitted];
        const size_t total = length + (extra ? 1 : 0);
        if (extra && written + length < room) out[written + length] = tail;
        unsigned c = emitted;
        for (size_t i = length; i-- > 0;) {
            if (written + i < room) out[written + i] = suffix_[c];
            c = prefix_[c];
        }
        written = std::min(room, written + total);
        if (previous >= 0 && next < kTableSize) {
            prefix_[next] = static_cast<uint16_t>(previous);
            suffix_[next] = first_[code < next ? code : unsigned(previous)];
            first_[next] = first_[previous];
            length_[next] = static_cast<uint16_t>(length_[previous] + 1);
            ++next;
            if (next + early >= (1u << width) && width < 12) ++width;
        }
        previous = static_cast<int>(code);
    }
    destination = destination.subspan(written);
}

} // namespace vermaline
