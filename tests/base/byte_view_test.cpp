/*
 * Tests the bounds-checked byte readers and the byte writer over one eight-byte buffer. A
 * TByteView reads at offsets or from a cursor, little- or big-endian, and its sub-views and typed
 * value runs keep its byte order and its check. Any out-of-range access raises through the view's
 * raising function, or EInvalidGraphic when none is given. TStreamBytes gives the same reads over
 * a stream, and it refuses blocks larger than the stream holds. The last tests cover TByteWriter's
 * appends and patches, and the image-size and expansion limits.
 */
#include "platform/system/stream_bytes.h"

#include <gtest/gtest.h>

#include "base/decoding_limits.h"

namespace vermaline {
namespace {

// Eight different bytes, so each result shows which bytes were taken and in what order: U16LE(1)
// takes 0x34 then 0x56 and gives 0x5634.
const std::vector<uint8_t> kBytes = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};

// Passed to a view as its raising function, so a test can tell that view's errors apart from
// EInvalidGraphic.
struct EOther : Exception {
    using Exception::Exception;
};
[[noreturn]] void RaiseOther(const char* message) { throw EOther(message); }

TEST(ByteView, ReadsBothByteOrdersAtOffsetsAndFromTheCursor) {
    TByteView view(kBytes, "bad");
    EXPECT_EQ(view.U8(7), 0xF0);
    EXPECT_EQ(view.U16LE(1), 0x5634);
    EXPECT_EQ(view.U16BE(1), 0x3456);
    EXPECT_EQ(view.U32LE(4), 0xF0DEBC9Au);
    EXPECT_EQ(view.U32BE(4), 0x9ABCDEF0u);
    EXPECT_EQ(view.I16BE(4), int16_t(0x9ABC));
    EXPECT_EQ(view.I32LE(4), int32_t(0xF0DEBC9Au));

    EXPECT_EQ(view.ReadU8(), 0x12);
    EXPECT_EQ(view.ReadU16BE(), 0x3456);
    // Skips 0x78 at offset 3, so the next four-byte read takes offsets 4 to 7 and leaves the
    // cursor at the end.
    view.Skip(1);
    EXPECT_EQ(view.ReadU32LE(), 0xF0DEBC9Au);
    EXPECT_TRUE(view.AtEnd());

    // Offsets count from the view's start, not its cursor: bytes 0x56, 0x78, 0x9A. U16LE(2) would
    // need a fourth byte, so it throws even though the parent holds one.
    TByteView sub = view.Sub(2, 3);
    EXPECT_EQ(sub.Size(), 3u);
    EXPECT_EQ(sub.U16LE(1), 0x9A78);
    EXPECT_THROW(sub.U16LE(2), EInvalidGraphic);
}

TEST(ByteView, EveryOutOfRangeAccessRaisesTheReadersOwnError) {
    TByteView view(kBytes, "Image Targa incorrecte", RaiseOther);
    const auto expectFailure = [](auto&& access) {
        try {
            access();
            ADD_FAILURE() << "no error";
        } catch (const EOther& e) {
            EXPECT_STREQ(e.what(), "Image Targa incorrecte");
        }
    };
    expectFailure([&] { view.U8(8); });
    expectFailure([&] { view.U32BE(5); });
    // A length or offset near UINT64_MAX must still be refused; offset plus length must not wrap
    // round and pass the check.
    expectFailure([&] { view.Bytes(1, UINT64_MAX); });
    expectFailure([&] { view.Sub(UINT64_MAX, 2); });
    expectFailure([&] { view.Seek(9); });
    expectFailure([&] {
        // Works on a copy, so the cursor of view stays put. Reading four bytes from offset 6 needs
        // ten bytes.
        TByteView v = view;
        v.Skip(6);
        v.ReadU32LE();
    });
    // An empty range that ends exactly at the end is inside the view; one that starts past the end
    // is not.
    EXPECT_TRUE(view.Has(8, 0));
    EXPECT_FALSE(view.Has(9, 0));
}

// The reads without an order in their name follow the order the view, its sub-views and a
// stream reader were given; the same bytes read both ways.
TEST(ByteView, ReadsInTheOrderItWasGiven) {
    struct Case {
        TByteOrder order;
        uint16_t u16;
        uint32_t u32;
        uint64_t u64;
        int16_t i16;
    };
    const Case cases[] = {
        {TByteOrder::boLittleEndian, 0x5634, 0xF0DEBC9A, 0xF0DEBC9A78563412, int16_t(0xBC9A)},
        {TByteOrder::boBigEndian, 0x3456, 0x9ABCDEF0, 0x123456789ABCDEF0, int16_t(0x9ABC)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.order));
        TByteView view(kBytes, TTruncation{}, c.order);
        EXPECT_EQ(view.U16(1), c.u16);
        EXPECT_EQ(view.U32(4), c.u32);
        EXPECT_EQ(view.U64(0), c.u64);
        EXPECT_EQ(view.I16(4), c.i16);
        // Sub-view over offsets 4 to 7, read without naming an order.
        EXPECT_EQ(view.Sub(4, 4).U32(0), c.u32) << "a sub-view keeps the order";
        view.Skip(1);
        EXPECT_EQ(view.ReadU16(), c.u16);
        view.Seek(0);
        EXPECT_EQ(view.ReadU64(), c.u64);
        // Each of these needs at least one byte past offset 7; ReadU16 fails because the cursor is
        // at 8 after ReadU64.
        EXPECT_THROW(view.U16(7), EInvalidGraphic);
        EXPECT_THROW(view.U32(5), EInvalidGraphic);
        EXPECT_THROW(view.U64(1), EInvalidGraphic);
        EXPECT_THROW(view.ReadU16(), EInvalidGraphic);

        // The stream reader takes its order from SetOrder rather than from a constructor argument,
        // and the views it returns take that order too.
        TBytesStream stream(kBytes.data(), kBytes.size());
        TStreamBytes in(stream, "Image incorrecte");
        in.SetOrder(c.order);
        in.Skip(1);
        EXPECT_EQ(in.ReadU16(), c.u16);
        in.Seek(0);
        EXPECT_EQ(in.ReadU64(), c.u64);
        std::vector<uint8_t> storage;
        in.Seek(4);
        EXPECT_EQ(in.ReadView(4, storage).U32(0), c.u32) << "a view read from the stream takes its order";
        // After the four-byte view the stream is at 8, so nothing is left to read.
        EXPECT_THROW(in.ReadU16(), EInvalidGraphic);
    }
    // Without an order a view reads little-endian, as every reader's view did before.
    EXPECT_EQ(TByteView(kBytes, "x").U16(0), 0x3412);
}

