#pragma once
// Inflates zlib streams (PNG image data, Deflate-compressed TIFF strips) through zlib. The data
// may arrive in pieces: a call that runs out of input is not an error, and the next call goes on
// where the last stopped, so a reader can feed one chunk or strip at a time. A call that holds a
// whole stream (one TIFF strip) is first tried with libdeflate, which inflates a whole buffer
// about twice as fast; when that does not succeed completely, zlib decodes it as before.
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <span>

#include "codecs/decoder.h"

namespace vermaline {

inline constexpr const char* vsLZ77Error = "LZ77 decompression error.";

class TLZ77Decoder : public TDecoder {
public:
    // flushKind is passed to every inflate call; with resetEachCall every Decode starts a new
    // zlib stream (one stream per TIFF strip), without it the calls continue one stream (PNG).
    TLZ77Decoder(int flushKind, bool resetEachCall);
    ~TLZ77Decoder() override;
    TLZ77Decoder(const TLZ77Decoder&) = delete;
    TLZ77Decoder& operator=(const TLZ77Decoder&) = delete;

    // Inflates at most packedSize bytes of source into at most unpackedSize bytes of destination
    // (both also bounded by the spans), and narrows the spans to what is left. After a stream
    // end or an error nothing more is decoded until the stream is reset (ResetEachCall) or set
    // up again (DecodeInit); the spans are then left as they were. Bytes of the destination past
    // the output's end may be overwritten (by a whole-stream try that did not succeed).
    void Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                int64_t unpackedSize) override;
    // Sets up a new stream; raises EGraphicCompression "LZ77 decompression error." on failure.
    void DecodeInit() override;
    // Releases the stream; raises the same on failure.
    void DecodeEnd() override;
    void Encode(std::span<const uint8_t>, std::span<uint8_t>, int64_t, int64_t& bytesStored) override { bytesStored = 0; }

    // The result of the last inflate call: Z_OK (0), Z_STREAM_END (1) or a negative zlib error
    // that resynchronisation could not cure.
    int InflateResult() const { return inflateResult_; }
    // Input bytes the last Decode left unread, and output room it left unfilled.
    uint64_t GetAvailableInput() const { return availableInput_; }
    uint64_t GetAvailableOutput() const { return availableOutput_; }

private:
    // One whole stream inflated by libdeflate; false (nothing changed but the destination's
    // bytes, which zlib then writes again) unless it ended within the input and the room.
    bool InflateWhole(std::span<const uint8_t>& source, std::span<uint8_t>& destination, uint64_t inLeft, uint64_t outLeft);

    struct TDeflateFree {
        void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
    };
    std::unique_ptr<libdeflate_decompressor, TDeflateFree> wholeInflater_;
    z_stream zStream_{};
    int inflateResult_ = Z_OK;
    int flushKind_;
    bool resetEachCall_;
    bool initialised_ = false;
    uint64_t availableInput_ = 0;
    uint64_t availableOutput_ = 0;
};

} // namespace vermaline
