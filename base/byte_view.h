#pragma once
// The one way every reader, decoder and writer touches file bytes: fixed-width loads and stores
// in both byte orders, and a bounds-checked view over a buffer (platform/system/stream_bytes.h
// adds the reader over a stream). A read outside the data raises the reader's own message
// ("Image Targa incorrecte", "Métafichier incorrect", "Invalid GIF data"…) through the exception
// the reader chooses, so each format keeps one truncation error and no format keeps its own byte
// helpers.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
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
// every access against the view's size. Sub-views share the truncation error.
class TByteView {
public:
    TByteView() = default;
    TByteView(std::span<const uint8_t> bytes, TTruncation truncation) : bytes_(bytes), truncation_(truncation) {}
    TByteView(std::span<const uint8_t> bytes, const char* message, TRaiseError raise = RaiseInvalidGraphicText)
        : bytes_(bytes), truncation_{message, raise} {}

    size_t Size() const { return bytes_.size(); }
    const uint8_t* Data() const { return bytes_.data(); }
    std::span<const uint8_t> All() const { return bytes_; }
    bool Has(uint64_t offset, uint64_t count) const { return offset <= bytes_.size() && count <= bytes_.size() - offset; }
    const TTruncation& Truncation() const { return truncation_; }
    [[noreturn]] void Fail() const { truncation_.Fail(); }

    // Random access.
    uint8_t U8(uint64_t offset) const { return *At(offset, 1); }
    uint16_t U16LE(uint64_t offset) const { return LoadU16LE(At(offset, 2)); }
    uint16_t U16BE(uint64_t offset) const { return LoadU16BE(At(offset, 2)); }
    uint32_t U32LE(uint64_t offset) const { return LoadU32LE(At(offset, 4)); }
    uint32_t U32BE(uint64_t offset) const { return LoadU32BE(At(offset, 4)); }
    int16_t I16LE(uint64_t offset) const { return static_cast<int16_t>(U16LE(offset)); }
    int16_t I16BE(uint64_t offset) const { return static_cast<int16_t>(U16BE(offset)); }
    int32_t I32LE(uint64_t offset) const { return static_cast<int32_t>(U32LE(offset)); }
    int32_t I32BE(uint64_t offset) const { return static_cast<int32_t>(U32BE(offset)); }
    float F32LE(uint64_t offset) const { return LoadF32LE(At(offset, 4)); }
    std::span<const uint8_t> Bytes(uint64_t offset, uint64_t count) const {
        return {At(offset, count), static_cast<size_t>(count)};
    }
    TByteView Sub(uint64_t offset, uint64_t count) const { return TByteView(Bytes(offset, count), truncation_); }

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
    std::span<const uint8_t> ReadBytes(uint64_t count) { return {Take(count), static_cast<size_t>(count)}; }
    void Read(void* target, uint64_t count) {
        const uint8_t* p = Take(count);
        if (count != 0) std::memcpy(target, p, static_cast<size_t>(count));
    }
    TByteView ReadSub(uint64_t count) { return TByteView(ReadBytes(count), truncation_); }

private:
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
