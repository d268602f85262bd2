#include "codecs/lz77_decoder.h"

#include <algorithm>
#include <climits>

namespace vermaline {

namespace {
// zlib counts in unsigned int; larger requests are fed in slices of this size.
constexpr uint64_t kSlice = UINT_MAX;

uint64_t Clamp(int64_t requested, size_t available) {
    return requested <= 0 ? 0 : std::min<uint64_t>(static_cast<uint64_t>(requested), available);
}
} // namespace

TLZ77Decoder::TLZ77Decoder(int flushKind, bool resetEachCall) : flushKind_(flushKind), resetEachCall_(resetEachCall) {}

TLZ77Decoder::~TLZ77Decoder() {
    if (initialised_) inflateEnd(&zStream_);
}

void TLZ77Decoder::DecodeInit() {
    if (initialised_) inflateEnd(&zStream_);
    zStream_ = z_stream{};
    initialised_ = false;
    inflateResult_ = inflateInit(&zStream_);
    if (inflateResult_ < 0) CompressionError(vsLZ77Error);
    initialised_ = true;
}

void TLZ77Decoder::DecodeEnd() {
    const int result = inflateEnd(&zStream_);
    initialised_ = false;
    if (result < 0) CompressionError(vsLZ77Error);
}

bool TLZ77Decoder::InflateWhole(std::span<const uint8_t>& source, std::span<uint8_t>& destination, uint64_t inLeft,
                                uint64_t outLeft) {
    if (!wholeInflater_) wholeInflater_.reset(libdeflate_alloc_decompressor());
    if (!wholeInflater_) return false;
    size_t consumed = 0, written = 0;
    // Damaged or cut data, a preset dictionary, or more output than room: zlib's partial results
    // and its error are the ones callers see.
    if (libdeflate_zlib_decompress_ex(wholeInflater_.get(), source.data(), static_cast<size_t>(inLeft), destination.data(),
                                      static_cast<size_t>(outLeft), &consumed, &written) != LIBDEFLATE_SUCCESS)
        return false;
    // What zlib reports after a whole stream.
    inflateResult_ = Z_STREAM_END;
    availableInput_ = inLeft - consumed;
    availableOutput_ = outLeft - written;
    source = source.subspan(consumed);
    destination = destination.subspan(written);
    return true;
}

void TLZ77Decoder::Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                          int64_t unpackedSize) {
    uint64_t inLeft = Clamp(packedSize, source.size());
    uint64_t outLeft = Clamp(unpackedSize, destination.size());
    availableInput_ = inLeft;
    availableOutput_ = outLeft;
    if (!initialised_) {
        inflateResult_ = Z_STREAM_ERROR;
        return;
    }
    if (resetEachCall_ && InflateWhole(source, destination, inLeft, outLeft)) return;
    if (resetEachCall_) inflateResult_ = inflateReset(&zStream_);
    if (inflateResult_ != Z_OK) return;

    const uint8_t* in = source.data();
    uint8_t* out = destination.data();
    for (;;) {
        const auto inSlice = static_cast<uInt>(std::min(inLeft, kSlice));
        const auto outSlice = static_cast<uInt>(std::min(outLeft, kSlice));
        zStream_.next_in = const_cast<Bytef*>(in);
        zStream_.avail_in = inSlice;
        zStream_.next_out = out;
        zStream_.avail_out = outSlice;
        int result = inflate(&zStream_, flushKind_);
        uint64_t consumed = inSlice - zStream_.avail_in;
        const uint64_t written = outSlice - zStream_.avail_out;
        if (result == Z_DATA_ERROR) {
            // Damaged data: look for the next full-flush point and go on from there.
            if (inflateSync(&zStream_) != Z_OK) {
                inflateResult_ = Z_DATA_ERROR;
                return;
            }
            consumed = inSlice - zStream_.avail_in;
            result = Z_OK;
        }
        // No progress possible means out of input or out of room, which the caller handles.
        if (result == Z_BUF_ERROR) result = Z_OK;
        in += consumed;
        inLeft -= consumed;
        out += written;
        outLeft -= written;
        inflateResult_ = result;
        if (result != Z_OK || inLeft == 0 || outLeft == 0 || (consumed == 0 && written == 0)) break;
    }
    availableInput_ = inLeft;
    availableOutput_ = outLeft;
    source = source.subspan(static_cast<size_t>(in - source.data()));
    destination = destination.subspan(static_cast<size_t>(out - destination.data()));
}

} // namespace vermaline
