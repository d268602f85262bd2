#pragma once
// The two cursors every run-length decoder works with: one over the packed bytes, one over the
// output. All bounds are checked here, once, so the decoders only say what the format's packets
// mean. Output beyond the target's room is dropped (a packet crossing a row end is clipped to the
// row); a packet whose bytes are missing stops the decoding.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

namespace vermaline {

// Packed input, bounded by the real buffer and, where the format counts it, the packed size.
class TPacketSource {
public:
    explicit TPacketSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    TPacketSource(std::span<const uint8_t> bytes, int64_t limit)
        : bytes_(bytes.first(static_cast<size_t>(std::clamp<int64_t>(limit, 0, static_cast<int64_t>(bytes.size()))))) {}

    bool AtEnd() const { return position_ >= bytes_.size(); }
    size_t Consumed() const { return position_; }
    size_t Remaining() const { return bytes_.size() - position_; }

    // The next count bytes, or nullptr (and the source at its end) when fewer remain.
    const uint8_t* Take(size_t count) {
        if (count > Remaining()) {
            position_ = bytes_.size();
            return nullptr;
        }
        const uint8_t* p = bytes_.data() + position_;
        position_ += count;
        return p;
    }
    // Up to count bytes: all that remain when fewer do.
    std::span<const uint8_t> TakeUpTo(size_t count) {
        const size_t n = std::min(count, Remaining());
        const std::span<const uint8_t> part = bytes_.subspan(position_, n);
        position_ += n;
        return part;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
};

// Output, bounded by the real buffer and by the size the caller asked for. Writes in whole units
// (a pixel or a sample of unitBytes bytes); whatever would pass the room is dropped.
class TPacketTarget {
public:
    TPacketTarget(std::span<uint8_t> bytes, uint64_t limitBytes, size_t unitBytes = 1)
        : data_(bytes.data()), unit_(unitBytes), roomUnits_(std::min<uint64_t>(bytes.size(), limitBytes) / unitBytes) {}
    explicit TPacketTarget(std::span<uint8_t> bytes) : TPacketTarget(bytes, bytes.size()) {}

    bool Full() const { return written_ >= roomUnits_; }
    uint64_t WrittenUnits() const { return written_; }

    // Repeats one unit count times.
    void Fill(const uint8_t* unit, uint64_t count) {
        const uint64_t n = Clip(count);
        if (n == 0) return;
        uint8_t* out = data_ + written_ * unit_;
        if (unit_ == 1) {
            std::memset(out, *unit, static_cast<size_t>(n));
        } else {
            for (uint64_t i = 0; i < n; ++i, out += unit_) std::memcpy(out, unit, unit_);
        }
        written_ += n;
    }
    // Copies count units.
    void Copy(const uint8_t* units, uint64_t count) {
        const uint64_t n = Clip(count);
        if (n != 0) std::memcpy(data_ + written_ * unit_, units, static_cast<size_t>(n * unit_));
        written_ += n;
    }

private:
    uint64_t Clip(uint64_t count) const { return std::min(count, roomUnits_ - written_); }

    uint8_t* data_;
    size_t unit_;
    uint64_t roomUnits_;
    uint64_t written_ = 0;
};

} // namespace vermaline
