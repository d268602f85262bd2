// Reading TIFF samples of any width and kind as 16-bit levels, and the floating-point predictor.
#include "readers/tiff/tiff_samples.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "base/byte_view.h"

namespace vermaline {
namespace {

// A small floating-point number (1 sign bit, exponentBits, mantissaBits) as a double.
double SmallFloat(uint32_t bits, unsigned exponentBits, unsigned mantissaBits) {
    const uint32_t mantissa = bits & ((1u << mantissaBits) - 1);
    const uint32_t exponent = (bits >> mantissaBits) & ((1u << exponentBits) - 1);
    const bool negative = (bits >> (mantissaBits + exponentBits)) & 1;
    const int bias = (1 << (exponentBits - 1)) - 1;
    double value;
    if (exponent == (1u << exponentBits) - 1)
        value = mantissa != 0 ? NAN : INFINITY;
    else if (exponent == 0)
        value = std::ldexp(double(mantissa), 1 - bias - int(mantissaBits));
    else
        value = std::ldexp(double(mantissa | (1u << mantissaBits)), int(exponent) - bias - int(mantissaBits));
    return negative ? -value : value;
}

uint16_t FloatLevel(double value) {
    if (!(value > 0)) return 0;  // negative and NaN are black
    if (value >= 1) return 65535;
    return static_cast<uint16_t>(value * 65535 + 0.5);
}

// An integer of bits width (at most 32) scaled from its full range to 16 bits, rounded.
uint16_t IntegerLevel(uint64_t value, unsigned bits) {
    if (bits == 16) return static_cast<uint16_t>(value);
    const uint64_t top = (uint64_t(1) << bits) - 1;
    return static_cast<uint16_t>((value * 131070 + top) / (2 * top));
}

// Sample at index i: its raw bits, in the view's (the file's) byte order for whole-byte widths.
uint64_t RawSample(const TByteView& row, unsigned bits, uint64_t i) {
    switch (bits) {
    case 8: return row.U8(i);
    case 16: return row.U16(2 * i);
    case 32: return row.U32(4 * i);
    case 64: return row.U64(8 * i);
    default: {
        if (bits == 24) {
            const std::span<const uint8_t> p = row.Bytes(3 * i, 3);
            return row.Order() == TByteOrder::boBigEndian ? (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]
                                                          : (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
        }
        // A stream of bits, most significant first; a sample spans at most 5 bytes.
        const uint64_t bit = i * bits;
        const unsigned skip = bit % 8, span = (skip + bits + 7) / 8;
        const std::span<const uint8_t> p = row.Bytes(bit / 8, span);
        uint64_t window = 0;
        for (unsigned k = 0; k < span; ++k) window = (window << 8) | p[k];
        return (window >> (span * 8 - skip - bits)) & ((uint64_t(1) << bits) - 1);
    }
    }
}

} // namespace

bool SampleLayoutReadable(const TSampleLayout& layout) {
    if (layout.Format == TSampleFormat::sfFloat)
        return layout.Bits == 16 || layout.Bits == 24 || layout.Bits == 32 || layout.Bits == 64;
    return layout.Bits >= 1 && layout.Bits <= 32;
}

void UnpackSamples(const TSampleLayout& layout, std::span<const uint8_t> row, uint64_t first, uint32_t step, uint32_t count,
                   uint16_t* out, uint32_t outStep, bool raw) {
    if (count == 0) return;
    const unsigned bits = layout.Bits;
    const TByteView view(row, TTruncation{}, layout.Order);
    // The samples' bytes are checked once; the loops below read inside them.
    const uint64_t end = first + uint64_t(count - 1) * step + 1;
    const std::span<const uint8_t> samples = view.Bytes(0, (end * bits + 7) / 8);
    // The common widths without the general reading's switch.
    if (layout.Format == TSampleFormat::sfUnsigned && bits == 8 && !raw) {
        for (uint64_t i = first; count-- > 0; i += step, out += outStep) *out = static_cast<uint16_t>(samples[i] * 257);
        return;
    }
    if (layout.Format == TSampleFormat::sfUnsigned && bits == 16) {
        WithByteOrder(layout.Order, [&](auto order) {
            const auto values = view.Values<uint16_t, order>(0, end);
            for (uint64_t i = first; i < end; i += step, out += outStep) *out = values[i];
        });
        return;
    }
    if (layout.Format == TSampleFormat::sfFloat && bits == 32) {
        WithByteOrder(layout.Order, [&](auto order) {
            const auto values = view.Values<uint32_t, order>(0, end);
            for (uint64_t i = first; i < end; i += step, out += outStep) *out = FloatLevel(std::bit_cast<float>(values[i]));
        });
        return;
    }
    for (uint64_t i = first; count-- > 0; i += step, out += outStep) {
        const uint64_t v = RawSample(view, bits, i);
        switch (layout.Format) {
        case TSampleFormat::sfUnsigned:
            *out = raw ? static_cast<uint16_t>(v > 65535 ? 65535 : v) : IntegerLevel(v, bits);
            break;
        case TSampleFormat::sfSigned: *out = IntegerLevel(v ^ (uint64_t(1) << (bits - 1)), bits); break;
        case TSampleFormat::sfFloat:
            switch (bits) {
            case 16: *out = FloatLevel(SmallFloat(static_cast<uint32_t>(v), 5, 10)); break;
            case 24: *out = FloatLevel(SmallFloat(static_cast<uint32_t>(v), 7, 16)); break;
            case 32: *out = FloatLevel(std::bit_cast<float>(static_cast<uint32_t>(v))); break;
            default: *out = FloatLevel(std::bit_cast<double>(v)); break;
            }
            break;
        }
    }
}

void UndoFloatPredictor(uint8_t* row, uint64_t count, uint32_t stride, unsigned bytesPerSample, TByteOrder order,
                        std::vector<uint8_t>& scratch) {
    const bool big = order == TByteOrder::boBigEndian;
    const uint64_t bytes = count * bytesPerSample;
    for (uint64_t i = stride; i < bytes; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - stride]);
    scratch.assign(row, row + bytes);
    // Byte k of the planes is the k-th most significant byte of every sample.
    for (uint64_t s = 0; s < count; ++s)
        for (unsigned k = 0; k < bytesPerSample; ++k)
            row[s * bytesPerSample + (big ? k : bytesPerSample - 1 - k)] = scratch[k * count + s];
}

} // namespace vermaline
