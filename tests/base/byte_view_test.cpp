#include "platform/system/stream_bytes.h"

#include <gtest/gtest.h>

#include "base/decoding_limits.h"

namespace vermaline {
namespace {

const std::vector<uint8_t> kBytes = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};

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
    view.Skip(1);
    EXPECT_EQ(view.ReadU32LE(), 0xF0DEBC9Au);
    EXPECT_TRUE(view.AtEnd());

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
    expectFailure([&] { view.Bytes(1, UINT64_MAX); });
    expectFailure([&] { view.Sub(UINT64_MAX, 2); });
    expectFailure([&] { view.Seek(9); });
    expectFailure([&] {
        TByteView v = view;
        v.Skip(6);
        v.ReadU32LE();
    });
    EXPECT_TRUE(view.Has(8, 0));
    EXPECT_FALSE(view.Has(9, 0));
}

TEST(StreamBytes, ReadsAndRefusesToAllocateWhatTheStreamCannotHold) {
    TBytesStream stream(kBytes.data(), kBytes.size());
    TStreamBytes in(stream, "Image incorrecte");
    EXPECT_EQ(in.ReadU16LE(), 0x3412);
    EXPECT_EQ(in.ReadU32BE(), 0x56789ABCu);
    EXPECT_EQ(in.Remaining(), 2u);
    EXPECT_THROW(in.ReadBlock(uint64_t(1) << 40), EInvalidGraphic);
    EXPECT_EQ(in.Position(), 6) << "a refused block reads nothing";
    {
        TStreamPositionGuard guard(stream);
        EXPECT_THROW(in.ReadU32LE(), EInvalidGraphic);
    }
    EXPECT_EQ(in.Position(), 6);
    std::vector<uint8_t> storage;
    TByteView rest = in.ReadView(2, storage);
    EXPECT_EQ(rest.U16BE(0), 0xDEF0);
}

TEST(ByteWriter, AppendsBothByteOrdersAndPatchesWhatItHolds) {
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
    EXPECT_THROW(out.PatchU32LE(16, 0), std::out_of_range);
}

TEST(DecodingLimits, ImageSizesAndExpansion) {
    EXPECT_TRUE(ImageSizeAllowed(16384, 16384, 32));
    EXPECT_FALSE(ImageSizeAllowed(16385, 16384, 8)) << "above 2^28 pixels";
    EXPECT_FALSE(ImageSizeAllowed(-1, 1));
    EXPECT_FALSE(ImageSizeAllowed(int64_t(1) << 40, 0)) << "a side beyond 32 bits is refused even with no rows";
    try {
        CheckImageSize(70000, 70000);
        ADD_FAILURE();
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "Image trop grande (70000 x 70000).");
    }
    EXPECT_TRUE(WithinExpansion(2, 256, 128));
    EXPECT_FALSE(WithinExpansion(2, 257, 128));
    EXPECT_FALSE(WithinExpansion(0, 1, 128));
    EXPECT_EQ(PackedRowBytes(17, 1), 3u);
    EXPECT_EQ(PaddedRowBytes(17, 1), 4u);
}

} // namespace
} // namespace vermaline
