// The run-length decoders: the byte cases of each format, packets clipped at the destination, and
// every decoder fed random and truncated data into buffers of their exact size (run under
// AddressSanitizer, any access outside them fails the test).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "codecs/cut_rle_decoder.h"
#include "codecs/packbits_rle_decoder.h"
#include "codecs/pcx_rle_decoder.h"
#include "codecs/psp_rle_decoder.h"
#include "codecs/rla_decoder.h"
#include "codecs/sgi_rle_decoder.h"
#include "codecs/targa_rle_decoder.h"

namespace vermaline {
namespace {

using Bytes = std::vector<uint8_t>;
using Factory = std::function<std::unique_ptr<TDecoder>()>;

// Each factory builds a fresh decoder, so no case inherits another's state. The argument is the
// pixel depth in bits, and for Targa the unpacked size counts pixels, so the 32-bit case's size 2
// fills 8 bytes.
const Factory kTarga8 = [] { return std::make_unique<TTargaRLEDecoder>(8); };
const Factory kTarga24 = [] { return std::make_unique<TTargaRLEDecoder>(24); };
const Factory kTarga32 = [] { return std::make_unique<TTargaRLEDecoder>(32); };
const Factory kPackBits = [] { return std::make_unique<TPackbitsRLEDecoder>(); };
const Factory kPCX = [] { return std::make_unique<TPCXRLEDecoder>(); };
const Factory kSGI8 = [] { return std::make_unique<TSGIRLEDecoder>(8); };
// The 16-bit SGI decoder reads two-byte headers, as its cases show with a 0x00 before each count,
// and copies two bytes per sample.
const Factory kSGI16 = [] { return std::make_unique<TSGIRLEDecoder>(16); };
const Factory kCUT = [] { return std::make_unique<TCUTRLEDecoder>(); };
const Factory kPSP = [] { return std::make_unique<TPSPRLEDecoder>(); };
const Factory kRLA = [] { return std::make_unique<TRLADecoder>(); };

// Fills the destination and guard bytes before decoding, so an expected 0xAA marks a byte the
// decoder did not write.
constexpr uint8_t kUntouched = 0xAA;

// packedSize and unpackedSize go to Decode unchanged; sourceLeft is the size of the source span
// after the call.
struct Case {
    const char* name;
    Factory decoder;
    Bytes packed;
    int64_t packedSize, unpackedSize;
    size_t room;        // destination bytes; the buffer holds 2 guard bytes more
    Bytes expected;     // destination and guard bytes after decoding
    size_t sourceLeft;  // source bytes after the call (decoders that do not report keep them all)
};

// Appends the 2 guard bytes so that expected has the length of the whole buffer, room plus 2.
Bytes Guarded(Bytes bytes) {
    bytes.push_back(kUntouched);
    bytes.push_back(kUntouched);
    return bytes;
}

// Packbits trace: 0x01 copies the next 2 bytes, 0xFE (-2) repeats 3 three times, 0x80 writes
// nothing and 0x00 copies 4, giving 6 bytes. PCX: 0xC3 repeats the next byte 3 times, while 0x01
// and 0xBF lack both top bits and are copied as they are.
const std::vector<Case> kCases = {
    {"targa run then literal", kTarga8, {0x82, 5, 0x01, 6, 7, 9}, 0, 5, 5, Guarded({5, 5, 5, 6, 7}), 1},
    {"targa 32-bit run", kTarga32, {0x81, 1, 2, 3, 4}, 0, 2, 8, Guarded({1, 2, 3, 4, 1, 2, 3, 4}), 0},
    {"packbits literal, run, no-op", kPackBits, {0x01, 1, 2, 0xFE, 3, 0x80, 0x00, 4}, 8, 6, 6, Guarded({1, 2, 3, 3, 3, 4}), 8},
    {"packbits no-op consumes one byte, writes nothing", kPackBits, {0x80}, 1, 4, 2, Guarded({kUntouched, kUntouched}), 1},
    {"packbits stops at the packed size", kPackBits, {0xFF, 7, 0xFF, 8}, 2, 4, 4, Guarded({7, 7, kUntouched, kUntouched}), 4},
    {"packbits run clipped to the unpacked size", kPackBits, {0xFB, 9}, 2, 3, 4, Guarded({9, 9, 9, kUntouched}), 2},
    {"pcx literal bytes and runs", kPCX, {0x01, 0xC3, 0x02, 0xBF}, 0, 5, 5, Guarded({1, 2, 2, 2, 0xBF}), 4},
    {"pcx run clipped to what is left", kPCX, {0xC5, 0x07}, 0, 2, 2, Guarded({7, 7}), 2},
    {"pcx run of length 0", kPCX, {0xC0, 0x09, 0x03}, 0, 1, 1, Guarded({3}), 3},
    {"sgi 8-bit literal and run", kSGI8, {0x82, 1, 2, 0x03, 9, 0x00, 5}, 0, 0, 5, Guarded({1, 2, 9, 9, 9}), 7},
    {"sgi 8-bit header 0 ends at once", kSGI8, {0x00, 0x83, 1, 2, 3}, 0, 0, 3, Guarded({kUntouched, kUntouched, kUntouched}), 5},
    {"sgi 16-bit literal and run in file order", kSGI16, {0x00, 0x82, 1, 2, 3, 4, 0x00, 0x02, 5, 6, 0x00, 0x00}, 0, 0, 8,
     Guarded({1, 2, 3, 4, 5, 6, 5, 6}), 12},
    {"cut run and literal, source past the 0", kCUT, {0x05, 0x00, 0x83, 4, 0x02, 5, 6, 0x00, 0x09, 0x00}, 0, 0, 5,
     Guarded({4, 4, 4, 5, 6}), 2},
    {"psp literal and run counted by packed size", kPSP, {0x02, 1, 2, 0x83, 9, 0x81, 8}, 5, 0, 6, Guarded({1, 2, 9, 9, 9, kUntouched}), 7},
    {"rla run and literal counted by packed size", kRLA, {0x02, 9, 0xFE, 1, 2, 0x00, 7}, 5, 0, 6, Guarded({9, 9, 9, 1, 2, kUntouched}), 7},
    // Packets that cross the end of the destination are clipped there.
    // The pixels of a packet beyond the row wait in the source for the next call.
    {"targa literal crossing the row end", kTarga24, {0x02, 1, 1, 1, 2, 2, 2, 3, 3, 3}, 0, 2, 6, Guarded({1, 1, 1, 2, 2, 2}), 3},
    {"sgi run crossing the row end", kSGI8, {0x7F, 4, 0x00}, 0, 0, 3, Guarded({4, 4, 4}), 3},
    {"sgi 16-bit run crossing into half a sample", kSGI16, {0x00, 0x05, 1, 2, 0x00, 0x00}, 0, 0, 3, Guarded({1, 2, kUntouched}), 6},
    {"cut run crossing the row end", kCUT, {0x00, 0x00, 0xFF, 3, 0x00}, 0, 0, 2, Guarded({3, 3}), 0},
    {"psp literal crossing the row end", kPSP, {0x04, 1, 2, 3, 4}, 5, 0, 2, Guarded({1, 2}), 5},
    {"rla run crossing the row end", kRLA, {0x7F, 6}, 2, 0, 3, Guarded({6, 6, 6}), 2},
    {"packbits literal crossing the row end", kPackBits, {0x03, 1, 2, 3, 4}, 5, 100, 2, Guarded({1, 2}), 5},
    {"pcx run crossing the row end", kPCX, {0xFF, 1}, 0, 100, 3, Guarded({1, 1, 1}), 2},
};

TEST(RunLengthDecoders, ByteCases) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The buffer is room plus 2 guard bytes, but the decoder sees only room of them, so any
        // write past its span changes a guard byte.
        Bytes buffer(c.room + 2, kUntouched);
        std::span<const uint8_t> source(c.packed);
        std::span<uint8_t> destination(buffer.data(), c.room);
        auto decoder = c.decoder();
        decoder->DecodeInit();
        decoder->Decode(source, destination, c.packedSize, c.unpackedSize);
        decoder->DecodeEnd();
        EXPECT_EQ(buffer, c.expected);
        EXPECT_EQ(source.size(), c.sourceLeft);
        // The source may only lose bytes at its front: its end must stay at the end of the packed
        // bytes.
        EXPECT_EQ(source.data() + source.size(), c.packed.data() + c.packed.size());
        // The destination span keeps its size in every case; these decoders do not move it
        // forward.
        EXPECT_EQ(destination.size(), c.room);
    }
}

