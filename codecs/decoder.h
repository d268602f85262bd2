#pragma once
// The one interface of every decompressor. A reader picks a decoder from the file's compression
// kind, fills a memory buffer and drives the decoder without knowing which it is. Decoders do no
// colour work: their output is raw samples in file order.
//
// A decoder is given the real extent of its buffers as spans and never reads or writes outside
// them, whatever the data says. The two sizes are the counts the format asks for (each decoder
// says which it honours and in what unit); the spans bound them. A run or literal packet that
// would pass the end of the destination (or of the requested size) is clipped there and the
// whole packet is still consumed, so a packet crossing a row end never spills into memory beyond
// the row. Data that ends inside a packet stops the decoding; nothing is read past it.
#include <cstdint>
#include <span>
#include <string>

#include "base/exceptions.h"

namespace vermaline {

// Raised by the decompressors that can tell damaged data from merely wrong pixels (Deflate, JPEG).
class EGraphicCompression : public Exception {
public:
    explicit EGraphicCompression(const std::string& message) : Exception(message) {}
};

// Raises EGraphicCompression with the message.
[[noreturn]] void CompressionError(const std::string& message);

class TDecoder {
public:
    virtual ~TDecoder() = default;

    // Decodes from source into destination. A decoder that reports how far it got narrows the
    // spans to what is left after the bytes it consumed (source) or wrote (destination).
    virtual void Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                        int64_t unpackedSize) = 0;
    // Called after the last and before the first Decode of an image.
    virtual void DecodeEnd() {}
    virtual void DecodeInit() {}
    // Encodes count units of source into destination and sets bytesStored to the bytes written.
    // Only a decoder that also encodes does anything here.
    virtual void Encode(std::span<const uint8_t> source, std::span<uint8_t> destination, int64_t count,
                        int64_t& bytesStored) = 0;
    virtual void EncodeInit() {}
    virtual void EncodeEnd() {}
};

} // namespace vermaline
