#pragma once
// The one way every reader, decoder and writer touches file bytes: fixed-width loads and stores
// in both byte orders, a bounds-checked view over a buffer (reading in an order named at each
// read, or in the file's own order set once), runs of values checked once for loops over
// samples (platform/system/stream_bytes.h adds the reader over a stream). A read outside the
// data raises the reader's own message ("Image Targa incorrecte", "Métafichier incorrect",
// "Invalid GIF data"…) through the exception the reader chooses, so each format keeps one
// truncation error and no format keeps its own byte helpers.
#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "base/exceptions.h"

namespace vermaline {

// ---- Loads and stores of unaligned fixed-width values --------------------------------------

inline uint16_t LoadU16LE(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint16_t LoadU16BE(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t LoadU32LE(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint32_t LoadU32BE(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline uint64_t LoadU64LE(const uint8_t* p) { return uint64_t(LoadU32LE(p)) | (uint64_t(LoadU32LE(p + 4)) << 32); }
inline uint64_t LoadU64BE(const uint8_t* p) { return (uint64_t(LoadU32BE(p)) << 32) | uint64_t(LoadU32BE(p + 4)); }
inline float LoadF32LE(const uint8_t* p) {
    const uint32_t bits = LoadU32LE(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
inline void StoreU16LE(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreU16BE(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline void StoreU32LE(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void StoreU32BE(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
inline void StoreU64LE(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void StoreU64BE(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (56 - 8 * i));
}

// ---- Byte order -----------------------------------------------------------------------------

// Where a file keeps the most significant byte of its values: last (TIFF's "II", BMP, GIF, PCX)
// or first (TIFF's "MM", PNG, Photoshop, SGI, the portable pixmaps).
enum class TByteOrder : uint8_t { boLittleEndian, boBigEndian };

// An unsigned value of 2, 4 or 8 bytes in the given order.
template <typename T, TByteOrder Order>
inline T LoadOrdered(const uint8_t* p) {
    static_assert(std::is_same_v<T, uint16_t> || std::is_same_v<T, uint32_t> || std::is_same_v<T, uint64_t>);
    constexpr bool big = Order == TByteOrder::boBigEndian;
    if constexpr (sizeof(T) == 2) return big ? LoadU16BE(p) : LoadU16LE(p);
    else if constexpr (sizeof(T) == 4) return big ? LoadU32BE(p) : LoadU32LE(p);
    else return big ? LoadU64BE(p) : LoadU64LE(p);
}
template <typename T, TByteOrder Order>
inline void StoreOrdered(uint8_t* p, T v) {
    static_assert(std::is_same_v<T, uint16_t> || std::is_same_v<T, uint32_t> || std::is_same_v<T, uint64_t>);
    constexpr bool big = Order == TByteOrder::boBigEndian;
    if constexpr (sizeof(T) == 2) big ? StoreU16BE(p, v) : StoreU16LE(p, v);
    else if constexpr (sizeof(T) == 4) big ? StoreU32BE(p, v) : StoreU32LE(p, v);
    else big ? StoreU64BE(p, v) : StoreU64LE(p, v);
}

// Calls f with the order as a compile-time constant (a std::integral_constant that converts to
// TByteOrder), so that a loop over many values is built once for each order instead of asking
// the order at every value.
template <typename F>
inline decltype(auto) WithByteOrder(TByteOrder order, F&& f) {
    if (order == TByteOrder::boBigEndian) return f(std::integral_constant<TByteOrder, TByteOrder::boBigEndian>{});
    return f(std::integral_constant<TByteOrder, TByteOrder::boLittleEndian>{});
}

// ---- Runs of values -------------------------------------------------------------------------

// The whole values of type T (uint16_t, uint32_t, uint64_t) in Order that a span of bytes holds,
// one after another. The span is the bounds check, done once when the run is made (from a view
// with TByteView::Values, or over a buffer the caller sized); each value is then a plain load,
// what loops over the samples of a row need. Over mutable bytes (Byte = uint8_t) values can be
// replaced, for rows undone in place (predictors).
template <typename T, TByteOrder Order, typename Byte = const uint8_t>
class TValueRun {
public:
    TValueRun() = default;
    explicit TValueRun(std::span<Byte> bytes) : data_(bytes.data()), size_(bytes.size() / sizeof(T)) {}

    size_t Size() const { return size_; }
    T operator[](size_t index) const { return LoadOrdered<T, Order>(At(index)); }
    void Set(size_t index, T value) const
        requires(!std::is_const_v<Byte>)
    {
        StoreOrdered<T, Order>(At(index), value);
    }

private:
    Byte* At(size_t index) const {
        assert(index < size_);
        return data_ + index * sizeof(T);
    }

    Byte* data_ = nullptr;
    size_t size_ = 0;
};

// ---- The truncation error -------------------------------------------------------------------

// Raises the reader's error with its message; never returns.
using TRaiseError = void (*)(const char* message);

[[noreturn]] inline void RaiseInvalidGraphicText(const char* message) { throw EInvalidGraphic(message); }

// A reader's message and the exception that carries it.
struct TTruncation {
    const char* Message = messages::kStreamRead;
    TRaiseError Raise = RaiseInvalidGraphicText;

    [[noreturn]] void Fail() const {
        Raise(Message);
        throw EInvalidGraphic(Message); // Raise must not return; keep the promise if it does.
    }
};

// ---- A view over bytes in memory ------------------------------------------------------------

// Random access by offset (U16LE(8)) and sequential reads from a cursor (ReadU16LE()); both check
// every access against the view's size. The reads without an order in their name (U16(8),
// ReadU32()) use the view's byte order, little-endian unless set: a format whose files say their
// order (TIFF's "II" and "MM") sets it once. Sub-views share the truncation error and the order.
class TByteView {
public:
    TByteView() = default;
    TByteView(std::span<const uint8_t> bytes, TTruncation truncation, TByteOrder order = TByteOrder::boLittleEndian)
        : bytes_(bytes), truncation_(truncation), order_(order) {}
    TByteView(std::span<const uint8_t> bytes, const char* message, TRaiseError raise = RaiseInvalidGraphicText)
        : bytes_(bytes), truncation_{message, raise} {}

    size_t Size() const { return bytes_.size(); }
    const uint8_t* Data() const { return bytes_.data(); }
    std::span<const uint8_t> All() const { return bytes_; }
    bool Has(uint64_t offset, uint64_t count) const { return offset <= bytes_.size() && count <= bytes_.size() - offset; }
    const TTruncation& Truncation() const { return truncation_; }
    [[noreturn]] void Fail() const { truncation_.Fail(); }
    TByteOrder Order() const { return order_; }
    void SetOrder(TByteOrder order) { order_ = order; }

    // Random access.
    uint8_t U8(uint64_t offset) const { return *At(offset, 1); }
    uint16_t U16LE(uint64_t offset) const { return LoadU16LE(At(offset, 2)); }
    uint16_t U16BE(uint64_t offset) const { return LoadU16BE(At(offset, 2)); }
    uint32_t U32LE(uint64_t offset) const { return LoadU32LE(At(offset, 4)); }
    uint32_t U32BE(uint64_t offset) const { return LoadU32BE(At(offset, 4)); }
    uint64_t U64LE(uint64_t offset) const { return LoadU64LE(At(offset, 8)); }
    uint64_t U64BE(uint64_t offset) const { return LoadU64BE(At(offset, 8)); }
    uint16_t U16(uint64_t offset) const { return Big() ? U16BE(offset) : U16LE(offset); }
    uint32_t U32(uint64_t offset) const { return Big() ? U32BE(offset) : U32LE(offset); }
    uint64_t U64(uint64_t offset) const { return Big() ? U64BE(offset) : U64LE(offset); }
    int16_t I16(uint64_t offset) const { return static_cast<int16_t>(U16(offset)); }
    int32_t I32(uint64_t offset) const { return static_cast<int32_t>(U32(offset)); }
    int16_t I16LE(uint64_t offset) const { return static_cast<int16_t>(U16LE(offset)); }
    int16_t I16BE(uint64_t offset) const { return static_cast<int16_t>(U16BE(offset)); }
    int32_t I32LE(uint64_t offset) const { return static_cast<int32_t>(U32LE(offset)); }
    int32_t I32BE(uint64_t offset) const { return static_cast<int32_t>(U32BE(offset)); }
    float F32LE(uint64_t offset) const { return LoadF32LE(At(offset, 4)); }
    std::span<const uint8_t> Bytes(uint64_t offset, uint64_t count) const {
        return {At(offset, count), static_cast<size_t>(count)};
    }
    TByteView Sub(uint64_t offset, uint64_t count) const { return TByteView(Bytes(offset, count), truncation_, order_); }
    // The count values of type T from offset on, checked here once (see TValueRun).
    template <typename T, TByteOrder Order>
    TValueRun<T, Order> Values(uint64_t offset, uint64_t count) const {
        if (count > UINT64_MAX / sizeof(T)) Fail();
        return TValueRun<T, Order>(Bytes(offset, count * sizeof(T)));
    }

    // Sequential reads from the cursor.
    uint64_t Position() const { return position_; }
    uint64_t Remaining() const { return bytes_.size() - position_; }
    bool AtEnd() const { return position_ >= bytes_.size(); }
    void Seek(uint64_t offset) {
        if (offset > bytes_.size()) Fail();
        position_ = offset;
    }
    void Skip(uint64_t count) { Take(count); }
    uint8_t ReadU8() { return *Take(1); }
    uint16_t ReadU16LE() { return LoadU16LE(Take(2)); }
    uint16_t ReadU16BE() { return LoadU16BE(Take(2)); }
    uint32_t ReadU32LE() { return LoadU32LE(Take(4)); }
    uint32_t ReadU32BE() { return LoadU32BE(Take(4)); }
    int16_t ReadI16LE() { return static_cast<int16_t>(ReadU16LE()); }
    int16_t ReadI16BE() { return static_cast<int16_t>(ReadU16BE()); }
    int32_t ReadI32LE() { return static_cast<int32_t>(ReadU32LE()); }
    int32_t ReadI32BE() { return static_cast<int32_t>(ReadU32BE()); }
    uint16_t ReadU16() { return Big() ? ReadU16BE() : ReadU16LE(); }
    uint32_t ReadU32() { return Big() ? ReadU32BE() : ReadU32LE(); }
    uint64_t ReadU64() { return Big() ? LoadU64BE(Take(8)) : LoadU64LE(Take(8)); }
    std::span<const uint8_t> ReadBytes(uint64_t count) { return {Take(count), static_cast<size_t>(count)}; }
    void Read(void* target, uint64_t count) {
        const uint8_t* p = Take(count);
        if (count != 0) std::memcpy(target, p, static_cast<size_t>(count));
    }
    TByteView ReadSub(uint64_t count) { return TByteView(ReadBytes(count), truncation_, order_); }

private:
    bool Big() const { return order_ == TByteOrder::boBigEndian; }
    const uint8_t* At(uint64_t offset, uint64_t count) const {
        if (!Has(offset, count)) Fail();
        return bytes_.data() + offset;
    }
    const uint8_t* Take(uint64_t count) {
        const uint8_t* p = At(position_, count);
        position_ += count;
        return p;
    }

    std::span<const uint8_t> bytes_;
    TTruncation truncation_;
    uint64_t position_ = 0;
    TByteOrder order_ = TByteOrder::boLittleEndian;
};

// ---- A growing output buffer --------------------------------------------------------------

// What the writers build their files in: appends fixed-width values in either byte order, and
// patches values whose content is known only later (sizes, counts, offsets).
class TByteWriter {
public:
    void U8(uint8_t value) { bytes_.push_back(value); }
    void U16LE(uint16_t value) { StoreU16LE(Grow(2), value); }
    void U16BE(uint16_t value) { StoreU16BE(Grow(2), value); }
    void U32LE(uint32_t value) { StoreU32LE(Grow(4), value); }
    void U32BE(uint32_t value) { StoreU32BE(Grow(4), value); }
    void U64LE(uint64_t value) { StoreU64LE(Grow(8), value); }
    void I16LE(int16_t value) { U16LE(static_cast<uint16_t>(value)); }
    void I32LE(int32_t value) { U32LE(static_cast<uint32_t>(value)); }
    void F32LE(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        U32LE(bits);
    }
    void Append(std::span<const uint8_t> bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
    void Append(const void* data, size_t size) { Append({static_cast<const uint8_t*>(data), size}); }
    // Overwrite bytes already written; the offset must lie inside them.
    void PatchU16LE(size_t offset, uint16_t value) { StoreU16LE(At(offset, 2), value); }
    void PatchU32LE(size_t offset, uint32_t value) { StoreU32LE(At(offset, 4), value); }
    size_t Size() const { return bytes_.size(); }
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    uint8_t* Grow(size_t count) {
        bytes_.resize(bytes_.size() + count);
        return bytes_.data() + bytes_.size() - count;
    }
    uint8_t* At(size_t offset, size_t count) {
        if (offset > bytes_.size() || count > bytes_.size() - offset) throw std::out_of_range("TByteWriter patch");
        return bytes_.data() + offset;
    }

    std::vector<uint8_t> bytes_;
};

} // namespace vermaline