TEST(RunLengthDecoders, OnlyTheTargaCodecEncodes) {
    const Bytes pixels = {1, 1, 1, 1};
    // Only Targa's codec is left out: every other one must store 0 and leave all 16 output bytes
    // as they were.
    for (const Factory& make : {kPackBits, kPCX, kSGI8, kCUT, kPSP, kRLA}) {
        Bytes out(16, kUntouched);
        int64_t stored = 0;
        make()->Encode(pixels, out, 4, stored);
        EXPECT_EQ(stored, 0);
        EXPECT_EQ(out, Bytes(16, kUntouched));
    }
}

TEST(RunLengthDecoders, BuffersWithNoStorageAtAll) {
    const Bytes packed = {0x83, 1, 0xC3, 1, 0x03, 1, 2, 3, 4, 0x00};
    for (const Factory& make : {kTarga8, kTarga32, kPackBits, kPCX, kSGI8, kSGI16, kCUT, kPSP, kRLA}) {
        std::span<const uint8_t> source(packed);
        // Sizes of 10 against an empty destination with a null address: nothing is checked, so
        // only a crash or an AddressSanitizer report can fail this call.
        std::span<uint8_t> destination;  // no room and a null address
        make()->Decode(source, destination, 10, 10);
        std::span<const uint8_t> nothing;
        Bytes out(4, kUntouched);
        std::span<uint8_t> room(out);
        // An empty source with room to spare must write nothing.
        make()->Decode(nothing, room, 10, 4);
        EXPECT_EQ(out, Bytes(4, kUntouched));
    }
}

