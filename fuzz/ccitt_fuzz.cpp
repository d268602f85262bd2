// libFuzzer target: the fax decoders over arbitrary bytes must stay inside their buffers. The
// first bytes choose the decoder, the options, the bit order and the row width.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "codecs/ccitt_fax3_decoder.h"
#include "codecs/ccitt_fax4_decoder.h"
#include "codecs/ccitt_mh_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vermaline;
    if (size < 4) return 0;
    const unsigned kind = data[0] % 4;
    const uint32_t options = data[1] & 0x07;
    const bool reverse = (data[1] & 0x08) != 0;
    const uint32_t width = 1 + ((uint32_t(data[2]) << 8 | data[3]) % 3000);
    std::unique_ptr<TDecoder> decoder;
    switch (kind) {
    case 0: decoder = std::make_unique<TCCITTFax3Decoder>(options, reverse, false, width); break;
    case 1: decoder = std::make_unique<TCCITTFax4Decoder>(options, reverse, false, width); break;
    default: decoder = std::make_unique<TCCITTMHDecoder>(options, reverse, kind == 3, width); break;
    }
    // Room for a few rows, and one byte less than a whole row more, so partial rows are tried.
    std::vector<uint8_t> out((width + 7) / 8 * 6 + (width + 7) / 8 - 1);
    std::span<const uint8_t> source(data + 4, size - 4);
    std::span<uint8_t> destination(out);
    decoder->Decode(source, destination, int64_t(source.size()), int64_t(out.size()));
    return 0;
}
