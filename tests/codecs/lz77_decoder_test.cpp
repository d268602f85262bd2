// The Deflate decoder against zlib's own compressor: whole streams, streams fed in pieces as PNG
// chunks arrive, surplus data, damage with and without a point to resynchronise at, and one
// stream per call for TIFF strips.
#include <gtest/gtest.h>
#include <zlib.h>

#include <numeric>
#include <string>
#include <vector>

#include "codecs/lz77_decoder.h"

namespace vermaline {
namespace {

std::vector<uint8_t> Sample(size_t n) {
    std::vector<uint8_t> data(n);
    for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>((i * 7) ^ (i >> 5));
    return data;
}

// A zlib stream of the parts, with a full flush between them.
std::vector<uint8_t> Deflate(const std::vector<std::vector<uint8_t>>& parts) {
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, 6), Z_OK);
    std::vector<uint8_t> out(1 << 20);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        z.next_in = const_cast<Bytef*>(parts[i].data());
        z.avail_in = static_cast<uInt>(parts[i].size());
        EXPECT_NE(deflate(&z, i + 1 == parts.size() ? Z_FINISH : Z_FULL_FLUSH), Z_STREAM_ERROR);
    }
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

struct Result {
    std::vector<uint8_t> output;
    int inflateResult;
    uint64_t availableInput;
};

// Feeds the stream in pieces of inStep bytes and asks for outStep bytes at a time, as the PNG
// reader does with chunks and rows.
Result Inflate(const std::vector<uint8_t>& packed, size_t inStep, size_t outStep, size_t expected) {
    TLZ77Decoder decoder(Z_PARTIAL_FLUSH, false);
    decoder.DecodeInit();
    Result r{std::vector<uint8_t>(expected), Z_OK, 0};
    std::span<uint8_t> out(r.output);
    size_t fed = 0;
    std::span<const uint8_t> in;
    while (!out.empty()) {
        if (decoder.GetAvailableInput() == 0) {
            if (fed == packed.size()) break;
            const size_t n = std::min(inStep, packed.size() - fed);
            in = std::span<const uint8_t>(packed).subspan(fed, n);
            fed += n;
        }
        std::span<uint8_t> row = out.first(std::min(outStep, out.size()));
        const size_t before = row.size();
        decoder.Decode(in, row, static_cast<int64_t>(in.size()), static_cast<int64_t>(row.size()));
        out = out.subspan(before - row.size());
        r.inflateResult = decoder.InflateResult();
        if (r.inflateResult != Z_OK) break;
    }
    r.availableInput = decoder.GetAvailableInput() + (packed.size() - fed);
    decoder.DecodeEnd();
    return r;
}

TEST(LZ77Decoder, InflatesWholeAndPiecewiseAlike) {
    const std::vector<uint8_t> data = Sample(100000);
    const std::vector<uint8_t> packed = Deflate({data});
    struct Case {
        size_t inStep, outStep;
    };
    for (const Case c : {Case{packed.size(), data.size()}, Case{1, 333}, Case{7, 1}, Case{8192, 4097}}) {
        SCOPED_TRACE(std::to_string(c.inStep) + " / " + std::to_string(c.outStep));
        const Result r = Inflate(packed, c.inStep, c.outStep, data.size());
        EXPECT_EQ(r.output, data);
        // The last byte of output may arrive before zlib has seen the stream's check value.
        EXPECT_TRUE(r.inflateResult == Z_OK || r.inflateResult == Z_STREAM_END);
    }
}

TEST(LZ77Decoder, ReportsStreamEndWithSurplusInputAndRoom) {
    const std::vector<uint8_t> data = Sample(1000);
    std::vector<uint8_t> packed = Deflate({data});
    packed.insert(packed.end(), {1, 2, 3});
    TLZ77Decoder decoder(Z_PARTIAL_FLUSH, false);
    decoder.DecodeInit();
    std::vector<uint8_t> out(1010, 0xEE);
    std::span<const uint8_t> in(packed);
    std::span<uint8_t> room(out);
    decoder.Decode(in, room, static_cast<int64_t>(in.size()), static_cast<int64_t>(room.size()));
    EXPECT_EQ(decoder.InflateResult(), Z_STREAM_END);
    EXPECT_EQ(decoder.GetAvailableInput(), 3u);
    EXPECT_EQ(decoder.GetAvailableOutput(), 10u);
    EXPECT_EQ(in.size(), 3u);
    EXPECT_EQ(room.size(), 10u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
    // After the end nothing more is decoded and the spans stay where they are.
    decoder.Decode(in, room, static_cast<int64_t>(in.size()), static_cast<int64_t>(room.size()));
    EXPECT_EQ(in.size(), 3u);
    EXPECT_EQ(room.size(), 10u);
    decoder.DecodeEnd();
}

TEST(LZ77Decoder, SizesBoundTheSpans) {
    const std::vector<uint8_t> data = Sample(5000);
    const std::vector<uint8_t> packed = Deflate({data});
    TLZ77Decoder decoder(Z_PARTIAL_FLUSH, false);
    decoder.DecodeInit();
    std::vector<uint8_t> out(data.size(), 0);
    std::span<const uint8_t> in(packed);
    std::span<uint8_t> room(out);
    // A claimed size beyond the buffers is cut to them; a negative one asks for nothing.
    decoder.Decode(in, room, -5, 1 << 30);
    EXPECT_EQ(room.size(), out.size());
    decoder.Decode(in, room, 1 << 30, 100);
    EXPECT_EQ(decoder.InflateResult(), Z_OK);
    EXPECT_EQ(room.size(), out.size() - 100);
    EXPECT_EQ(decoder.GetAvailableOutput(), 0u);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 100, data.begin()));
    decoder.DecodeEnd();
}

