#pragma once
// The codes of LZW data: codes of a width that changes as the string table grows (at most 12
// bits), packed into bytes most significant bit first (TIFF) or least significant bit first
// (GIF, and the TIFF files of early writers). The bytes may come in pieces, as GIF's data
// sub-blocks do: the bits a piece leaves over are the first bits of the next code.
#include <cstddef>
#include <cstdint>
#include <span>

namespace vermaline {

enum class TBitOrder : uint8_t { boMsbFirst, boLsbFirst };

template <TBitOrder Order>
class TLZWBitReader {
public:
    TLZWBitReader() = default;
    explicit TLZWBitReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    // The next code of width bits (1 to 24), or -1 when fewer bits are left; a code that is
    // cut short stays unread, so that it can be completed by the next piece.
    int Next(unsigned width) {
        if (count_ < width && !Refill(width)) return -1;
        int code;
        if constexpr (Order == TBitOrder::boLsbFirst) {
            code = static_cast<int>(bits_ & ((1u << width) - 1));
            bits_ >>= width;
        } else {
            code = static_cast<int>((bits_ >> (count_ - width)) & ((1u << width) - 1));
        }
        count_ -= width;
        return code;
    }

    // Continues with the next piece of bytes, once Next has run out of the current one.
    void Append(std::span<const uint8_t> bytes) {
        bytes_ = bytes;
        position_ = 0;
    }

    // The bits not read yet.
    size_t BitsLeft() const { return count_ + 8 * (bytes_.size() - position_); }

private:
    // Takes bytes until at least width bits are held; false when the bytes run out first.
    bool Refill(unsigned width) {
        if (bytes_.size() - position_ >= 8) {
            // As many whole bytes as the 64 bits hold, from one load. Least significant first,
            // the bits of a byte loaded only in part lie where the next load puts them again.
            const unsigned take = (63 - count_) >> 3;
            const uint8_t* p = bytes_.data() + position_;
            uint64_t word = 0;
            if constexpr (Order == TBitOrder::boLsbFirst) {
                for (unsigned i = 0; i < 8; ++i) word |= uint64_t(p[i]) << (8 * i);
                bits_ |= word << count_;
            } else {
                for (unsigned i = 0; i < 8; ++i) word = (word << 8) | p[i];
                bits_ = (bits_ << (8 * take)) | (word >> (64 - 8 * take));
            }
            position_ += take;
            count_ += 8 * take;
            return true;
        }
        while (count_ < width) {
            if (position_ >= bytes_.size()) return false;
            const uint64_t b = bytes_[position_++];
            bits_ = Order == TBitOrder::boLsbFirst ? bits_ | (b << count_) : (bits_ << 8) | b;
            count_ += 8;
        }
        return true;
    }

    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
    // The bits taken from the bytes and not read yet, count_ of them: the lowest ones least
    // significant bit first, the lowest ones most significant bit first. What lies above them
    // is masked off when a code is taken.
    uint64_t bits_ = 0;
    unsigned count_ = 0;
};

} // namespace vermaline