// A run is checked once when taken from the view; its values are read (and over mutable bytes
// replaced) in its order.
TEST(ByteView, RunsOfValuesAreCheckedWhenTaken) {
    const TByteView view(kBytes, "bad");
    // Offset 2, three values: big[0] is 0x5678 and big[2] is 0xDEF0. Four values from offset 2
    // need ten bytes and are refused. UINT64_MAX / 4 eight-byte values must be refused without the
    // byte count wrapping.
    const auto big = view.Values<uint16_t, TByteOrder::boBigEndian>(2, 3);
    ASSERT_EQ(big.Size(), 3u);
    EXPECT_EQ(big[0], 0x5678);
    EXPECT_EQ(big[2], 0xDEF0);
    EXPECT_EQ((view.Values<uint32_t, TByteOrder::boLittleEndian>(0, 2)[1]), 0xF0DEBC9Au);
    EXPECT_THROW((view.Values<uint16_t, TByteOrder::boBigEndian>(2, 4)), EInvalidGraphic);
    EXPECT_THROW((view.Values<uint64_t, TByteOrder::boBigEndian>(0, UINT64_MAX / 4)), EInvalidGraphic);

    std::vector<uint8_t> bytes = kBytes;
    // Over mutable bytes the run writes back in its own order: words[0] is 0x12345678, so Set(1,
    // ...) stores 0x12345679 big-endian at offsets 4 to 7.
    const TValueRun<uint32_t, TByteOrder::boBigEndian, uint8_t> words{std::span<uint8_t>(bytes)};
    words.Set(1, words[0] + 1);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78, 0x12, 0x34, 0x56, 0x79}));
    // The lambda is handed the run-time order as a type with a ::value constant, so that order can
    // pick a template run.
    const int read = WithByteOrder(TByteOrder::boBigEndian, [&](auto order) {
        return int(TValueRun<uint16_t, decltype(order)::value>(std::span<const uint8_t>(bytes))[0]);
    });
    EXPECT_EQ(read, 0x1234);
}