TEST(LZ77Decoder, DamageWithoutAFlushPointIsAnErrorAndAdvancesNothing) {
    std::vector<uint8_t> packed = Deflate({Sample(2000)});
    packed[2] |= 0x06;  // first block header: block type 3, which does not exist
    TLZ77Decoder decoder(Z_PARTIAL_FLUSH, false);
    decoder.DecodeInit();
    std::vector<uint8_t> out(2000);
    std::span<const uint8_t> in(packed);
    std::span<uint8_t> room(out);
    decoder.Decode(in, room, static_cast<int64_t>(in.size()), static_cast<int64_t>(room.size()));
    EXPECT_EQ(decoder.InflateResult(), Z_DATA_ERROR);
    EXPECT_EQ(in.size(), packed.size());
    EXPECT_EQ(room.size(), out.size());
    decoder.DecodeEnd();
}

TEST(LZ77Decoder, ResynchronisesAtTheNextFullFlush) {
    const std::vector<uint8_t> first = Sample(3000), second(500, 0x5A);
    std::vector<uint8_t> packed = Deflate({first, second});
    packed[2] |= 0x06;
    TLZ77Decoder decoder(Z_PARTIAL_FLUSH, false);
    decoder.DecodeInit();
    std::vector<uint8_t> out(second.size());
    std::span<const uint8_t> in(packed);
    std::span<uint8_t> room(out);
    decoder.Decode(in, room, static_cast<int64_t>(in.size()), static_cast<int64_t>(room.size()));
    EXPECT_GE(decoder.InflateResult(), 0);
    EXPECT_EQ(out, second);
    decoder.DecodeEnd();
}

TEST(LZ77Decoder, ResetEachCallDecodesOneStreamPerCall) {
    const std::vector<uint8_t> a = Sample(700), b(300, 9);
    const std::vector<uint8_t> pa = Deflate({a}), pb = Deflate({b});
    TLZ77Decoder decoder(Z_PARTIAL_FLUSH, true);
    decoder.DecodeInit();
    for (const auto* pair : {&a, &b, &a}) {
        const std::vector<uint8_t>& packed = pair == &b ? pb : pa;
        std::vector<uint8_t> out(pair->size());
        std::span<const uint8_t> in(packed);
        std::span<uint8_t> room(out);
        decoder.Decode(in, room, static_cast<int64_t>(in.size()), static_cast<int64_t>(room.size()));
        EXPECT_EQ(decoder.InflateResult(), Z_STREAM_END);
        EXPECT_EQ(out, *pair);
    }
    decoder.DecodeEnd();
}

// One stream per call is first inflated whole (libdeflate); whatever the data, the results are
// those of zlib reading it as a continued stream: a whole stream with surplus bytes, a cut one,
// less room than output, damage, and damage before a full flush.
TEST(LZ77Decoder, ResetEachCallReportsWhatZlibReports) {
    const std::vector<uint8_t> data = Sample(5000);
    const std::vector<uint8_t> whole = Deflate({data});
    std::vector<uint8_t> surplus = whole, cut(whole.begin(), whole.begin() + long(whole.size() / 2)), damaged = whole;
    surplus.insert(surplus.end(), {1, 2, 3});
    damaged[2] |= 0x06;
    std::vector<uint8_t> flushed = Deflate({data, std::vector<uint8_t>(500, 0x5A)});
    flushed[2] |= 0x06;
    struct Case {
        const std::vector<uint8_t>* packed;
        size_t room;
    };
    for (const Case& c : {Case{&surplus, 5010}, Case{&cut, 5000}, Case{&whole, 3000}, Case{&damaged, 5000}, Case{&flushed, 5500}}) {
        Result results[2];
        std::span<const uint8_t> inputs[2];
        for (const bool reset : {false, true}) {
            TLZ77Decoder decoder(Z_PARTIAL_FLUSH, reset);
            decoder.DecodeInit();
            std::vector<uint8_t> out(c.room, 0);
            std::span<const uint8_t> in(*c.packed);
            std::span<uint8_t> room(out);
            decoder.Decode(in, room, static_cast<int64_t>(in.size()), static_cast<int64_t>(room.size()));
            out.resize(out.size() - room.size());
            results[reset] = {out, decoder.InflateResult(), decoder.GetAvailableInput()};
            inputs[reset] = in;
            EXPECT_EQ(decoder.GetAvailableOutput(), room.size());
            decoder.DecodeEnd();
        }
        EXPECT_EQ(results[1].output, results[0].output) << c.packed->size() << " " << c.room;
        EXPECT_EQ(results[1].inflateResult, results[0].inflateResult) << c.packed->size() << " " << c.room;
        EXPECT_EQ(results[1].availableInput, results[0].availableInput) << c.packed->size() << " " << c.room;
        EXPECT_EQ(inputs[1].size(), inputs[0].size());
    }
}

TEST(LZ77Decoder, EndingAStreamNeverSetUpRaises) {
    TLZ77Decoder decoder(Z_PARTIAL_FLUSH, false);
    try {
        decoder.DecodeEnd();
        FAIL() << "no error";
    } catch (const EGraphicCompression& e) {
        EXPECT_STREQ(e.what(), "LZ77 decompression error.");
    }
}

} // namespace
} // namespace vermaline
