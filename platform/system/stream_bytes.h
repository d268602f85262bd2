#pragma once
// A bounds-checked reader over a stream, with the byte view's truncation errors.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "base/byte_view.h"
#include "platform/system/stream.h"

namespace vermaline {

// ---- A reader over a stream -----------------------------------------------------------------

// Sequential reads from a stream's current position. A short read raises the reader's error, not
// the stream's generic one, and a block is only allocated once the stream is known to hold it, so
// a length field claiming gigabytes costs nothing. As in TByteView, the reads without an order in
// their name use the byte order set (little-endian unless set), and views read from the stream
// take it on.
class TStreamBytes {
public:
    TStreamBytes(TStream& stream, TTruncation truncation) : stream_(stream), truncation_(truncation) {}
    TStreamBytes(TStream& stream, const char* message, TRaiseError raise = RaiseInvalidGraphicText)
        : stream_(stream), truncation_{message, raise} {}

    TStream& Stream() { return stream_; }
    const TTruncation& Truncation() const { return truncation_; }
    [[noreturn]] void Fail() const { truncation_.Fail(); }
    TByteOrder Order() const { return order_; }
    void SetOrder(TByteOrder order) { order_ = order; }

    int64_t Position() { return stream_.Position(); }
    int64_t Size() { return stream_.Size(); }
    uint64_t Remaining() {
        const int64_t left = stream_.Size() - stream_.Position();
        return left > 0 ? static_cast<uint64_t>(left) : 0;
    }
    void Seek(int64_t position) {
        if (position < 0 || position > stream_.Size()) Fail();
        stream_.SetPosition(position);
    }
    void Skip(uint64_t count) {
        if (count > Remaining()) Fail();
        stream_.Seek(static_cast<int64_t>(count), TSeekOrigin::soCurrent);
    }

    uint8_t ReadU8() { return Fixed<1>()[0]; }
    uint16_t ReadU16LE() { return LoadU16LE(Fixed<2>().data()); }
    uint16_t ReadU16BE() { return LoadU16BE(Fixed<2>().data()); }
    uint32_t ReadU32LE() { return LoadU32LE(Fixed<4>().data()); }
    uint32_t ReadU32BE() { return LoadU32BE(Fixed<4>().data()); }
    int16_t ReadI16LE() { return static_cast<int16_t>(ReadU16LE()); }
    int16_t ReadI16BE() { return static_cast<int16_t>(ReadU16BE()); }
    int32_t ReadI32LE() { return static_cast<int32_t>(ReadU32LE()); }
    int32_t ReadI32BE() { return static_cast<int32_t>(ReadU32BE()); }
    uint16_t ReadU16() { return order_ == TByteOrder::boBigEndian ? ReadU16BE() : ReadU16LE(); }
    uint32_t ReadU32() { return order_ == TByteOrder::boBigEndian ? ReadU32BE() : ReadU32LE(); }
    uint64_t ReadU64() {
        const std::array<uint8_t, 8> bytes = Fixed<8>();
        return order_ == TByteOrder::boBigEndian ? LoadU64BE(bytes.data()) : LoadU64LE(bytes.data());
    }

    // Reads exactly count bytes.
    void Read(void* target, uint64_t count) {
        if (count == 0) return;
        if (count > static_cast<uint64_t>(INT64_MAX) || stream_.Read(target, static_cast<int64_t>(count)) != static_cast<int64_t>(count)) Fail();
    }
    // Reads up to count bytes; returns how many the stream still had.
    uint64_t ReadSome(void* target, uint64_t count) {
        const int64_t got = stream_.Read(target, static_cast<int64_t>(std::min<uint64_t>(count, INT64_MAX)));
        return got > 0 ? static_cast<uint64_t>(got) : 0;
    }
    // Reads count bytes into a new buffer, after checking that the stream holds them.
    std::vector<uint8_t> ReadBlock(uint64_t count) {
        if (count > Remaining()) Fail();
        std::vector<uint8_t> block(static_cast<size_t>(count));
        Read(block.data(), count);
        return block;
    }
    // Reads count bytes into storage and returns a view over them with the same truncation error.
    TByteView ReadView(uint64_t count, std::vector<uint8_t>& storage) {
        storage = ReadBlock(count);
        return TByteView(storage, truncation_, order_);
    }

private:
    template <size_t N>
    std::array<uint8_t, N> Fixed() {
        std::array<uint8_t, N> bytes;
        Read(bytes.data(), N);
        return bytes;
    }

    TStream& stream_;
    TTruncation truncation_;
    TByteOrder order_ = TByteOrder::boLittleEndian;
};

// Restores a stream's position when it goes out of scope (content tests, property reads, and
// readers that must leave the stream where they found it on failure).
class TStreamPositionGuard {
public:
    explicit TStreamPositionGuard(TStream& stream) : stream_(stream), position_(stream.Position()) {}
    ~TStreamPositionGuard() {
        try {
            stream_.SetPosition(position_);
        } catch (...) {
        }
    }
    TStreamPositionGuard(const TStreamPositionGuard&) = delete;
    TStreamPositionGuard& operator=(const TStreamPositionGuard&) = delete;
    int64_t Start() const { return position_; }

private:
    TStream& stream_;
    int64_t position_;
};

} // namespace vermaline
