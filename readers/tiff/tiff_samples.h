#pragma once
// TIFF samples of any width and kind (SampleFormat: unsigned and signed integers of 1 to 32 bits,
// IEEE floating point of 16, 24, 32 and 64 bits) read as 16-bit levels, and the floating-point
// predictor undone. The levels are what a viewer shows: unsigned integers scaled from their full
// range, signed ones offset by half their range first (the most negative value is black), and
// floating point from 0.0 (black) to 1.0 (white), clamped.
#include <cstdint>
#include <span>
#include <vector>

#include "base/byte_view.h"

namespace vermaline {

enum class TSampleFormat : uint8_t { sfUnsigned, sfSigned, sfFloat };

struct TSampleLayout {
    unsigned Bits = 8;
    TSampleFormat Format = TSampleFormat::sfUnsigned;
    // Samples of 16, 24, 32 and 64 bits are stored in the file's byte order, as libtiff reads
    // them; the others are a stream of bits, most significant first.
    TByteOrder Order = TByteOrder::boLittleEndian;
};

// Whether samples of that layout can be read.
bool SampleLayoutReadable(const TSampleLayout& layout);

// Reads count samples of a row, the first at sample index first and each next one step samples
// further, into out (every outStep entries). With raw, unsigned values are kept as they are
// (palette indices) instead of being scaled; values above 65535 then read as 65535. Samples
// beyond the row raise the stream-read error.
void UnpackSamples(const TSampleLayout& layout, std::span<const uint8_t> row, uint64_t first, uint32_t step, uint32_t count,
                   uint16_t* out, uint32_t outStep, bool raw = false);

// The floating-point predictor (3) undone over one row of count samples, stride samples to a
// pixel: the bytes were split by significance (most significant first) and differenced byte by
// byte. The samples are left in the file's byte order.
void UndoFloatPredictor(uint8_t* row, uint64_t count, uint32_t stride, unsigned bytesPerSample, TByteOrder order,
                        std::vector<uint8_t>& scratch);

} // namespace vermaline