TEST(StreamBytes, ReadsAndRefusesToAllocateWhatTheStreamCannotHold) {
    TBytesStream stream(kBytes.data(), kBytes.size());
    TStreamBytes in(stream, "Image incorrecte");
    EXPECT_EQ(in.ReadU16LE(), 0x3412);
    // Big-endian from offset 2: 0x56789ABC, which leaves two bytes.
    EXPECT_EQ(in.ReadU32BE(), 0x56789ABCu);
    EXPECT_EQ(in.Remaining(), 2u);
    // 2^40 bytes cannot come from two remaining bytes, and the stream position stays at 6.
    EXPECT_THROW(in.ReadBlock(uint64_t(1) << 40), EInvalidGraphic);
    EXPECT_EQ(in.Position(), 6) << "a refused block reads nothing";
    {
        TStreamPositionGuard guard(stream);
        // The guard's scope ends with the position back at 6, where it was when the guard was
        // made.
        EXPECT_THROW(in.ReadU32LE(), EInvalidGraphic);
    }
    EXPECT_EQ(in.Position(), 6);
    std::vector<uint8_t> storage;
    TByteView rest = in.ReadView(2, storage);
    EXPECT_EQ(rest.U16BE(0), 0xDEF0);
}

TEST(ByteWriter, AppendsBothByteOrdersAndPatchesWhatItHolds) {
    // Append layout: U8 at 0, U16s at 1 and 3, U32s at 5 and 9, I16 -2 (FE FF) at 13, float 1.5
    // (0x3FC00000, little-endian 00 00 C0 3F) at 15. The patches then overwrite offsets 1 and 5.
    TByteWriter out;
    out.U8(0x01);
    out.U16LE(0x0302);
    out.U16BE(0x0405);
    out.U32LE(0x09080706);
    out.U32BE(0x0A0B0C0D);
    out.I16LE(-2);
    out.F32LE(1.5f);
    out.PatchU16LE(1, 0xBBAA);
    out.PatchU32LE(5, 0x44332211);
    EXPECT_EQ(out.Bytes(), (std::vector<uint8_t>{0x01, 0xAA, 0xBB, 0x04, 0x05, 0x11, 0x22, 0x33, 0x44, 0x0A, 0x0B, 0x0C,
                                                 0x0D, 0xFE, 0xFF, 0x00, 0x00, 0xC0, 0x3F}));
    const TByteView view(out.Bytes(), "x");
    EXPECT_EQ(view.F32LE(15), 1.5f);
    // The writer holds 19 bytes, so a four-byte patch at 16 would run past its end.
    EXPECT_THROW(out.PatchU32LE(16, 0), std::out_of_range);
    out.U64LE(0x0102030405060708);
    // The U64 is appended at offset 19; reading it big-endian reverses its bytes.
    EXPECT_EQ(TByteView(out.Bytes(), "x").U64BE(19), 0x0807060504030201u);
}

TEST(DecodingLimits, ImageSizesAndExpansion) {
    // 16384 × 16384 is exactly 2^28 pixels and is allowed; one more column is too many.
    EXPECT_TRUE(ImageSizeAllowed(16384, 16384, 32));
    EXPECT_FALSE(ImageSizeAllowed(16385, 16384, 8)) << "above 2^28 pixels";
    EXPECT_FALSE(ImageSizeAllowed(-1, 1));
    EXPECT_FALSE(ImageSizeAllowed(int64_t(1) << 40, 0)) << "a side beyond 32 bits is refused even with no rows";
    try {
        // The message names both sides.
        CheckImageSize(70000, 70000);
        ADD_FAILURE();
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "Image trop grande (70000 x 70000).");
    }
    // 2 × 128 = 256 passes and 257 does not; nothing is allowed from 0.
    EXPECT_TRUE(WithinExpansion(2, 256, 128));
    EXPECT_FALSE(WithinExpansion(2, 257, 128));
    EXPECT_FALSE(WithinExpansion(0, 1, 128));
    // 17 one-bit pixels fill 3 bytes; the padded form gives 4.
    EXPECT_EQ(PackedRowBytes(17, 1), 3u);
    EXPECT_EQ(PaddedRowBytes(17, 1), 4u);
}

} // namespace
} // namespace vermaline
