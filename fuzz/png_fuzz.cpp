// libFuzzer target: the PNG reader. Mutated chunks nearly always fail their CRC, which would keep
// the fuzzer at the chunk loop; so every other input has its chunks' CRCs made right first. Small
// images have their data inflated whole; every other input takes the row-by-row inflating of
// large images instead.
#include <zlib.h>

#include "base/byte_view.h"
#include "readers/png/png.h"
#include "fuzz/reader_fuzz.h"

namespace {
struct TRowByRowPNGGraphic : vermaline::TPNGGraphic {
    TRowByRowPNGGraphic() { WholeInflateLimit = 0; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    if (size > 0 && (data[size - 1] & 1) != 0)
        for (size_t at = 8; at + 12 <= bytes.size();) {
            const uint64_t length = vermaline::LoadU32BE(&bytes[at]);
            if (length > bytes.size() - at - 12) break;
            const auto n = static_cast<uInt>(length + 4);
            vermaline::StoreU32BE(&bytes[at + 8 + length], static_cast<uint32_t>(crc32(0, &bytes[at + 4], n)));
            at += 12 + length;
        }
    if (size > 0 && (data[size - 1] & 2) != 0) return vermaline::fuzz::FuzzReader<TRowByRowPNGGraphic>(bytes.data(), bytes.size());
    return vermaline::fuzz::FuzzReader<vermaline::TPNGGraphic>(bytes.data(), bytes.size());
}