// Random and truncated data into heap buffers of exactly the sizes given, with sizes that
// overstate the buffers: any read or write outside them is an AddressSanitizer report.
TEST(RunLengthDecoders, RandomAndTruncatedDataStayInsideTheBuffers) {
    // A fixed seed makes each round's data the same on every run, so a failure can be reproduced.
    std::mt19937 random(10);
    // The 16-bit Targa decoder is tried only here.
    const std::vector<Factory> decoders = {kTarga8,  kTarga24, kTarga32, [] { return std::make_unique<TTargaRLEDecoder>(16); },
                                           kPackBits, kPCX,     kSGI8,    kSGI16, kCUT, kPSP, kRLA};
    for (int round = 0; round < 2000; ++round) {
        Bytes data(random() % 300);
        for (uint8_t& b : data) b = static_cast<uint8_t>(random());
        // cut is a strictly shorter prefix of non-empty data, which serves as the truncated copy.
        const size_t cut = data.empty() ? 0 : random() % data.size();
        const size_t room = random() % 200;
        for (const Factory& make : decoders) {
            for (size_t length : {data.size(), cut}) {
                // Each input is copied into a heap block of exactly its length, so reading even
                // one byte past it is reported.
                auto packed = std::make_unique<uint8_t[]>(length);
                std::copy_n(data.begin(), length, packed.get());
                auto out = std::make_unique<uint8_t[]>(room);
                std::span<const uint8_t> source(packed.get(), length);
                std::span<uint8_t> destination(out.get(), room);
                // Both sizes claim 50 bytes more than the buffers hold, so only the spans
                // themselves can keep the decoder inside.
                make()->Decode(source, destination, static_cast<int64_t>(length) + 50, static_cast<int64_t>(room) + 50);
                ASSERT_LE(source.size(), length);
                // Whatever the data, the source may only shrink from its front.
                ASSERT_EQ(source.data() + source.size(), packed.get() + length);
            }
        }
    }
}

} // namespace
} // namespace vermaline
