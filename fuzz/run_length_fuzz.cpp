// libFuzzer target: every run-length decoder over arbitrary packets, into buffers of exactly the
// sizes they are given, with sizes that may overstate them. The first byte picks the decoder, the
// next two the destination's size; the rest is the packed data.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "codecs/cut_rle_decoder.h"
#include "codecs/packbits_rle_decoder.h"
#include "codecs/pcx_rle_decoder.h"
#include "codecs/psp_rle_decoder.h"
#include "codecs/rla_decoder.h"
#include "codecs/sgi_rle_decoder.h"
#include "codecs/targa_rle_decoder.h"

namespace {

std::unique_ptr<vermaline::TDecoder> Pick(uint8_t selector) {
    using namespace vermaline;
    switch (selector % 12) {
    case 0: return std::make_unique<TTargaRLEDecoder>(8);
    case 1: return std::make_unique<TTargaRLEDecoder>(16);
    case 2: return std::make_unique<TTargaRLEDecoder>(24);
    case 3: return std::make_unique<TTargaRLEDecoder>(32);
    case 4: return std::make_unique<TPackbitsRLEDecoder>();
    case 5: return std::make_unique<TPCXRLEDecoder>();
    case 6: return std::make_unique<TSGIRLEDecoder>(8);
    case 7: return std::make_unique<TSGIRLEDecoder>(16);
    case 8: return std::make_unique<TCUTRLEDecoder>();
    case 9: return std::make_unique<TPSPRLEDecoder>();
    case 10: return std::make_unique<TRLADecoder>();
    default: return std::make_unique<TTargaRLEDecoder>(selector);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const size_t room = size_t(data[1]) | size_t(data[2]) << 8;
    // Copies, so that AddressSanitizer sees the exact ends of both buffers.
    const std::vector<uint8_t> packed(data + 3, data + size);
    std::vector<uint8_t> out(room);
    std::span<const uint8_t> source(packed);
    std::span<uint8_t> destination(out);
    auto decoder = Pick(data[0]);
    decoder->DecodeInit();
    decoder->Decode(source, destination, int64_t(packed.size()) + data[0], int64_t(room) + data[0]);
    decoder->DecodeEnd();
    if (data[0] < 4) {
        // Encoding what was decoded, into the room the encoder asks for.
        auto& targa = static_cast<vermaline::TTargaRLEDecoder&>(*decoder);
        const size_t b = vermaline::TTargaRLEDecoder::BytesPerPixel(targa.PixelDepth);
        const int64_t count = int64_t(out.size() / b);
        std::vector<uint8_t> encoded(size_t(vermaline::TTargaRLEDecoder::MaxEncodedBytes(targa.PixelDepth, count)));
        int64_t stored = 0;
        targa.Encode(out, encoded, count, stored);
        std::vector<uint8_t> again(out.size());
        std::span<const uint8_t> in(encoded.data(), size_t(stored));
        std::span<uint8_t> back(again);
        targa.DecodeInit();  // a new stream: nothing of the first decoding's last packet carries over
        targa.Decode(in, back, stored, count);
        if (std::vector<uint8_t>(again.begin(), again.begin() + count * b) != std::vector<uint8_t>(out.begin(), out.begin() + count * b))
            __builtin_trap();  // encoding does not round-trip
    }
    return 0;
}
