// The LZMA, Zstandard and WebP decoders of TIFF strips against the xz, zstd and ImageMagick
// programs: whole streams decode to the data, streams cut short leave the rest of the destination
// as it was without an error, damaged streams raise the decoder's message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/lzma_decoder.h"
#include "codecs/webp_decoder.h"
#include "codecs/zstd_decoder.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Sample(size_t n) {
    Bytes data(n);
    for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>((i * 7) ^ (i >> 5));
    return data;
}

// The data compressed by a program reading standard input ("xz -c", "zstd -c").
Bytes Compressed(const Bytes& data, const std::string& program) {
    const std::string in = test::TempDir() + "/data.bin", out = test::TempDir() + "/data.packed";
    test::WriteFile(in, data);
    EXPECT_EQ(test::Run(program + " < '" + in + "' > '" + out + "'"), 0);
    return test::ReadFile(out);
}

// Decodes packed into a destination of size bytes filled with 0xEE; the error text or "".
std::string Decode(TDecoder& decoder, const Bytes& packed, Bytes& out, size_t size) {
    out.assign(size, 0xEE);
    std::span<const uint8_t> source(packed);
    std::span<uint8_t> destination(out);
    try {
        decoder.Decode(source, destination, int64_t(packed.size()), int64_t(size));
    } catch (const Exception& e) {
        return e.what();
    }
    return "";
}

TEST(TIFFCodecs, LZMAAndZstandard) {
    const Bytes data = Sample(50000);
    struct Case {
        std::string program;
        std::string error;
    };
    for (const Case& c : {Case{"xz -c", "LZMA decompression error."}, Case{"zstd -q -c", "Zstandard decompression error."}}) {
        SCOPED_TRACE(c.program);
        const Bytes packed = Compressed(data, c.program);
        TLZMADecoder lzma;
        TZstdDecoder zstd;
        TDecoder& decoder = c.program[0] == 'x' ? static_cast<TDecoder&>(lzma) : zstd;
        Bytes out;
        // Whole, twice in a row (one stream a strip), and into a smaller destination.
        EXPECT_EQ(Decode(decoder, packed, out, data.size()), "");
        EXPECT_EQ(out, data);
        EXPECT_EQ(Decode(decoder, packed, out, data.size()), "");
        EXPECT_EQ(out, data);
        EXPECT_EQ(Decode(decoder, packed, out, 1000), "");
        EXPECT_EQ(out, Bytes(data.begin(), data.begin() + 1000));
        // Cut short: what could be decoded (Zstandard gives nothing of an unfinished block), the
        // rest untouched.
        EXPECT_EQ(Decode(decoder, Bytes(packed.begin(), packed.begin() + packed.size() / 2), out, data.size()), "");
        EXPECT_EQ(out.back(), 0xEE);
        for (size_t i = 0; i < out.size(); ++i) ASSERT_TRUE(out[i] == data[i] || out[i] == 0xEE) << i;
        // Not a stream at all.
        EXPECT_EQ(Decode(decoder, Bytes(200, 0x5A), out, data.size()), c.error);
    }
}

TEST(TIFFCodecs, WebP) {
    // A 16 x 8 lossless RGBA picture made by ImageMagick, decoded into rows of 16 pixels as Pillow
    // decodes it.
    const std::string webp = test::TempDir() + "/picture.webp", png = test::TempDir() + "/picture.png";
    ASSERT_EQ(test::Run("convert -size 16x8 gradient:red-blue \\( -size 16x8 gradient:white-black \\) -alpha off -compose "
                        "CopyOpacity -composite '" + png + "'"), 0);
    ASSERT_EQ(test::Run("convert '" + png + "' -define webp:lossless=true -define webp:exact=true '" + webp + "'"), 0);
    const auto expected = test::PillowDecode(webp);
    ASSERT_TRUE(expected.has_value());
    const Bytes packed = test::ReadFile(webp);
    TWebPDecoder rgba(16, 4);
    Bytes out;
    EXPECT_EQ(Decode(rgba, packed, out, 16 * 8 * 4), "");
    EXPECT_EQ(out, expected->rgba);
    // Rows of another width, fewer rows than the picture, damage.
    TWebPDecoder wider(17, 4);
    EXPECT_EQ(Decode(wider, packed, out, 17 * 8 * 4), "WebP decompression error.");
    EXPECT_EQ(Decode(rgba, packed, out, 16 * 7 * 4), "WebP decompression error.");
    EXPECT_EQ(Decode(rgba, Bytes(packed.begin(), packed.begin() + 40), out, 16 * 8 * 4), "WebP decompression error.");
}

} // namespace
} // namespace vermaline
